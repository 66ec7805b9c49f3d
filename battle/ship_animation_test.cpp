/*
 * The rocking prop is checked against angles worked out by hand, its default curve on its own, and
 * then the battle statistics that Task gathers. Only the first needs the engine fixture, since it
 * depends on Start and on frame time.
 */
#include "battle/ship_animation.h"

#include <gtest/gtest.h>

#include "battle/task.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;

class ShipShakeTest : public naval::testing::EngineFixture {};

// Euler angles may be read back as 0 to 360, so 355 is turned into -5 to compare with the signed
// limits.
float Pitch(const engine::Transform& t) {
  float x = t.eulerAngles().x;
  return x > 180.f ? x - 360.f : x;
}

TEST_F(ShipShakeTest, RocksBetweenItsAnglesStartingPartWay) {
  auto prop = GameObject::Create("buoy");
  auto shake = prop->AddComponent<ShipShake>();
  shake->from = 5.f;
  shake->to = -5.f;
  shake->duration = 2.f;
  Step(0.f);  // Start: 60 % into the first swing
  EXPECT_FLOAT_EQ(shake->time, 1.2f);
  Step(0.1f);
  // The clock is at 1.3 s of 2 s, a share of 0.65, so the angle is 5 - 6.5 = -1.5 degrees.
  EXPECT_NEAR(Pitch(prop->transform()), 5.f - 10.f * 0.65f, 1e-3f);
  Step(0.1f, 7);  // 0.8 s in: the end of the swing
  EXPECT_NEAR(Pitch(prop->transform()), -5.f, 1e-3f);
  EXPECT_EQ(shake->from, -5.f);
  // One second of the 2 s swing from -5 to 5 has passed, which is the level position.
  Step(0.1f, 10);  // half way back
  EXPECT_NEAR(Pitch(prop->transform()), 0.f, 1e-3f);
  EXPECT_NEAR(prop->transform().eulerAngles().y, 0.f, 1e-3f);
}

TEST(ShipShakeCurve, DefaultCurveIsLinear) {
  ShipShake s;
  for (float t : {0.f, 0.25f, 0.5f, 0.9f, 1.f}) EXPECT_NEAR(s.Evaluate(t), t, 1e-6f);
  EXPECT_EQ(s.Evaluate(-1.f), 0.f);
  EXPECT_EQ(s.Evaluate(2.f), 1.f);
}

TEST(TaskTest, StatisticsMapInItsOrder) {
  Task task;
  task.Killca();
  task.Killdd();
  task.KillTureets();
  task.KillTureets();
  task.setHpLeft(0.5f);
  // Taken before Win() and compared afterwards: the earlier result must still say false, so
  // getInfo has to return a snapshot.
  const engine::Value a = task.getInfo();
  task.Win();
  const engine::Value b = task.getInfo();
  const auto& m = a.As<engine::ValueMap>();
  const char* keys[] = {"og_hp_left", "og_win",  "kill_all", "kill_turrets",
                        "kill_bb",    "kill_dd", "kill_ca",  "time_remaining"};
  // The loop compares by position, so it checks the order of the entries as well as their names.
  int i = 0;
  for (const auto& [k, v] : m) EXPECT_EQ(k, keys[i++]);
  EXPECT_EQ(m.At("kill_turrets").As<float>(), 2.f);
  EXPECT_EQ(m.At("og_hp_left").As<float>(), 0.5f);
  EXPECT_FALSE(m.At("og_win").As<bool>());  // read at the moment of the call
  EXPECT_TRUE(b.As<engine::ValueMap>().At("og_win").As<bool>());
  EXPECT_EQ(m.At("time_remaining").As<float>(), 0.f);  // no battle controller
}

}  // namespace
