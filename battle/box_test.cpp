/*
 * Runs crate pick-ups in a sandbox battle on map 3 with the device rules on. Ships are placed
 * right on top of crates, a few frames are stepped so that the trigger fires, and a listener
 * counts the "onBoxEat" events.
 */
#include "battle/box.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/battle_test_fixture.h"
#include "net/event.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

class BoxTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    Sandbox(3);
    net::Event::registerOut("onBoxEat", net::Owner{this, "BoxTest"}, "onBoxEat", [this](int type, int id) {
      eaten_type = type;
      eaten_by = id;
      ++eaten;
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture is.
    net::Event::deregisterOut(this);
    BattleTest::TearDown();
  }
  Ref<GameObject> Crate(int type, const Vector3& at) {
    auto c = game().setBox(std::to_string(type));
    c->transform().position(at);
    return c;
  }
  int eaten = 0, eaten_type = 0, eaten_by = -1;
};

TEST_F(BoxTest, ThePlayerPicksUpACrateAndGetsItsBonus) {
  ShipController& me = MakeShip("mine_ship_01", Vector3(0, 0, -40), 0.f, 0);
  auto crate = Crate(3, Vector3(0, 0, -40));
  EXPECT_EQ(crate->GetComponent<box>()->type, 3);
  const float top = me.max_speed;
  Step(1.f / 60.f, 3);
  // Fired events reach the listener only when the queue is processed, so the counts are read after
  // this call.
  net::Event::ProcessOutEvents();
  EXPECT_FALSE(crate);
  EXPECT_EQ(eaten, 1);
  EXPECT_EQ(eaten_type, 3);
  EXPECT_EQ(eaten_by, 0);
  EXPECT_FLOAT_EQ(me.max_speed, top + 0.3f);
  EXPECT_TRUE(game().daojus.empty());
}

TEST_F(BoxTest, AComputerShipLeavesItAndNothingHappensBeforeTheStart) {
  MakeShip("alone_ship_01", Vector3(0, 0, 0), 0.f, 2);
  auto crate = Crate(1, Vector3(0, 0, 0));
  Step(1.f / 60.f, 3);
  EXPECT_TRUE(crate);
  hud().start = false;
  // Thirty units away from the first pair, so the player's ship touches only the second crate.
  MakeShip("mine_ship_01", Vector3(30, 0, 0), 0.f, 0);
  auto second = Crate(2, Vector3(30, 0, 0));
  Step(1.f / 60.f, 3);
  EXPECT_TRUE(second);
  // Processed before the check, so that an event still waiting in the queue would be counted.
  net::Event::ProcessOutEvents();
  EXPECT_EQ(eaten, 0);
}

}  // namespace
