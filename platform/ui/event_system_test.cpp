/*
 * Drives the touch routing end to end: tests queue raw input, step whole frames and compare the
 * messages that reach the objects, in exact order. Each test builds its own small UI tree below a
 * fresh root, and most then read either the shared MessageLog or the event system's own record.
 * The first tests cover who takes a touch, the middle ones the course of presses, drags and
 * clicks, and the last ones the widgets and the root camera that build on it.
 */
#include "ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/physics.h"
#include "tests/support/engine_fixture.h"
#include "ui/button.h"
#include "ui/event_listener.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/test_util.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using naval::testing::EngineFixture;
using ui::testing::MakeButton;
using ui::testing::MakeRoot;
using ui::testing::MessageLog;
using Lines = std::vector<std::string>;

// SetUp empties the message log before building the root, because the tests compare its full
// contents and lines left from an earlier test would break them.
class RoutingTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    MessageLog::Take();
    root_ = MakeRoot();
  }
  engine::InputState& input() { return engine().input(); }
  // Queues nothing more and runs one frame.
  void Frame() { Step(1.f / 60.f); }
  // Down, MoveTo and Up each queue one event and run one frame, so a Down followed by an Up spans
  // two frames. Tests that need several events in one frame queue them on input() directly.
  void Down(int finger, Vector2 p) {
    input().QueueTouchDown(finger, p);
    Frame();
  }
  void MoveTo(int finger, Vector2 p) {
    input().QueueTouchMove(finger, p);
    Frame();
  }
  void Up(int finger, Vector2 p) {
    input().QueueTouchUp(finger, p);
    Frame();
  }
  ui::EventSystem& events() { return ui::EventSystem::Get(); }

  Ref<GameObject> root_;
};

// "low" covers x 50..150 and "high" 70..170, so x 110 lies in both and depth 5 wins, while x 60
// lies only in "low". The two ties share place and depth, and the later one wins. The expected
// lines also fix the order: OnPress comes before the old selection is dropped.
TEST_F(RoutingTest, PressReachesTheHighestDepthThenTheLaterObject) {
  MakeButton(*root_, "low", {100, 100}, {100, 100}, 1);
  MakeButton(*root_, "high", {120, 100}, {100, 100}, 5);
  MakeButton(*root_, "tie_first", {400, 100}, {50, 50}, 2);
  MakeButton(*root_, "tie_second", {400, 100}, {50, 50}, 2);
  Down(0, {110, 100});
  Up(0, {110, 100});
  Down(1, {400, 100});
  Up(1, {400, 100});
  Down(2, {60, 100});  // only "low" is there
  EXPECT_EQ(MessageLog::Take(), (Lines{"high.OnPress(true)", "high.OnSelect(true)", "high.OnPress(false)", "high.OnClick",
                                       "tie_second.OnPress(true)", "high.OnSelect(false)", "tie_second.OnSelect(true)",
                                       "tie_second.OnPress(false)", "tie_second.OnClick", "low.OnPress(true)",
                                       "tie_second.OnSelect(false)", "low.OnSelect(true)"}));
}

// The popup's panel depth of 2 puts its content at 2000 and up, above the HUD button whose own
// depth is 50. The blocker reaches 1000 units to each side of the popup's origin, so it takes
// (300, 300), where no button lies.
TEST_F(RoutingTest, PanelDepthOutranksWidgetDepth) {
  auto popup = GameObject::Create("popup", &root_->transform());
  popup->AddComponent<ui::Panel>()->depth(2);
  // An object with a collider and no widget takes its panel's depth: a blocker in the popup.
  auto blocker = GameObject::Create("blocker", &popup->transform());
  blocker->AddComponent<engine::BoxCollider>()->size(engine::Vector3(2000.f, 2000.f, 1.f));
  MakeButton(*root_, "hud_button", {100, 100}, {100, 100}, 50);
  auto popup_button = MakeButton(*popup, "popup_button", {100, 100}, {100, 100}, 0);
  EXPECT_TRUE(events().Raycast({100, 100}) == popup_button);  // same depth as the blocker, later in the tree
  EXPECT_TRUE(events().Raycast({300, 300}) == blocker);
  EXPECT_EQ(ui::EventSystem::RaycastDepth(*blocker), 2000);
  EXPECT_EQ(ui::EventSystem::RaycastDepth(*popup), 2000);  // the lowest widget below it
}

