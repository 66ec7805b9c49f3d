/*
 * Checks the harness against a small UI tree built afresh for each test. The tests drive it by
 * name, path or object reference, then compare the messages the widgets received, the number of
 * frames stepped and the text of LastError. MessageLog::Take empties the log as it reads it, so
 * each comparison covers only what happened since the previous Take. Refusals run as a table of
 * cases through one parameterized test, while name lookup, free-screen gestures, read-backs and
 * typing have tests of their own.
 */
#include "ui/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"
#include "ui/button.h"
#include "ui/input.h"
#include "ui/keyboard.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/test_util.h"

namespace {

using engine::GameObject;
using engine::Ref;
using naval::testing::EngineFixture;
using ui::testing::MakeButton;
using ui::testing::MessageLog;
using Lines = std::vector<std::string>;

// A battle-HUD-like tree: Root / Panel / {shoot_fire_button, setting_panel / quit_yes}.
class HarnessTest : public EngineFixture {
 public:
  // The base set-up comes first because the objects below need its engine. The Take after it drops
  // messages left from an earlier test, which would otherwise show up in the first comparison.
  void SetUp() override {
    EngineFixture::SetUp();
    MessageLog::Take();
    root_ = ui::testing::MakeRoot("UI Root");
    panel_ = GameObject::Create("Panel", &root_->transform());
    panel_->AddComponent<ui::Panel>();
    fire_ = MakeButton(*panel_, "shoot_fire_button", {1100, 150}, {120, 120});
    settings_ = GameObject::Create("setting_panel", &panel_->transform());
    quit_ = MakeButton(*settings_, "quit_yes", {640, 360}, {200, 80});
    auto label_go = GameObject::Create("Label", &quit_->transform());
    label_ = label_go->AddComponent<ui::Label>();
    // Carries colour markup so that the raw and the stripped text differ in the read-back test.
    label_->text("[ff0000]Quit[-]");
  }

