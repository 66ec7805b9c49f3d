/*
 * Drives clicks from simulated taps through the hub to test controllers, then checks how panels
 * are shown and hidden. Registered scenes build the same widgets with different controllers; a tap
 * on a widget reaches the hub, which calls ButtonClick on each live controller, and the
 * controllers write to one shared log that the tests take and compare. Real time matters: clicks
 * share one debounce stamp, so tests let enough time pass between taps unless the debounce itself
 * is under test. The panel tests need no clicks and compare the active flags of a small tree.
 */
#include "core/ui_button_listenner.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/scene_manager.h"
#include "core/ngui_click.h"
#include "core/ui_action_handler.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "lobby/not_show.h"
#include "tests/support/engine_fixture.h"
#include "ui/harness.h"
#include "ui/test_util.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Lines = std::vector<std::string>;

// One log for the whole program, because controllers are made by scene builders that have no
// access to the fixture. It therefore has to be emptied between tests.
Lines& Calls() {
  static Lines calls;
  return calls;
}

// Takes the lines and leaves the log empty, so each comparison covers only what happened since the
// previous one.
Lines TakeCalls() {
  Lines out;
  out.swap(Calls());
  return out;
}

// A screen controller as the game writes them: it hears every click of the scene, records it as
// "<controller>:<widget>" and acts on the widget names it knows.
class MenuController : public UIButtonListenner {
 public:
  // May stay unset, as in MenuB: on and off ignore a null object, so such a controller only
  // records the click.
  Ref<GameObject> panel;
  Ref<GameObject> victim;

  bool ButtonClick(zB::UI::UIEvent& button) override {
    const std::string& n = button.gameObject().name();
    // Recorded before acting, so a controller that throws below still leaves its line.
    Calls().push_back(name() + ":" + n);
    if (n == "open_button") {
      on(panel);
    } else if (n.ends_with("_close")) {
      off(panel);
    } else if (n == "kill_button") {
      engine::Destroy(victim);
    } else if (n == "spawn_button") {
      // AddComponent runs Awake, which subscribes the new controller while the hub is still
      // calling handlers for this click.
      GameObject::Create("Spawned")->AddComponent<MenuController>();
    } else if (n == "boom_button") {
      throw std::runtime_error("boom");
    } else {
      return false;
    }
    return true;
  }
};

Ref<GameObject> Widget(GameObject& parent, const std::string& name, float x) {
  auto go = ui::testing::MakeButton(parent, name, {x, 100.f}, {80.f, 80.f}, 0, false);
  go->AddComponent<NGUIClick>();
  return go;
}

// Any component, to own a subscription.
class Probe : public engine::Component {};

// The widgets of every test scene; returns the hidden panel.
Ref<GameObject> BuildWidgets() {
  auto root = ui::testing::MakeRoot("UI Root");
  Widget(*root, "open_button", 100.f);
  Widget(*root, "panel_close", 200.f);
  Widget(*root, "kill_button", 300.f);
  Widget(*root, "spawn_button", 400.f);
  Widget(*root, "boom_button", 500.f);
  auto panel = GameObject::Create("panel", &root->transform());
  GameObject::Create("title", &panel->transform());
  // Only the panel's own flag goes off; title keeps its own flag on beneath it.
  panel->SetActive(false);
  return panel;
}

// Null when the object is missing, so callers can also test for absence.
Ref<MenuController> Controller(const std::string& name) {
  auto go = GameObject::Find(name);
  return go ? go->GetComponent<MenuController>() : Ref<MenuController>{};
}

// Looks the hub up by name instead of calling Instance(), which would create one and hide the fact
// that none existed.
Ref<UIActionHandler> Hub() {
  auto go = GameObject::Find("_UIActionHandler");
  return go ? go->GetComponent<UIActionHandler>() : Ref<UIActionHandler>{};
}

// Frames of 0.25 real seconds keep the debounce arithmetic exact.
constexpr float kFrame = 0.25f;

