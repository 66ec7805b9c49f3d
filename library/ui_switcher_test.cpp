/*
 * Checks the panel switcher and the action handler that drives it from widgets. Panels carry a
 * component that logs each change of visibility, so tests see which objects really changed as well
 * as the final state. The handler tests reuse the switcher's fixture, send actions through widgets
 * or directly, and then look at the switcher, the scene name or the subscribers' notes.
 */
#include "library/ui_switcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/game_object.h"
#include "library/ui_event.h"
#include "library/zb_ui_action_handler.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Zb::UI::UIAction;
using Lines = std::vector<std::string>;

Lines gLog;

// Logs when its object is shown or hidden.
class Watch : public engine::Component {
 public:
  // "+" marks an object becoming visible and "-" one being hidden; an object whose state does not
  // change adds no line.
  void OnEnable() override { gLog.push_back("+" + gameObject().name()); }
  void OnDisable() override { gLog.push_back("-" + gameObject().name()); }
};

class UISwitcherTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    switcher_ = UISwitcher::GetInstance();
    // The order matters to the tests: index 0 is home, 1 is shop and 2 is bag.
    for (const char* name : {"home", "shop", "bag"}) switcher_->gameObjects.push_back(Panel(name));
    // Drops the lines logged while the panels were being created.
    gLog.clear();
  }
  static Ref<GameObject> Panel(const std::string& name) {
    auto go = GameObject::Create(name);
    go->AddComponent<Watch>();
    return go;
  }
  std::string Name(const Ref<GameObject>& go) { return go ? go->name() : "none"; }
  Ref<UISwitcher> switcher_;
};

TEST_F(UISwitcherTest, ShowingAPanelHidesTheOthersAndMovesCurrentAndLast) {
  switcher_->Show("shop");
  EXPECT_EQ(gLog, (Lines{"-home", "-bag"}));  // shop was visible already
  EXPECT_EQ(Name(switcher_->current), "shop");
  // No panel was current before the first Show, so there is nothing to remember.
  EXPECT_EQ(Name(switcher_->last), "none");
  switcher_->Show("bag");
  switcher_->Show("bag");
  EXPECT_EQ(Name(switcher_->current), "bag");
  EXPECT_EQ(Name(switcher_->last), "shop");  // showing the current panel again keeps last
  gLog.clear();
  switcher_->Show("home");
  // The shop was hidden by an earlier call and adds no second line.
  EXPECT_EQ(gLog, (Lines{"+home", "-bag"}));
  EXPECT_EQ(Name(switcher_->last), "bag");
}

TEST_F(UISwitcherTest, EveryPanelOfTheNameIsShownAndDeadOrNamelessEntriesAreSkipped) {
  auto twin = Panel("shop");
  auto nameless = Panel("");
  auto gone = Panel("gone");
  // The list is now twin, nameless, gone, home, shop, bag, which puts the original shop at index 4
  // and home at 3.
  switcher_->gameObjects.insert(switcher_->gameObjects.begin(), {twin, nameless, gone});
  engine::Destroy(gone);
  // The destroyed object goes during this step, but its entry stays in the list as an empty
  // reference.
  Step();
  switcher_->Show("home");
  switcher_->Show("shop");
  EXPECT_TRUE(twin->activeSelf());
  // Had the nameless panel been treated as a non-match, it would be hidden by now.
  EXPECT_TRUE(nameless->activeSelf());
  // Both shops become current in turn as the list is walked, so the later one remains.
  EXPECT_EQ(switcher_->current, switcher_->gameObjects[4]);  // the last shop visited
  EXPECT_FALSE(switcher_->gameObjects[3]->activeSelf());
}

TEST_F(UISwitcherTest, PopupsAndHidingNeverMoveCurrentOrLast) {
  auto tip = Panel("tip");
  switcher_->popups.push_back(tip);
  switcher_->Show("home");
  switcher_->Show("shop");
  switcher_->ShowPopup("tip");
  switcher_->HidePopup("tip");
  switcher_->Hide("shop");
  // Even when passed as an object, tip is recognised by its place in the popup list and does not
  // become current.
  switcher_->Show(tip, true);
  EXPECT_EQ(Name(switcher_->current), "shop");
  EXPECT_EQ(Name(switcher_->last), "home");
  EXPECT_FALSE(switcher_->gameObjects[1]->activeSelf());
  EXPECT_TRUE(tip->activeSelf());
}

