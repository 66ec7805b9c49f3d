/*
 * Checks how queued events become per-frame input state. Each case queues on the engine's
 * InputState, calls Step and reads the outcome through the static Input calls, so the forwarding
 * is covered too. State carries over from one Step to the next within a case, so the order of the
 * steps matters.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::TouchPhase;

class InputTest : public naval::testing::EngineFixture {
 protected:
  engine::InputState& in() { return engine().input(); }
};

TEST_F(InputTest, KeysAreDownForOneFrameHeldUntilUp) {
  in().QueueKeyDown(KeyCode::W);
  Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  // With nothing queued, the frame drops the down mark but keeps the key held.
  Step();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetKey(KeyCode::W));
  in().QueueKeyUp(KeyCode::W);
  in().QueueKeyUp(KeyCode::S);  // never pressed: no up
  Step();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::S));
}

TEST_F(InputTest, TouchesGoThroughTheirPhasesPerFinger) {
  in().QueueTouchDown(3, {10.f, 10.f});
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  in().QueueTouchMove(3, {15.f, 12.f});
  // New touches are appended, so finger 4 gets index 1; it moves to index 0 once finger 3 is
  // erased.
  in().QueueTouchDown(4, {100.f, 100.f});
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 5.f);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaPosition.x, 0.f);
  in().QueueTouchUp(3, {15.f, 12.f});
  Step();
  // The ended touch stays listed for this one frame.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
  EXPECT_THROW(Input::GetTouch(5), std::out_of_range);
}

TEST_F(InputTest, MouseButtons) {
  in().QueueMouseDown(0, {5.f, 6.f});
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().y, 6.f);
  in().QueueMouseUp(0, {7.f, 6.f});
  Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  // Button 7 is out of range and reads false, unlike the touch index above, which throws.
  EXPECT_FALSE(Input::GetMouseButton(7));
}

}  // namespace