TEST_F(RoutingTest, OnlyEnabledCollidersUnderARootTakeTouches) {
  auto under = MakeButton(*root_, "under", {100, 100}, {100, 100}, 0);
  auto over = MakeButton(*root_, "over", {100, 100}, {100, 100}, 9);
  auto outside_root = GameObject::Create("world");
  // Depth 99 would win anywhere, so the miss at (300, 300) further down can only come from the
  // absent root.
  MakeButton(*outside_root, "ship", {300, 300}, {100, 100}, 99);
  EXPECT_TRUE(events().Raycast({100, 100}) == over);
  // "over" still has its widget here; the disabled collider alone removes it and lets the touch
  // fall through to "under".
  over->GetComponent<engine::BoxCollider>()->enabled(false);
  EXPECT_TRUE(events().Raycast({100, 100}) == under);
  under->SetActive(false);
  EXPECT_FALSE(events().Raycast({100, 100}));
  EXPECT_FALSE(events().Raycast({300, 300}));  // not under a ui::Root

  // Without a collider, a widget takes touches only when marked as a hit target.
  auto plain = GameObject::Create("plain", &root_->transform());
  plain->transform().localPosition(engine::Vector3(600.f, 100.f, 0.f));
  auto w = plain->AddComponent<ui::Sprite>();
  EXPECT_FALSE(events().Raycast({600, 100}));
  w->hitTarget(true);
  EXPECT_TRUE(events().Raycast({600, 100}) == plain);
}

TEST_F(RoutingTest, ClippingPanelsHideTouchesOutsideTheirRegion) {
  auto list = GameObject::Create("list", &root_->transform());
  list->transform().localPosition(engine::Vector3(200.f, 200.f, 0.f));
  auto panel = list->AddComponent<ui::Panel>();
  panel->clipping(ui::Clipping::SoftClip);
  // The region is centred on the list at (200, 200) and 100 wide, so it covers x 150..250. x 260
  // is inside the item but outside the region, while x 240 is inside both.
  panel->baseClipRegion(engine::Vector4(0.f, 0.f, 100.f, 100.f));
  MakeButton(*list, "item", {40, 0}, {60, 60}, 0);  // spans x 210..270, the clip ends at 250
  EXPECT_FALSE(events().Raycast({260, 200}));
  EXPECT_TRUE(events().Raycast({240, 200}) == GameObject::Find("item"));
}

// The drag values are steps since the last frame, not distances from the start: 100 to 160 gives
// 60, then 160 to 300 gives 140, and y goes up 10 and back down 10. The release at an unchanged
// position adds no further OnDrag, and "other" hears nothing although the finger ends on it.
TEST_F(RoutingTest, DragGoesToThePressedObjectAndDoesNotClick) {
  MakeButton(*root_, "scroll", {100, 100}, {100, 100});
  MakeButton(*root_, "other", {300, 100}, {100, 100});
  Down(0, {100, 100});
  MoveTo(0, {160, 110});  // onto "other"
  MoveTo(0, {300, 100});
  Up(0, {300, 100});
  EXPECT_EQ(MessageLog::Take(), (Lines{"scroll.OnPress(true)", "scroll.OnSelect(true)", "scroll.OnDragStart",
                                       "scroll.OnDrag(60,10)", "scroll.OnDrag(140,-10)", "scroll.OnPress(false)",
                                       "scroll.OnDragEnd"}));
}

// The move of (6, 4) is about 7.2 pixels long, under the default threshold of 10, so the object
// gets an OnDrag and still clicks. The two lookups show that EventsOf takes a bare name as well as
// a longer path.
TEST_F(RoutingTest, ASmallWiggleStillClicks) {
  MakeButton(*root_, "fire", {100, 100}, {100, 100});
  Down(0, {100, 100});
  MoveTo(0, {106, 104});
  Up(0, {106, 104});
  const Lines lines = MessageLog::Take();
  EXPECT_EQ(lines.back(), "fire.OnClick");
  EXPECT_EQ(events().EventsOf("OnClick", "fire").size(), 1u);
  EXPECT_EQ(events().EventsOf("OnDrag", "Root/fire").size(), 1u);
}