TEST_F(UISwitcherTest, OnlyAChangeOfStateWalksTheDescendants) {
  auto home = switcher_->gameObjects[0];
  auto badge = GameObject::Create("badge", &home->transform());
  // Hidden on its own while its parent is visible, so a walk over the descendants would be
  // noticed.
  badge->SetActive(false);
  switcher_->Show(home, true);  // visible already: the badge stays hidden
  EXPECT_FALSE(badge->activeSelf());
  switcher_->Show(home, false);
  // The parent's state changes here, so the walk happens and the badge is shown with it.
  switcher_->Show(home, true);
  EXPECT_TRUE(badge->activeSelf());
}

TEST_F(UISwitcherTest, ANameOutsideTheListsIsLookedUpAndKeptOnlyWhenFound) {
  auto extra = Panel("extra");
  // The panel is not in the list yet: the three listed ones are hidden first, then the scene is
  // searched.
  switcher_->Show("extra");
  ASSERT_EQ(switcher_->gameObjects.size(), 4u);
  EXPECT_EQ(switcher_->gameObjects[3], extra);
  EXPECT_EQ(Name(switcher_->current), "extra");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(switcher_->gameObjects[i]->activeSelf());

  switcher_->Show("nowhere");
  switcher_->Hide("nowhere");
  switcher_->ShowPopup("nowhere");
  switcher_->HidePopup("nowhere");
  EXPECT_EQ(switcher_->gameObjects.size(), 4u);
  EXPECT_TRUE(switcher_->popups.empty());
  // The failed lookup left current alone, although the search for "nowhere" had hidden that panel.
  EXPECT_EQ(Name(switcher_->current), "extra");
  auto note = Panel("note");
  switcher_->ShowPopup("note");
  ASSERT_EQ(switcher_->popups.size(), 1u);
  // A popup found in the scene is kept in the popup list, not among the panels.
  EXPECT_EQ(switcher_->popups[0], note);
}

// Adds the action handler to the switcher fixture, so both work on the same three panels.
class ActionHandlerTest : public UISwitcherTest {
 protected:
  void SetUp() override {
    UISwitcherTest::SetUp();
    handler_ = ZbUIActionHandler::Instance();
  }
  // Builds a button with a declared action, so that DoAction follows the path a real widget takes.
  Ref<Zb::UI::UIEvent> Widget(UIAction action, const std::string& value) {
    auto w = GameObject::Create("button")->AddComponent<Zb::UI::UIEvent>();
    w->uiAction = action;
    w->actionValue = value;
    return w;
  }
  Ref<ZbUIActionHandler> handler_;
};

TEST_F(ActionHandlerTest, TheHandlerAndSwitcherShareTheUIObject) {
  EXPECT_EQ(handler_->gameObject().name(), "_UI");
  // Compares addresses, as two different objects could both be named "_UI".
  EXPECT_EQ(&handler_->gameObject(), &switcher_->gameObject());
  EXPECT_EQ(ZbUIActionHandler::Instance(), handler_);
}

TEST_F(ActionHandlerTest, UnhandledActionsAreCarriedOutByTheSwitcherAndTheSceneManager) {
  auto tip = Panel("tip");
  switcher_->popups.push_back(tip);
  // Registered with an empty builder, so that the OpenScene action has a scene to open.
  engine::Engine::RegisterScene("Tests/UI/Next", [] {});
  Widget(UIAction::ShowPanel, "bag")->DoAction();
  EXPECT_EQ(Name(switcher_->current), "bag");
  Widget(UIAction::HidePanel, "bag")->DoAction();
  EXPECT_FALSE(switcher_->gameObjects[2]->activeSelf());
  Widget(UIAction::HidePopup, "tip")->DoAction();
  EXPECT_FALSE(tip->activeSelf());
  Widget(UIAction::ShowPopup, "tip")->DoAction();
  EXPECT_TRUE(tip->activeSelf());
  gLog.clear();
  Widget(UIAction::Custom, "home")->DoAction();
  // The enum's underlying type is int, so 9 is a valid value that names no action; like Custom, it
  // changes nothing.
  handler_->HandleAction(static_cast<UIAction>(9), "home", {});
  EXPECT_TRUE(gLog.empty());
  Widget(UIAction::OpenScene, "Tests/UI/Next")->DoAction();
  // Gives the scene change a few frames to take effect before the name is read.
  Step(1.f / 60.f, 3);
  EXPECT_EQ(engine().sceneName(), "Tests/UI/Next");
}