class ClickDispatchTest : public naval::testing::EngineFixture {
 protected:
  // Runs once per test suite, and DebounceTest inherits it, so RegisterScene has to accept the
  // same names again.
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("cd_menu", [] {
      auto panel = BuildWidgets();
      // MenuA is made before MenuB, and creation order is subscription order, which the expected
      // lines rely on.
      auto a = GameObject::Create("MenuA")->AddComponent<MenuController>();
      a->panel = panel;
      auto b = GameObject::Create("MenuB")->AddComponent<MenuController>();
      // The victim is the controller called after MenuA, so a kill takes effect before its turn in
      // the same click.
      a->victim = Ref<GameObject>(&b->gameObject());
    });
    engine::Engine::RegisterScene("cd_other", [] {
      BuildWidgets();
      GameObject::Create("Other")->AddComponent<MenuController>();
    });
    engine::Engine::RegisterScene("cd_kept_hub", [] {
      BuildWidgets();
      // Made before Keeper, whose Awake asks for the hub and must find this one.
      auto hub = GameObject::Create("_UIActionHandler")->AddComponent<UIActionHandler>();
      hub->IsDontDestroy = true;
      GameObject::Create("Keeper")->AddComponent<MenuController>();
    });
    engine::Engine::RegisterScene("cd_empty", [] { BuildWidgets(); });
  }
  void SetUp() override {
    EngineFixture::SetUp();
    // Drops lines left over from an earlier test.
    TakeCalls();
    ui::harness::SetFrameTime(kFrame);
  }
  // Loads the scene and lets the first second pass, so the next click is not debounced.
  void Enter(const std::string& scene) {
    LoadScene(scene);
    Step(1.f);
  }
  // A click that lands `gap` real seconds after the last harness step ended with one.
  void TapAfter(float gap, const std::string& widget) {
    // The tap itself takes one frame before its click lands, so that frame is taken off the wait:
    // a gap of 0.75 steps 0.5 and the tap adds 0.25.
    if (gap > kFrame) Step(gap - kFrame);
    // A failed assertion leaves only this helper; the calling test goes on to its next check.
    ASSERT_TRUE(ui::harness::Tap(widget)) << ui::harness::LastError();
  }
};

TEST_F(ClickDispatchTest, AClickReachesEveryControllerInCreationOrderAndEachActsOnItsNames) {
  Enter("cd_menu");
  // Fetched while the panel is still hidden, then used to watch its flag change.
  auto panel = ui::harness::Find("UI Root/panel");
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:open_button", "MenuB:open_button"}));
  // Both controllers heard the click, but only MenuA holds the panel, so opening it is MenuA's
  // doing.
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(GameObject::Find("UI Root/panel/title")->activeSelf());

  TapAfter(0.75f, "panel_close");
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:panel_close", "MenuB:panel_close"}));
  EXPECT_FALSE(panel->activeSelf());
  // The child's own flag went off too: off reaches every descendant, not just the panel.
  EXPECT_FALSE(ui::harness::Find("UI Root/panel/title")->activeSelf());

  // The hub is an object of the scene, made by the first controller.
  ASSERT_TRUE(Hub());
  EXPECT_EQ(Hub()->gameObject().scene(), "cd_menu");
  EXPECT_EQ(Hub(), UIActionHandler::Instance());
  EXPECT_EQ(Hub()->onHandleAction.size(), 2u);
}

TEST_F(ClickDispatchTest, TheWidgetsOwnOnClickRunsAfterTheControllersWithItsObject) {
  Enter("cd_menu");
  auto click = GameObject::Find("open_button")->GetComponent<NGUIClick>();
  click->obj = engine::Value(7);
  click->onClick += [](GameObject& go, const engine::Value& obj) {
    Calls().push_back("onClick:" + go.name() + ":" + obj.ToString());
  };
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:open_button", "MenuB:open_button", "onClick:open_button:7"}));

  // Removes the widget's own callback; the controllers' subscriptions live in the hub and are
  // unaffected.
  click->ClearListener();
  TapAfter(0.75f, "open_button");
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:open_button", "MenuB:open_button"}));
}