TEST_F(RoutingTest, FingersAreIndependent) {
  // The rudder case: left down, right down, right up leaves left held.
  auto left = MakeButton(*root_, "shoot_left_button", {100, 100}, {80, 80});
  auto right = MakeButton(*root_, "shoot_right_button", {300, 100}, {80, 80});
  Down(0, {100, 100});
  Down(1, {300, 100});
  EXPECT_TRUE(events().pressedObject(0) == left);
  EXPECT_TRUE(events().pressedObject(1) == right);
  // Both moves are queued before the frame, so one ProcessInput call handles the two fingers in
  // turn. The right finger moves exactly 10 pixels, which does not exceed the threshold, and so it
  // still clicks on release.
  input().QueueTouchMove(0, {100, 130});
  input().QueueTouchMove(1, {310, 100});
  Frame();
  Up(1, {310, 100});
  EXPECT_TRUE(events().IsPressed(*left));
  EXPECT_FALSE(events().IsPressed(*right));
  EXPECT_EQ(MessageLog::Take(),
            (Lines{"shoot_left_button.OnPress(true)", "shoot_left_button.OnSelect(true)", "shoot_right_button.OnPress(true)",
                   "shoot_left_button.OnSelect(false)", "shoot_right_button.OnSelect(true)", "shoot_left_button.OnDragStart",
                   "shoot_left_button.OnDrag(0,30)", "shoot_right_button.OnDragStart", "shoot_right_button.OnDrag(10,0)",
                   "shoot_right_button.OnPress(false)", "shoot_right_button.OnDragEnd", "shoot_right_button.OnClick"}));
  auto drags = events().EventsOf("OnDrag");
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[0].touch, 0);
  EXPECT_EQ(drags[1].touch, 1);
}

// No frame runs between the two events, so press and release come out of a single ProcessInput
// call. Without movement there is no drag message in between.
TEST_F(RoutingTest, DownAndUpInOneFrameClick) {
  MakeButton(*root_, "quit", {100, 100}, {100, 100});
  input().QueueTouchDown(3, {100, 100});
  input().QueueTouchUp(3, {100, 100});
  Frame();
  EXPECT_EQ(MessageLog::Take(), (Lines{"quit.OnPress(true)", "quit.OnSelect(true)", "quit.OnPress(false)", "quit.OnClick"}));
}

// Release sends OnPress(false) before it checks that the object is active, then stops, so neither
// a click nor any other message follows.
TEST_F(RoutingTest, AnObjectHiddenWhilePressedStillGetsItsRelease) {
  auto fire = MakeButton(*root_, "fire", {100, 100}, {100, 100});
  Down(0, {100, 100});
  fire->SetActive(false);
  Up(0, {100, 100});
  EXPECT_EQ(MessageLog::Take(), (Lines{"fire.OnPress(true)", "fire.OnSelect(true)", "fire.OnPress(false)"}));
}

// The second press hits nothing, so the selection left by the first click is cleared. The record
// keeps the point as its value and the finger id from the touch context.
TEST_F(RoutingTest, PressOnNothingIsRecordedAndClearsTheSelection) {
  MakeButton(*root_, "b", {100, 100}, {100, 100});
  Down(0, {100, 100});
  Up(0, {100, 100});
  Down(1, {900, 600});
  EXPECT_FALSE(events().selectedObject());
  auto misses = events().EventsOf("Miss");
  ASSERT_EQ(misses.size(), 1u);
  EXPECT_EQ(misses[0].value, engine::Value(engine::Vector3(900.f, 600.f, 0.f)));
  EXPECT_EQ(misses[0].touch, 1);
}

