/*
 * Drives the recognizer through a real engine: each test queues touches, steps a frame and
 * compares the gestures as short strings. The fixture's own listener collects them in seen_, and
 * Take() empties it, so every check covers only what came since the last one. The numbers rely on
 * the default thresholds.
 */
#include "gestures/recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace gestures {
namespace {

class RecognizerTest : public naval::testing::EngineFixture {
 protected:
  // Get() looks up the current engine, so the base set-up runs first. This listener has no owner
  // and therefore stays for the whole test.
  void SetUp() override {
    EngineFixture::SetUp();
    Recognizer::Get().Add({}, [this](const Gesture& g) { seen_.push_back(Describe(g)); });
  }

  // Casting to int drops fractions, so the tests move fingers by whole pixels.
  static std::string Describe(const Gesture& g) {
    std::string s = KindName(g.kind);
    if (g.kind == Kind::Pinch) return s + "(" + std::to_string(static_cast<int>(g.pinchDelta)) + ")";
    s += "#" + std::to_string(g.finger);
    if (g.kind == Kind::FingerMotion || g.kind == Kind::DragMove)
      s += "(" + std::to_string(static_cast<int>(g.delta.x)) + "," + std::to_string(static_cast<int>(g.delta.y)) + ")";
    return s;
  }
  std::vector<std::string> Take() { return std::exchange(seen_, {}); }
  engine::InputState& in() { return engine().input(); }

  std::vector<std::string> seen_;
};

TEST_F(RecognizerTest, ADragMovesAfterItsThresholdAndTapsOnlyWhenItStayedPut) {
  in().QueueTouchDown(7, {100.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerDown#0"}));
  in().QueueTouchMove(7, {103.f, 100.f});
  Step();
  // 3 pixels from the start is under the drag threshold of 5; the next move makes it 20.
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerMotion#0(3,0)"}));  // within the drag threshold
  in().QueueTouchMove(7, {120.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerMotion#0(17,0)", "DragMove#0(17,0)"}));
  Step();  // a frame without movement says nothing
  EXPECT_TRUE(Take().empty());
  in().QueueTouchUp(7, {120.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerUp#0"}));  // it wandered: no tap

  // Down and up in one frame last 0 seconds, so the tap follows at once.
  in().QueueTouchDown(8, {50.f, 50.f});
  in().QueueTouchUp(8, {50.f, 50.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerDown#0", "FingerUp#0", "Tap#0"}));

  in().QueueTouchDown(9, {50.f, 50.f});
  Step();
  StepSeconds(1.f);  // held too long for a tap
  in().QueueTouchUp(9, {50.f, 50.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerDown#0", "FingerUp#0"}));
}

TEST_F(RecognizerTest, TwoFingersPinchByTheChangeOfTheirGapAndNeitherDragsNorTaps) {
  in().QueueTouchDown(1, {100.f, 100.f});
  in().QueueTouchDown(2, {200.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerDown#0", "FingerDown#1"}));
  in().QueueTouchMove(2, {203.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerMotion#1(3,0)"}));  // below the pinch threshold
  // The gap grows from 100 to 213 - 90 = 123, and the first pinch reports all 23.
  in().QueueTouchMove(1, {90.f, 100.f});
  in().QueueTouchMove(2, {213.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerMotion#0(-10,0)", "FingerMotion#1(10,0)", "Pinch(23)"}));
  in().QueueTouchMove(2, {208.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerMotion#1(-5,0)", "Pinch(-5)"}));
  // Finger 1 moved 10 pixels, which does not exceed tapThreshold, so distance alone would not rule
  // out a tap; having been part of the pinch does.
  in().QueueTouchUp(1, {90.f, 100.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerUp#0"}));
  // The remaining finger keeps index 1; a new one takes the free index 0.
  in().QueueTouchDown(3, {10.f, 10.f});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"FingerDown#0"}));
  EXPECT_EQ(Recognizer::Get().fingerCount(), 2);
}

TEST_F(RecognizerTest, AListenerEndsWithItsOwner) {
  auto go = engine::GameObject::Create("listener");
  auto owner = go->AddComponent<engine::Component>();
  int heard = 0;
  const int id = Recognizer::Get().Add(owner, [&](const Gesture&) { ++heard; });
  in().QueueTouchDown(1, {1.f, 1.f});
  Step();
  EXPECT_EQ(heard, 1);
  // The step lets the destruction take effect before the finger lifts, and that FingerUp must not
  // be heard.
  engine::Destroy(go);
  Step();
  in().QueueTouchUp(1, {1.f, 1.f});
  Step();
  EXPECT_EQ(heard, 1);
  // Remove does nothing for an id that is already gone.
  Recognizer::Get().Remove(id);
  EXPECT_EQ(Recognizer::Get().listeners(), 1u);  // the fixture's own
}

}  // namespace
}  // namespace gestures