TEST_F(ActionHandlerTest, ASubscriberThatAnswersTrueConsumesEveryAction) {
  Lines heard;
  ZbUIActionHandler::ActionHandler first = [&](UIAction a, const std::string& v, Ref<Zb::UI::UIEvent> e) {
    // Notes whether a widget came along, which tells DoAction from a direct call with an empty
    // source.
    heard.push_back("first " + std::to_string(int(a)) + " " + v + (e ? " from widget" : ""));
    return false;
  };
  // Captured by reference, so the test can change the last subscriber's answer without subscribing
  // again.
  bool consume = true;
  ZbUIActionHandler::ActionHandler last = [&](UIAction, const std::string&, Ref<Zb::UI::UIEvent>) { return consume; };
  handler_->onHandleAction += first;
  handler_->onHandleAction += last;
  engine::Engine::RegisterScene("Tests/UI/Next", [] {});
  for (UIAction a : {UIAction::ShowPanel, UIAction::HidePanel, UIAction::ShowPopup, UIAction::HidePopup, UIAction::OpenScene})
    Widget(a, a == UIAction::OpenScene ? "Tests/UI/Next" : "bag")->DoAction();
  Step(1.f / 60.f, 3);
  // The first subscriber hears all five actions, though its own answer is false and the last one
  // consumes them.
  EXPECT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[0], "first 1 bag from widget");
  // ShowPanel was among the actions, so an empty current shows that it was not carried out.
  EXPECT_EQ(switcher_->current, nullptr);
  EXPECT_NE(engine().sceneName(), "Tests/UI/Next");

  // Only the last answer counts: when it is false the action is carried out.
  consume = false;
  handler_->HandleAction(UIAction::ShowPanel, "shop", {});
  EXPECT_EQ(Name(switcher_->current), "shop");
  handler_->onHandleAction -= last;
  handler_->onHandleAction -= first;
  handler_->HandleAction(UIAction::ShowPanel, "bag", {});
  // Five widget actions and the direct "shop" call make six; the "bag" call came after both had
  // unsubscribed.
  EXPECT_EQ(heard.size(), 6u);
  EXPECT_EQ(Name(switcher_->current), "bag");
}

TEST_F(ActionHandlerTest, PressesReachTheirSubscribersAndSubscribingIsSafeFromOtherThreads) {
  Lines pressed;
  // Pressing without subscribers must simply do nothing.
  handler_->HandlePressed(switcher_->gameObjects[0], true);  // nobody listens yet
  handler_->onPressed += [&](Ref<GameObject> go, bool down) { pressed.push_back(go->name() + (down ? " down" : " up")); };
  handler_->HandlePressed(switcher_->gameObjects[0], true);
  handler_->HandlePressed(switcher_->gameObjects[1], false);
  EXPECT_EQ(pressed, (Lines{"home down", "shop up"}));

  // Atomic because the main thread sets it while the workers read it in their loops.
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      // Three threads keep changing the subscriber list while the main thread raises 2000 actions
      // over it.
      while (!stop) {
        ZbUIActionHandler::ActionHandler h = [](UIAction, const std::string&, Ref<Zb::UI::UIEvent>) { return false; };
        handler_->onHandleAction += h;
        handler_->onHandleAction -= h;
      }
    });
  for (int i = 0; i < 2000; ++i) handler_->HandleAction(UIAction::Custom, "", {});
  stop = true;
  // Joining first means every worker has finished its last removal before the list is inspected.
  for (auto& t : threads) t.join();
  // Each loop pairs one addition with one removal, so no subscriber may remain.
  EXPECT_TRUE(handler_->onHandleAction.snapshot().empty());
}

}  // namespace