// The two clicks are two frames, about 0.03 s, apart, well within the default 0.25 s. The third
// stays single: the double click used up the pair, and 0.3 s is too long a wait.
TEST_F(RoutingTest, TwoQuickClicksMakeADoubleClick) {
  MakeButton(*root_, "b", {100, 100}, {100, 100});
  for (int i = 0; i < 2; ++i) {
    Down(0, {100, 100});
    Up(0, {100, 100});
  }
  EXPECT_EQ(events().EventsOf("OnDoubleClick", "b").size(), 1u);
  Step(0.3f);
  Down(0, {100, 100});
  Up(0, {100, 100});
  EXPECT_EQ(events().EventsOf("OnDoubleClick", "b").size(), 1u);
}

// Moving from 100 to 104 gives a drag of 4 pixels, below the threshold, so the mouse gets both
// OnDragEnd and OnClick, in that order.
TEST_F(RoutingTest, TheMouseIsFingerMinusOne) {
  MakeButton(*root_, "b", {100, 100}, {100, 100});
  input().QueueMouseDown(0, {100, 100});
  Frame();
  input().QueueMouseMove({104, 100});
  Frame();
  input().QueueMouseUp(0, {104, 100});
  Frame();
  EXPECT_EQ(MessageLog::Take(), (Lines{"b.OnPress(true)", "b.OnSelect(true)", "b.OnDragStart", "b.OnDrag(4,0)",
                                       "b.OnPress(false)", "b.OnDragEnd", "b.OnClick"}));
  EXPECT_EQ(events().EventsOf("OnClick")[0].touch, -1);
}

// The listener is added before the button, and the expected order has its click callback run
// first. The finger moves 3 pixels in y, which the drag callback reports without preventing the
// click.
TEST_F(RoutingTest, ListenerAndButtonTurnNotificationsIntoCallbacks) {
  auto go = MakeButton(*root_, "confirm_button", {100, 100}, {100, 100}, 0, false);
  auto listener = ui::EventListener::Get(*go);
  EXPECT_TRUE(ui::EventListener::Get(*go) == listener);  // one per object
  auto button = go->AddComponent<ui::Button>();
  Lines calls;
  listener->onPress += [&](GameObject& g, bool down) { calls.push_back(g.name() + (down ? " down" : " up")); };
  listener->onClick += [&](GameObject& g) { calls.push_back(g.name() + " click"); };
  listener->onDrag += [&](GameObject&, Vector2 d) { calls.push_back("drag " + std::to_string(static_cast<int>(d.y))); };
  button->onClick += [&] { calls.push_back("button click"); };
  Down(0, {100, 100});
  MoveTo(0, {100, 103});
  Up(0, {100, 103});
  EXPECT_EQ(calls, (Lines{"confirm_button down", "drag 3", "confirm_button up", "confirm_button click", "button click"}));
}

