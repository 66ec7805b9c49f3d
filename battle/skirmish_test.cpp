// A small headless skirmish: the player's ship under AI steering against one enemy on a map, in
// simulated time, until one of them sinks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/battle_test_fixture.h"
#include "battle/ship_animation.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Vector3;

struct Outcome {
  float time = 0.f;
  bool player_sunk = false;
  bool enemy_sunk = false;
  float player_hp = 0.f, enemy_hp = 0.f;
  Vector3 player_at{0.f}, enemy_at{0.f};
  int shells_out = 0;
  int kills = 0;
  float player_max_hp = 0.f;
  bool operator==(const Outcome&) const = default;
};

Outcome Fight(std::uint32_t seed) {
  naval::testing::EngineHarness harness;
  assets::RegisterBattleTemplates();
  engine::Random::Seed(seed);
  GameController& g = battle::testing::LoadSandbox([&](const std::string& n) { harness.LoadScene(n); }, 1);
  ShipController& me = battle::testing::MakeShip("alone_ship_03", Vector3(0, 0, -70), 0.f, 0);
  me.ai = true;  // the player's ship steers and fires by itself
  ShipController& foe = battle::testing::MakeShip("alone_ship_02", Vector3(10, 0, -10), 200.f, 2);
  g.FindTargets();
  harness.Step(1.f / 30.f);

  Outcome out;
  const float dt = 1.f / 30.f;
  for (int frame = 0; frame < 30 * 400; ++frame) {
    harness.Step(dt);
    if (me.hp <= 0.f || foe.hp <= 0.f) {
      out.time = static_cast<float>(frame + 1) * dt;
      break;
    }
  }
  out.player_sunk = me.hp <= 0.f;
  out.enemy_sunk = foe.hp <= 0.f;
  out.player_hp = me.hp;
  out.enemy_hp = foe.hp;
  out.player_at = me.transform().position();
  out.enemy_at = foe.transform().position();
  out.shells_out = GameController::kShellPool - static_cast<int>(g.paodans.size());
  out.kills = g.s1;
  out.player_max_hp = me.max_hp;
  // The sunk ship goes down and its object goes 5 s later.
  ShipController& sunk = out.enemy_sunk ? foe : me;
  EXPECT_TRUE(sunk.GetComponent<ShipAnimation>()->dead);
  engine::Ref<engine::GameObject> wreck(sunk.gameObject());
  harness.StepSeconds(5.5f, 30.f);
  EXPECT_FALSE(wreck);
  return out;
}

TEST(SkirmishTest, EndsWithASinkingTheSameWayForTheSameSeed) {
  const Outcome a = Fight(2024);
  EXPECT_TRUE(a.player_sunk || a.enemy_sunk) << "no sinking in 400 s";
  EXPECT_GT(a.time, 10.f);  // several salvoes each way, not one lucky shot
  EXPECT_NE(a.player_sunk, a.enemy_sunk);
  if (a.enemy_sunk) {
    EXPECT_EQ(a.kills, 1);
    EXPECT_LT(a.player_hp, a.player_max_hp);  // it fought back
  }
  const float bound = 150.f;  // map 1 holds them inside its border
  for (const Vector3& p : {a.player_at, a.enemy_at}) {
    EXPECT_LE(std::fabs(p.x), bound);
    EXPECT_LE(std::fabs(p.z), bound);
    EXPECT_EQ(p.y, 0.f);
  }
  const Outcome b = Fight(2024);
  EXPECT_EQ(a, b);
}

}  // namespace