  // Public because the arrange functions of the refusal table are not members and reach the
  // objects through a HarnessTest reference.
  Ref<GameObject> root_, panel_, fire_, settings_, quit_;
  Ref<ui::Label> label_;
};

// A click costs two frames, one for the press and one for the release, and the tap after it one
// more, hence frame + 2 and then frame + 3.
TEST_F(HarnessTest, ClickGoesThroughTheRoutingAndStepsTheFrames) {
  const int frame = engine().time().frame_count;
  EXPECT_TRUE(ui::harness::Click("shoot_fire_button"));
  EXPECT_EQ(engine().time().frame_count, frame + 2);
  EXPECT_EQ(MessageLog::Take(), (Lines{"shoot_fire_button.OnPress(true)", "shoot_fire_button.OnSelect(true)",
                                       "shoot_fire_button.OnPress(false)", "shoot_fire_button.OnClick"}));
  EXPECT_TRUE(ui::harness::Tap("UI Root/Panel/setting_panel/quit_yes"));
  EXPECT_EQ(engine().time().frame_count, frame + 3);
  EXPECT_EQ(MessageLog::Take().back(), "quit_yes.OnClick");
  EXPECT_EQ(ui::harness::LastError(), "");
}

TEST_F(HarnessTest, PressDragAndReleaseHoldAFinger) {
  EXPECT_TRUE(ui::harness::Press("shoot_fire_button"));
  EXPECT_TRUE(ui::EventSystem::Get().IsPressed(*fire_));
  EXPECT_TRUE(ui::harness::Drag("shoot_fire_button", {0.f, 60.f}));
  EXPECT_TRUE(ui::harness::Drag("shoot_fire_button", {0.f, 50.f}));
  EXPECT_TRUE(ui::harness::Release("shoot_fire_button"));
  // Each OnDrag carries the movement of its own frame and not the total, and a press that turned
  // into a drag ends without OnClick.
  EXPECT_EQ(MessageLog::Take(),
            (Lines{"shoot_fire_button.OnPress(true)", "shoot_fire_button.OnSelect(true)", "shoot_fire_button.OnDragStart",
                   "shoot_fire_button.OnDrag(0,60)", "shoot_fire_button.OnDrag(0,50)", "shoot_fire_button.OnPress(false)",
                   "shoot_fire_button.OnDragEnd"}));
  // The release above removed the finger from the held list, so a second one has nothing to lift.
  EXPECT_FALSE(ui::harness::Release("shoot_fire_button"));
  EXPECT_TRUE(log_.Contains("no harness finger holds it"));
  // A drag without a press presses first.
  EXPECT_TRUE(ui::harness::Drag("quit_yes", {5.f, 0.f}));
  // Selection moves during the press: the fire button, still selected from before, is deselected
  // before quit_yes is selected.
  EXPECT_EQ(MessageLog::Take(), (Lines{"quit_yes.OnPress(true)", "shoot_fire_button.OnSelect(false)",
                                       "quit_yes.OnSelect(true)", "quit_yes.OnDragStart", "quit_yes.OnDrag(5,0)"}));
}

// One way to make a target untouchable. The arrange member is a plain function pointer, so its
// lambdas cannot capture and must work through the fixture passed in. The reason needs to be only
// a part of the message.
struct RefusalCase {
  const char* target;
  void (*arrange)(HarnessTest&);
  const char* reason;
};

class HarnessRefusalTest : public HarnessTest, public ::testing::WithParamInterface<RefusalCase> {};

// All four steps that take a name must refuse. LastError is read once, so it holds the text of the
// drag, the last of them.
TEST_P(HarnessRefusalTest, RefusesWhatAPersonCouldNotTouch) {
  const RefusalCase& c = GetParam();
  c.arrange(*this);
  const int frame = engine().time().frame_count;
  EXPECT_FALSE(ui::harness::Click(c.target));
  EXPECT_FALSE(ui::harness::Press(c.target));
  EXPECT_FALSE(ui::harness::Tap(c.target));
  EXPECT_FALSE(ui::harness::Drag(c.target, {10.f, 0.f}));
  EXPECT_NE(ui::harness::LastError().find(c.reason), std::string::npos) << ui::harness::LastError();
  EXPECT_TRUE(log_.Contains(c.reason));
  EXPECT_EQ(engine().time().frame_count, frame);  // nothing was queued or stepped
  EXPECT_TRUE(MessageLog::Take().empty());
}

// Each case breaks one condition and leaves the earlier checks passing, so the expected text shows
// which check refused. The setting_panel case expects the name of the switched-off parent, not of
// the target. Label needs no arranging: it is active and under the root but has no collider.
INSTANTIATE_TEST_SUITE_P(
    Refusals, HarnessRefusalTest,
    ::testing::Values(
        RefusalCase{"missing_button", [](HarnessTest&) {}, "there is no such object"},
        RefusalCase{"quit_yes", [](HarnessTest& t) { t.settings_->SetActive(false); },
                    "UI Root/Panel/setting_panel is switched off"},
        RefusalCase{"quit_yes", [](HarnessTest& t) { t.panel_->GetComponent<ui::Panel>()->alpha(0.f); }, "is invisible"},
        RefusalCase{"quit_yes", [](HarnessTest& t) { t.quit_->GetComponent<ui::Sprite>()->enabled(false); }, "is not drawn"},
        RefusalCase{"quit_yes", [](HarnessTest& t) { t.quit_->GetComponent<engine::BoxCollider>()->enabled(false); },
                    "has its collider switched off"},
        RefusalCase{"quit_yes", [](HarnessTest& t) { t.quit_->AddComponent<ui::Button>()->isEnabled(false); },
                    "is a disabled button"},
        RefusalCase{"quit_yes", [](HarnessTest& t) { MakeButton(*t.root_, "popup_blocker", {640, 360}, {400, 400}, 50); },
                    "would reach UI Root/popup_blocker"},
        RefusalCase{"Label", [](HarnessTest&) {}, "takes no touches"}));

// The ship is active and is made like the other buttons, so the missing root is what refuses it.
TEST_F(HarnessTest, AnObjectOutsideAnyRootIsRefused) {
  auto world = GameObject::Create("world");
  MakeButton(*world, "ship", {100, 100}, {50, 50});
  EXPECT_FALSE(ui::harness::Click("ship"));
  EXPECT_NE(ui::harness::LastError().find("not under a ui::Root"), std::string::npos);
}

TEST_F(HarnessTest, FindPrefersActiveObjectsAndKnowsInactiveOnes) {
  // Created after quit_ and switched off, so the first lookup must pick the active object of the
  // two.
  auto hidden_copy = MakeButton(*root_, "quit_yes", {10, 10}, {10, 10});
  hidden_copy->SetActive(false);
  EXPECT_TRUE(ui::harness::Find("quit_yes") == quit_);
  settings_->SetActive(false);
  // Both objects of that name are inactive by now, so this takes the fallback in Find.
  EXPECT_TRUE(ui::harness::Find("quit_yes"));  // an inactive one is still found
  EXPECT_TRUE(ui::harness::Find("/UI Root/Panel/setting_panel/quit_yes") == quit_);
  EXPECT_FALSE(ui::harness::Find("Panel/nothing"));
  // An empty name matches nothing, rather than the first object.
  EXPECT_FALSE(ui::harness::Find(""));
}

TEST_F(HarnessTest, ANameSeveralObjectsCarryTakesTheOneATouchWouldReach) {
  // Seven day items, each with its claim button; only day 3's takes touches.
  std::vector<Ref<GameObject>> days;
  // Centres are 120 pixels apart, from x 220 for day 1 to 940 for day 7, and the buttons are 100
  // wide. They do not overlap, so no day is refused because of its neighbour.
  for (int d = 1; d <= 7; ++d) {
    auto item = GameObject::Create("daily_item_" + std::to_string(d), &root_->transform());
    days.push_back(MakeButton(*item, "get_daily_bonus", {100.f + 120.f * static_cast<float>(d), 600.f}, {100, 100}));
    if (d != 3) days.back()->GetComponent<engine::BoxCollider>()->enabled(false);
  }
  // The vector counts from 0, so index 2 is day 3.
  EXPECT_TRUE(ui::harness::Touchable("get_daily_bonus") == days[2]);
  EXPECT_TRUE(ui::harness::Click("get_daily_bonus"));
  EXPECT_EQ(MessageLog::Take().back(), "get_daily_bonus.OnClick");
  // The path shows which of the seven was clicked, as the message log holds only the shared name.
  EXPECT_EQ(ui::EventSystem::Get().EventsOf("OnClick", "daily_item_3/get_daily_bonus").size(), 1u);
  // When none would take it, the refusal names the first.
  days[2]->GetComponent<engine::BoxCollider>()->enabled(false);
  // With all seven colliders off, the reason comes from the first in creation order, day 1.
  EXPECT_FALSE(ui::harness::Click("get_daily_bonus"));
  EXPECT_NE(ui::harness::LastError().find("daily_item_1/get_daily_bonus has its collider switched off"), std::string::npos)
      << ui::harness::LastError();
}

// The list follows creation order. The second shoot_fire_button gets its path because the bare
// name reaches the first one, and neither the hidden button nor the Label, which takes no touches,
// appears.
TEST_F(HarnessTest, ListNamesEveryTouchableWidgetUniquely) {
  MakeButton(*settings_, "shoot_fire_button", {300, 300}, {50, 50});  // a second one, also reachable
  auto hidden = MakeButton(*root_, "hidden_button", {900, 600}, {50, 50});
  hidden->SetActive(false);
  std::vector<std::string> names;
  for (const auto& e : ui::harness::List()) names.push_back(e.name);
  EXPECT_EQ(names, (Lines{"shoot_fire_button", "quit_yes", "UI Root/Panel/setting_panel/shoot_fire_button"}));
  const auto list = ui::harness::List();
  ASSERT_EQ(list.size(), 3u);
  // Clicks through the reference, so the shared name plays no part in choosing the object.
  EXPECT_TRUE(ui::harness::Click(list[2].object));
  EXPECT_EQ(MessageLog::Take().back(), "shoot_fire_button.OnClick");
  settings_->SetActive(false);
  // The object still exists, so the refusal says it is inactive and not that it is gone.
  EXPECT_FALSE(ui::harness::Click(list[2].object));
  EXPECT_NE(ui::harness::LastError().find("is inactive"), std::string::npos);
}

// Each finger that lands on free screen counts as one Miss: one for the single finger and two more
// for the pinch make 3. The empty message log shows that no widget was touched.
TEST_F(HarnessTest, FingerAndPinchTouchOnlyFreeScreen) {
  const int frame = engine().time().frame_count;
  // The centre holds quit_yes, so the finger lands beside it.
  EXPECT_TRUE(ui::harness::Finger({30.f, -20.f}));
  EXPECT_EQ(engine().time().frame_count, frame + 3);
  EXPECT_EQ(ui::EventSystem::Get().EventsOf("Miss").size(), 1u);
  EXPECT_TRUE(ui::harness::Pinch(25.f));
  EXPECT_EQ(engine().time().frame_count, frame + 3 + 5);  // down, three steps of at most 10, up
  EXPECT_EQ(ui::EventSystem::Get().EventsOf("Miss").size(), 3u);
  EXPECT_TRUE(MessageLog::Take().empty());
  // The touch list may still hold the lifted fingers during the frame that ends them, so an ended
  // touch is accepted as well as an empty list.
  EXPECT_TRUE(engine().input().touches().empty() || engine().input().touches().front().phase == engine::TouchPhase::Ended);
}

TEST_F(HarnessTest, ReadBacks) {
  auto sprite = fire_->GetComponent<ui::Sprite>();
  sprite->spriteName("fire_up");
  sprite->fillAmount(0.25f);
  // Panel and sprite at 0.5 each give a final alpha of 0.25. These values are exact in binary, so
  // plain equality works for the floats.
  panel_->GetComponent<ui::Panel>()->alpha(0.5f);
  sprite->alpha(0.5f);
  EXPECT_EQ(ui::harness::Text("quit_yes"), "[ff0000]Quit[-]");  // the label below the button
  EXPECT_EQ(ui::harness::StrippedText("quit_yes"), "Quit");
  EXPECT_EQ(ui::harness::SpriteName("shoot_fire_button"), "fire_up");
  EXPECT_EQ(ui::harness::Fill("shoot_fire_button"), 0.25f);
  EXPECT_EQ(ui::harness::Alpha("shoot_fire_button"), 0.25f);
  EXPECT_TRUE(ui::harness::IsVisible("shoot_fire_button"));
  EXPECT_TRUE(ui::harness::IsVisible("setting_panel"));  // no widget: active and not transparent
  settings_->SetActive(false);
  // Switching off the parent is enough, since visibility goes by the whole hierarchy and not by
  // the object's own flag.
  EXPECT_FALSE(ui::harness::IsVisible("quit_yes"));
  EXPECT_FALSE(ui::harness::IsVisible("missing"));
  EXPECT_EQ(ui::harness::Text("shoot_fire_button"), std::nullopt);  // no label on it or below it
}

TEST_F(HarnessTest, TypingFillsTheSelectedInput) {
  auto field_go = GameObject::Create("name_input", &panel_->transform());
  field_go->transform().localPosition(engine::Vector3(640.f, 600.f, 0.f));
  field_go->AddComponent<ui::Label>()->SetDimensions(300, 60);
  // The collider matches the label's 300 by 60 size and gives the field an area the click can hit.
  field_go->AddComponent<engine::BoxCollider>()->size(engine::Vector3(300.f, 60.f, 1.f));
  auto input = field_go->AddComponent<ui::Input>();
  input->characterLimit = 10;
  input->defaultText("PlayerName");
  EXPECT_EQ(ui::harness::Text("name_input"), "PlayerName");
  // The keyboard opens only when the field is selected, so typing before the click is refused.
  EXPECT_FALSE(ui::harness::Type("abc"));  // no keyboard yet
  EXPECT_TRUE(ui::harness::Click("name_input"));
  EXPECT_TRUE(input->isSelected());
  ASSERT_TRUE(ui::Keyboard::Current());
  EXPECT_TRUE(ui::harness::Type("Captain Nemo of the deep"));
  // The limit of 10 cuts the text after "Captain Ne", counting the space, and the keyboard's own
  // text is cut to match.
  EXPECT_EQ(input->value(), "Captain Ne");
  EXPECT_EQ(ui::Keyboard::Current()->text(), "Captain Ne");
  int submitted = 0;
  input->onSubmit += [&] { ++submitted; };
  // Done submits once, deselects the field and closes the keyboard, while the label keeps the
  // typed text.
  EXPECT_TRUE(ui::harness::KeyboardDone());
  EXPECT_EQ(submitted, 1);
  EXPECT_FALSE(input->isSelected());
  EXPECT_FALSE(ui::Keyboard::Current());
  EXPECT_EQ(ui::harness::Text("name_input"), "Captain Ne");
}

}  // namespace