// Disabling works through the collider: once it is off, HitArea gives nothing and the raycast
// finds no object at the button's place. Enabling must bring back both the collider and the normal
// sprite.
TEST_F(RoutingTest, ADisabledButtonSwitchesItsColliderAndTakesNoTouch) {
  auto go = MakeButton(*root_, "get_daily_bonus", {100, 100}, {100, 100});
  auto button = go->AddComponent<ui::Button>();
  button->disabledSprite = "grey";
  button->pressedSprite = "down";
  auto sprite = go->GetComponent<ui::Sprite>();
  sprite->spriteName("up");
  button->normalSprite("up");
  Down(0, {100, 100});
  EXPECT_EQ(sprite->spriteName(), "down");
  Up(0, {100, 100});
  EXPECT_EQ(sprite->spriteName(), "up");

  button->isEnabled(false);
  EXPECT_FALSE(go->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_EQ(sprite->spriteName(), "grey");
  EXPECT_FALSE(events().Raycast({100, 100}));
  button->isEnabled(true);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(sprite->spriteName(), "up");
}

// Until a pressed colour is set, a press must leave the sprite's own colour alone. Once red is
// set, the release has to restore the original colour exactly.
TEST_F(RoutingTest, ButtonStateColoursApplyOnlyWhenSet) {
  auto go = MakeButton(*root_, "b", {100, 100}, {100, 100});
  auto sprite = go->GetComponent<ui::Sprite>();
  sprite->color(engine::Color(0.2f, 0.4f, 0.6f, 1.f));
  auto button = go->AddComponent<ui::Button>();
  Down(0, {100, 100});
  EXPECT_EQ(sprite->color(), engine::Color(0.2f, 0.4f, 0.6f, 1.f));
  Up(0, {100, 100});
  button->pressed = engine::Color::red;
  Down(0, {100, 100});
  EXPECT_EQ(sprite->color(), engine::Color::red);
  Up(0, {100, 100});
  EXPECT_EQ(sprite->color(), engine::Color(0.2f, 0.4f, 0.6f, 1.f));
}

// The toggles sit at x 100, 250 and 400 and are 100 wide, so each touch hits just one. The count
// of 2 is toggle 1 going on by its click and off when toggle 2 takes over; the last click changes
// nothing for it.
TEST_F(RoutingTest, TogglesOfAGroupKeepOneOn) {
  std::vector<Ref<ui::Toggle>> toggles;
  for (int i = 0; i < 3; ++i) {
    auto go = MakeButton(*root_, "t" + std::to_string(i), {100.f + 150.f * static_cast<float>(i), 100.f}, {100, 100});
    auto t = go->AddComponent<ui::Toggle>();
    t->group = 7;
    toggles.push_back(t);
  }
  int changes = 0;
  toggles[1]->onChange += [&](bool) { ++changes; };
  Down(0, {250, 100});
  Up(0, {250, 100});
  EXPECT_TRUE(toggles[1]->value());
  Down(0, {400, 100});
  Up(0, {400, 100});
  EXPECT_FALSE(toggles[1]->value());
  EXPECT_TRUE(toggles[2]->value());
  EXPECT_TRUE(ui::Toggle::GetActiveToggle(7) == toggles[2]);
  Down(0, {400, 100});  // clicking the one that is on keeps it on
  Up(0, {400, 100});
  EXPECT_TRUE(toggles[2]->value());
  EXPECT_EQ(changes, 2);
}

TEST_F(RoutingTest, SliderTakesTheValueUnderTheFinger) {
  auto go = MakeButton(*root_, "sensitivity", {200, 100}, {200, 20}, 0, false);
  auto slider = go->AddComponent<ui::Slider>();
  auto bar = go->GetComponent<ui::Sprite>();
  slider->foregroundWidget = bar;
  int finished = 0;
  slider->onDragFinished += [&] { ++finished; };
  Down(0, {150, 100});
  EXPECT_NEAR(slider->value(), 0.25f, 1e-5f);
  EXPECT_NEAR(bar->fillAmount(), 0.25f, 1e-5f);
  MoveTo(0, {250, 100});
  EXPECT_NEAR(slider->value(), 0.75f, 1e-5f);
  Up(0, {250, 100});
  EXPECT_EQ(finished, 1);
  slider->numberOfSteps = 3;
  slider->value(0.3f);
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
  slider->value(std::nanf(""));
  EXPECT_FLOAT_EQ(slider->value(), 0.5f);
}

TEST_F(RoutingTest, TheRootKeepsItsCameraOnTheUISpace) {
  auto cam_go = GameObject::Create("Camera", &root_->transform());
  auto cam = cam_go->AddComponent<engine::Camera>();
  root_->GetComponent<ui::Root>()->uiCamera(cam);
  // The camera stands at z = -1000, so a point 1000 in front of it lies on the UI plane z = 0.
  // Setting the camera fits it at once, which is why no frame is needed before this check.
  const Vector3 world = cam->ScreenToWorldPoint(Vector3(100.f, 200.f, 1000.f));
  EXPECT_NEAR(world.x, 100.f, 1e-3f);
  EXPECT_NEAR(world.y, 200.f, 1e-3f);
  EXPECT_NEAR(world.z, 0.f, 1e-3f);
  engine::Screen::SetResolution(800, 480);
  // The new resolution reaches the camera through Root's Update, so a frame has to run before the
  // point is mapped back.
  Frame();
  const Vector3 screen = cam->WorldToScreenPoint(Vector3(700.f, 50.f, 0.f));
  EXPECT_NEAR(screen.x, 700.f, 1e-3f);
  EXPECT_NEAR(screen.y, 50.f, 1e-3f);
}

}  // namespace