TEST_F(ClickDispatchTest, ACopiedWidgetClicksOnItsOwnOnce) {
  Enter("cd_menu");
  auto original = ui::harness::Find("open_button");
  auto copy = engine::Instantiate(original, original->transform().parent());
  copy->name("copy_button");
  // Moves the copy away from the original, which it would otherwise cover, so that each tap has
  // one widget to hit.
  copy->transform().localPosition(engine::Vector3(700.f, 300.f, 0.f));
  ASSERT_TRUE(ui::harness::Tap("copy_button"));
  // One line per controller: copying must not make the widget report a click twice.
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:copy_button", "MenuB:copy_button"}));
  TapAfter(0.75f, "open_button");
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:open_button", "MenuB:open_button"}));
}

TEST_F(ClickDispatchTest, TheUiActionAndValueReachTheSubscribersUnread) {
  Enter("cd_menu");
  auto click = GameObject::Find("open_button")->GetComponent<NGUIClick>();
  click->uiAction = zB::UI::UIAction::OpenScene;
  click->actionValue = "test";
  auto probe = GameObject::Create("probe")->AddComponent<Probe>();
  // Subscribed after both controllers, so its line comes last.
  Hub()->onHandleAction.Add(probe, "Probe", [](zB::UI::UIAction a, const std::string& v, zB::UI::UIEvent& e) {
    Calls().push_back("probe:" + std::to_string(static_cast<int>(a)) + ":" + v + ":" + e.gameObject().name());
    return false;
  });
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  // The 5 is the numeric value of UIAction::OpenScene. No scene is opened, because the hub passes
  // the action on without acting on it.
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:open_button", "MenuB:open_button", "probe:5:test:open_button"}));
}

struct DebounceCase {
  // Also becomes the test's name suffix, so labels must be unique and use only letters, digits and
  // underscores.
  const char* label;
  float gap;         // real seconds between the two clicks
  float time_scale;  // game speed between them
  bool second_passes;
};

// GoogleTest finds this by argument lookup and prints the label in place of the struct's raw
// bytes.
void PrintTo(const DebounceCase& c, std::ostream* os) { *os << c.label; }

class DebounceTest : public ClickDispatchTest, public ::testing::WithParamInterface<DebounceCase> {};

TEST_P(DebounceTest, OneStampForAllWidgetsInRealTime) {
  const DebounceCase& c = GetParam();
  Enter("cd_menu");
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  EXPECT_EQ(TakeCalls().size(), 2u);
  // Changed only after the first click, so the game speed affects nothing but the gap.
  engine::Time::timeScale(c.time_scale);
  const float game_before = engine::Time::time();
  TapAfter(c.gap, "panel_close");  // another widget: the stamp is shared
  // Two controllers record each accepted click, so the count is 2 or 0.
  EXPECT_EQ(TakeCalls().size(), c.second_passes ? 2u : 0u);
  // The first click opened the panel and the second would close it, so it is still open exactly
  // when the second was dropped.
  EXPECT_EQ(ui::harness::Find("UI Root/panel")->activeSelf(), !c.second_passes);
  if (c.time_scale == 0.f) {
    // The game clock stood still during the gap, so the debounce cannot be measuring game time.
    EXPECT_EQ(engine::Time::time(), game_before);
  }
}

