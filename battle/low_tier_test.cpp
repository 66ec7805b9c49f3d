// The low-tier battle: the simplified ship step, guns without events, and the end on a sinking.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_test_fixture.h"
#include "battle/changjing.h"
#include "content/scene_manager.h"
#include "engine/render_lighting.h"

namespace {

using battle::testing::BattleTest;
using engine::Vector3;

constexpr float kDt = 1.f / 60.f;

class LowTierTest : public BattleTest {
 protected:
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.device_model = "HUAWEI MediaPad 10 FHD";  // on the low-device list
    return s;
  }
  void SetUp() override {
    BattleTest::SetUp();
    engine::Engine::RegisterScene("Loading", [] {});
    LoadBattle(true);
    ASSERT_TRUE(game().low);
  }
  // The low-tier scene brings its ships with their targets set.
  ShipController& Ship(const std::string& key, const Vector3& at, float heading) {
    auto obj = game().setShip(key);
    obj->transform().position(at);
    obj->transform().eulerAngles(Vector3(0.f, heading, 0.f));
    return *obj->GetComponent<ShipController>();
  }
};

TEST_F(LowTierTest, TheComputerClosesInAndSlowsInRange) {
  ShipController& me = Ship("mine_ship_01", Vector3(0, 0, 0), 0.f);
  ShipController& foe = Ship("alone_ship_01", Vector3(0, 0, 200), 90.f);
  foe.ai = true;
  foe.target = engine::Ref<engine::Transform>(&me.transform());
  Step(kDt);
  StepSeconds(3.f);
  EXPECT_GT(foe.speed, 0.f);
  EXPECT_GT(foe.zhuanwan, 0.f);  // heading east with the target to the south: a right turn
  EXPECT_EQ(foe.velocity.y, 0.f);
  foe.transform().position(Vector3(0, 0, 10));
  Step(kDt);
  EXPECT_FLOAT_EQ(foe.speed, 0.5f * foe.max_speed);  // within its fighting range
}

TEST_F(LowTierTest, ThePlayerDrivesByGearWithoutABorder) {
  ShipController& me = Ship("mine_ship_01", Vector3(0, 0, 0), 0.f);
  Step(kDt);
  me.move.y = 1.f;
  Step(kDt);
  EXPECT_EQ(me.dang, 2);
  EXPECT_EQ(me.move.y, 0.f);
  me.transform().position(Vector3(5000.f, 0.f, 0.f));  // no map border on the low tier
  Step(kDt, 30);
  EXPECT_GT(me.transform().position().x, 4999.f);
}

TEST_F(LowTierTest, ASinkingGoesBackToTheMenu) {
  ShipController& me = Ship("mine_ship_01", Vector3(0, 0, 0), 0.f);
  Step(kDt);
  me.hp = 0.f;
  Step(kDt);
  auto params = Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading");
  ASSERT_TRUE(params.Is<engine::ValueMap>());
  EXPECT_EQ(params.As<engine::ValueMap>().At("Scene").As<std::string>(), "low_main");
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
}

TEST_F(LowTierTest, AComputerShipSunkBuildsNoMissionResult) {
  Ship("mine_ship_01", Vector3(0, 0, 0), 0.f);
  ShipController& foe = Ship("alone_ship_01", Vector3(0, 0, 60), 180.f);
  foe.ai = true;
  foe.team = 1;
  Step(kDt);
  foe.dam(foe.hp + 1.f);
  EXPECT_FALSE(game().Finished());  // no tasks to judge on this tier
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 0u);
  Step(kDt);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");  // the sunk ship's own step
}

TEST_F(LowTierTest, GunsFireFromTheSmallPoolWithoutEffects) {
  ShipController& me = Ship("mine_ship_01", Vector3(0, 0, 0), 0.f);
  auto& rig = *game().ca;
  Step(kDt);
  rig.mubiao = rig.dajidian = Vector3(60, 0.5f, 0);
  auto& battery = *me.paokong;
  for (int i = 0; i < 300 && battery.paotas.front()->f != 0.f; ++i) Step(kDt);
  for (auto& t : battery.paotas) t->time = 0.f;
  battery.fire_down = true;
  Step(kDt);
  EXPECT_EQ(game().paodans.size(),
            static_cast<std::size_t>(GameController::kLowShellPool) - battery.paotas.front()->paokou.size());
  EXPECT_FALSE(battery.paotas.front()->penhuo);  // no muzzle flash on the low tier
}

TEST_F(LowTierTest, MapsLeaveTheLightingAlone) {
  const engine::Color fog = engine::RenderSettings::fogColor();
  auto map = engine::Instantiate(*engine::Resources::Load("Changjing/1"));
  EXPECT_FALSE(map->GetComponent<Changjing>()->enabled());
  EXPECT_EQ(engine::RenderSettings::fogColor(), fog);
  EXPECT_TRUE(engine::LightmapSettings::lightmaps().empty());
}

}  // namespace