// A gap of exactly 0.5 is still dropped: the second click must come more than half a second later.
// The paused cases repeat both outcomes at game speed 0.
INSTANTIATE_TEST_SUITE_P(Gaps, DebounceTest,
                         ::testing::Values(DebounceCase{"within", 0.3f, 1.f, false},
                                           DebounceCase{"exactly_half_a_second", 0.5f, 1.f, false},
                                           DebounceCase{"after", 0.6f, 1.f, true},
                                           DebounceCase{"paused_game_still_clicks", 0.6f, 0.f, true},
                                           DebounceCase{"paused_game_still_debounces", 0.3f, 0.f, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ClickDispatchTest, AClickWithinTheFirstHalfSecondIsDropped) {
  // Builds the widgets directly instead of using Enter, which would let the first second pass.
  BuildWidgets();
  GameObject::Create("Menu")->AddComponent<MenuController>();
  // The stamp starts at 0, so a click at 0.25 counts as too soon after it.
  ASSERT_TRUE(ui::harness::Tap("open_button"));  // real time 0.25
  EXPECT_EQ(TakeCalls(), Lines{});
  // This comes exactly 0.5 after the dropped click, a gap that would itself be dropped; it passes
  // because a dropped click does not move the stamp.
  TapAfter(0.5f, "open_button");  // 0.75
  EXPECT_EQ(TakeCalls(), Lines{"Menu:open_button"});
}

TEST_F(ClickDispatchTest, TheStampOutlivesTheSceneAndIsResetWithTheStatics) {
  Enter("cd_menu");
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  TakeCalls();
  // Loaded without Enter, so the stamp from the old scene is still recent when the next tap lands.
  LoadScene("cd_other");
  ASSERT_TRUE(ui::harness::Tap("open_button"));  // 0.27 s after the last accepted click
  EXPECT_EQ(TakeCalls(), Lines{});

  TapAfter(0.75f, "open_button");
  EXPECT_EQ(TakeCalls(), Lines{"Other:open_button"});
  // Clears the stamp but not the scene: the controller is still subscribed and hears the next
  // click.
  engine::StaticReset::ResetAll();
  ASSERT_TRUE(ui::harness::Tap("open_button"));  // 0.25 s later, but the stamp is 0 again
  EXPECT_EQ(TakeCalls(), Lines{"Other:open_button"});
}

TEST_F(ClickDispatchTest, ASceneChangeTakesTheHubAndItsSubscriptionsAlong) {
  Enter("cd_menu");
  Ref<UIActionHandler> old_hub = Hub();
  ASSERT_TRUE(old_hub);
  Enter("cd_other");
  // The reference turns null once the load has destroyed the old hub.
  EXPECT_FALSE(old_hub);
  ASSERT_TRUE(Hub());
  EXPECT_EQ(Hub()->gameObject().scene(), "cd_other");
  // Only Other is subscribed; the two menu controllers went with the old hub.
  EXPECT_EQ(Hub()->onHandleAction.size(), 1u);
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  EXPECT_EQ(TakeCalls(), Lines{"Other:open_button"});
}

TEST_F(ClickDispatchTest, AClickWithoutControllersMakesTheHubAndDoesNothing) {
  Enter("cd_empty");
  // Normally the first controller's Awake creates the hub; with no controller, the click has to.
  EXPECT_FALSE(Hub());
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  ASSERT_TRUE(Hub());
  EXPECT_EQ(Hub()->gameObject().scene(), "cd_empty");
  EXPECT_TRUE(Hub()->onHandleAction.empty());
  EXPECT_EQ(TakeCalls(), Lines{});
  EXPECT_FALSE(ui::harness::Find("UI Root/panel")->activeSelf());
}

TEST_F(ClickDispatchTest, AControllerDestroyedBeforeTheClickIsNotCalled) {
  Enter("cd_menu");
  // Destroyed, but its object lingers until the end of the frame in which the click lands.
  engine::Destroy(Controller("MenuB").get());
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  EXPECT_EQ(TakeCalls(), Lines{"MenuA:open_button"});
  // Gone for good.
  TapAfter(0.75f, "open_button");
  EXPECT_EQ(TakeCalls(), Lines{"MenuA:open_button"});
  EXPECT_EQ(Hub()->onHandleAction.size(), 1u);
}

TEST_F(ClickDispatchTest, AControllerDestroyedByAnEarlierOneDuringTheClickIsNotCalled) {
  Enter("cd_menu");
  // MenuB is already in the snapshot of this call, but each entry is checked again just before it
  // runs.
  ASSERT_TRUE(ui::harness::Tap("kill_button"));
  EXPECT_EQ(TakeCalls(), Lines{"MenuA:kill_button"});
  EXPECT_FALSE(GameObject::Find("MenuB"));
}

TEST_F(ClickDispatchTest, AKeptHubNeverCallsTheControllersOfAnEarlierScene) {
  Enter("cd_kept_hub");
  Ref<UIActionHandler> hub = Hub();
  ASSERT_TRUE(hub);
  Enter("cd_other");
  // The hub was marked IsDontDestroy by the scene that placed it, so this same object must still
  // be there.
  ASSERT_TRUE(hub);  // survived the load
  EXPECT_EQ(hub->gameObject().scene(), "DontDestroyOnLoad");
  EXPECT_FALSE(GameObject::Find("Keeper"));
  // Other subscribed to the surviving hub; no second one was made for the new scene.
  EXPECT_EQ(UIActionHandler::Instance(), hub);
  ASSERT_TRUE(ui::harness::Tap("open_button"));
  EXPECT_EQ(TakeCalls(), Lines{"Other:open_button"});
  // Keeper's entry is not counted, since its owner died with the old scene.
  EXPECT_EQ(hub->onHandleAction.size(), 1u);
}

TEST_F(ClickDispatchTest, AControllerMadeDuringAClickHearsOnlyTheNextOne) {
  Enter("cd_menu");
  ASSERT_TRUE(ui::harness::Tap("spawn_button"));
  // Each of the two made one; neither new one heard the click that made it.
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:spawn_button", "MenuB:spawn_button"}));
  // The two original controllers plus the one that each of them spawned.
  EXPECT_EQ(Hub()->onHandleAction.size(), 4u);
  TapAfter(0.75f, "open_button");
  EXPECT_EQ(TakeCalls(),
            (Lines{"MenuA:open_button", "MenuB:open_button", "Spawned:open_button", "Spawned:open_button"}));
}

TEST_F(ClickDispatchTest, AFailingControllerIsLoggedAndTheOthersStillRun) {
  Enter("cd_menu");
  auto click = GameObject::Find("boom_button")->GetComponent<NGUIClick>();
  click->onClick += [](GameObject& go, const engine::Value&) { Calls().push_back("onClick:" + go.name()); };
  ASSERT_TRUE(ui::harness::Tap("boom_button"));
  // An exception in one controller stops neither the next controller nor the widget's own
  // callback.
  EXPECT_EQ(TakeCalls(), (Lines{"MenuA:boom_button", "MenuB:boom_button", "onClick:boom_button"}));
  // One entry for each of the two controllers that threw.
  EXPECT_EQ(log_.Count("ButtonClick failed (boom)"), 2u);
  EXPECT_TRUE(log_.Contains("onHandleAction: MenuB:MenuController.ButtonClick failed (boom)"));
}

TEST_F(ClickDispatchTest, PressesGoToTheHubUndebounced) {
  Enter("cd_menu");
  auto probe = GameObject::Create("probe")->AddComponent<Probe>();
  Hub()->onPressed.Add(probe, "Pressed", [](GameObject& go, bool pressed) {
    Calls().push_back(go.name() + (pressed ? ":down" : ":up"));
  });
  ASSERT_TRUE(ui::harness::Press("open_button"));
  ASSERT_TRUE(ui::harness::Release("open_button"));
  // Follows the accepted click at once, well inside the debounce time, and is still reported.
  ASSERT_TRUE(ui::harness::Press("panel_close"));
  // Releasing reports the press's end first and only then delivers the click to the controllers.
  EXPECT_EQ(TakeCalls(), (Lines{"open_button:down", "open_button:up", "MenuA:open_button", "MenuB:open_button",
                                "panel_close:down"}));
}

TEST_F(ClickDispatchTest, TheCreationStepFreesResourcesAndTakesTheSceneStore) {
  // Other code may already have unloaded assets, so the check below compares with this count
  // rather than with a fixed number.
  const int unloads = engine().unloadUnusedAssetsCalls();
  auto menu = GameObject::Create("Menu")->AddComponent<MenuController>();
  EXPECT_EQ(engine().unloadUnusedAssetsCalls(), unloads + 1);
  EXPECT_EQ(menu->sceneManager, &Korvel::Scenes::SceneManager::GetInstance());
  EXPECT_EQ(UIActionHandler::Instance()->onHandleAction.size(), 1u);
}

// --- on / off ----------------------------------------------------------------------------------

// panel / {a / a1, marked [NotShow] / {m1, m2 / m21}}
class PanelShowTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Make("panel", "", false);
    Make("a", "panel", false);
    Make("a1", "a", false);
    Make("marked", "panel", false)->AddComponent<NotShow>();
    Make("m1", "marked", false);
    // The only object that starts with its own flag on, to show that on leaves flags below a
    // marker as they are.
    Make("m2", "marked", true);
    Make("m21", "m2", false);
  }
  Ref<GameObject> Make(const std::string& name, const std::string& parent, bool active) {
    // at() throws for an unknown parent, so parents must be made before their children.
    auto go = GameObject::Create(name, parent.empty() ? nullptr : &tree_.at(parent)->transform());
    go->SetActive(active);
    names_.push_back(name);
    return tree_[name] = go;
  }
  // Own active flags of the objects still there, in building order.
  std::string Flags() const {
    std::string out;
    // Goes through names_ because the map is sorted by name, not by building order. Destroyed
    // objects add no digit, so the string gets shorter.
    for (const auto& n : names_)
      if (const auto& g = tree_.at(n)) out += g->activeSelf() ? '1' : '0';
    return out;
  }

  std::map<std::string, Ref<GameObject>> tree_;
  std::vector<std::string> names_;
};

TEST_F(PanelShowTest, OnShowsTheTreeButStopsBelowAMarker) {
  EXPECT_EQ(Flags(), "0000010");
  UIButtonListenner::on(tree_["panel"]);
  EXPECT_EQ(Flags(), "1111010");  // marked on; m1 stays off, m2 stays on, m21 stays off
  UIButtonListenner::off(tree_["panel"]);
  EXPECT_EQ(Flags(), "0000000");  // markers or not
  UIButtonListenner::on(tree_["panel"]);
  // m2 is now off as well: off cleared its flag, and on does not go below the marker to restore
  // it.
  EXPECT_EQ(Flags(), "1111000");
}

TEST_F(PanelShowTest, AMarkedPanelShowsAloneAndAbsentPanelsAreIgnored) {
  tree_["panel"]->AddComponent<NotShow>();
  UIButtonListenner::on(tree_["panel"]);
  // The marker on the panel itself still lets it switch on but stops the walk there; the second 1
  // is m2, on from the start.
  EXPECT_EQ(Flags(), "1000010");
  UIButtonListenner::on(nullptr);
  UIButtonListenner::off(nullptr);
  engine::Destroy(tree_["a"]);
  Step();
  // The map still holds the entry, but its reference is null after the step, so both calls do
  // nothing.
  UIButtonListenner::on(tree_["a"]);
  UIButtonListenner::off(tree_["a"]);
  EXPECT_EQ(Flags(), "10010");  // a and a1 are gone
}

TEST_F(PanelShowTest, AnyControllerRunsThemAsTheBaseDoes) {
  auto menu = GameObject::Create("Menu")->AddComponent<MenuController>();
  menu->on(tree_["a"]);
  // Only a and a1 change. Their own flags go on even though the panel above them stays off.
  EXPECT_EQ(Flags(), "0110010");
  menu->off(tree_["a"]);
  EXPECT_EQ(Flags(), "0000010");
}

}  // namespace
