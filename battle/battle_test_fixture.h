#pragma once
// Battle tests: a fresh engine with the battle templates registered, a seeded random stream, and
// a battle scene whose controller, HUD and camera rig the test chooses the mode of.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "assets/templates/audio_templates.h"
#include "assets/templates/battle_templates.h"
#include "battle/battle_sound.h"
#include "battle/camera_controller.h"
#include "battle/changjing.h"
#include "battle/game_controller.h"
#include "battle/pao.h"
#include "battle/paota.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/my_environment.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "tests/support/engine_fixture.h"

namespace battle::testing {

// The scene every battle test loads: a HUD, a camera rig and the battle controller, built in that
// order so the controller's set-up finds the other two.
inline void RegisterBattleScene(const std::string& name, bool ai, bool freshman) {
  engine::Engine::RegisterScene(name, [ai, freshman] {
    auto hud = engine::GameObject::Create("UI Root");
    auto ui = hud->AddComponent<PlayingButton>();
    ui->border_alarm = engine::GameObject::Create("border_alarm", &hud->transform())->AddComponent<TimeToClose>();
    ui->gongji = engine::GameObject::Create("gongji", &hud->transform())->AddComponent<Buff>();
    ui->sudu = engine::GameObject::Create("sudu", &hud->transform())->AddComponent<Buff>();
    ui->yulei = engine::GameObject::Create("yulei", &hud->transform())->AddComponent<Condition>();
    ui->yulei_button = engine::GameObject::Create("yulei_button", &hud->transform());
    ui->matching = engine::GameObject::Create("matching", &hud->transform());
    auto rig = engine::GameObject::Create("CameraRig");
    auto ca = rig->AddComponent<CameraController>();
    auto root = engine::GameObject::Create("GameController");
    auto game = root->AddComponent<GameController>();
    game->ai = ai;
    game->freshman = freshman;
    game->ui = ui;
    game->ca = ca;
  });
}

// An empty device battle on a map: the set-up of an online battle (pools, no mission), then the
// device rules switched on, the clock set and the HUD started. `load` requests a scene and runs
// the frame that loads it.
template <class LoadFn>
GameController& LoadSandbox(LoadFn&& load, int map) {
  RegisterBattleScene("battle_test_online", false, false);
  load("battle_test_online");
  GameController& g = *GameController::instance;
  g.ai = true;
  g.time = 600.f;
  auto m = engine::Instantiate(*engine::Resources::Load("Changjing/" + std::to_string(map)));
  g.changjing = m->GetComponent<Changjing>();
  g.ui->start = true;
  return g;
}

// Makes a unit by ShipAlone key at a pose and registers it: kind 0 the player's ship (driven by
// the HUD), 1 an ally and 2 an enemy (both AI-steered).
inline ShipController& MakeShip(const std::string& key, const engine::Vector3& at, float heading, int kind) {
  GameController& g = *GameController::instance;
  engine::Ref<engine::GameObject> obj = g.setShip(key);
  EXPECT_TRUE(obj) << key;
  obj->transform().position(at);
  obj->transform().eulerAngles(engine::Vector3(0.f, heading, 0.f));
  ShipController& sc = *obj->GetComponent<ShipController>();
  if (kind == 0) {
    g.ship = sc;
    sc.isPlayer = true;
    sc.ai = false;
    if (g.ca) g.ca->ship = engine::Ref<engine::Transform>(&obj->transform());
  } else {
    sc.ai = true;
  }
  sc.Init(kind);
  return sc;
}

class BattleTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    assets::RegisterBattleTemplates();
    assets::RegisterAudioTemplates();
    engine::Random::Seed(Seed());
    Sound::Clear();
  }

  virtual std::uint32_t Seed() const { return 7; }

  Korvel::Constant::MyEnvironment& env() { return Korvel::Constant::MyEnvironment::GetInstance(); }
  GameController& game() { return *GameController::instance; }
  PlayingButton& hud() { return *game().ui; }

  // Loads a battle scene with these mode flags; its set-up has run when this returns.
  GameController& LoadBattle(bool ai, bool freshman = false) {
    const std::string name = std::string("battle_test_") + (ai ? "ai" : "online") + (freshman ? "_freshman" : "");
    RegisterBattleScene(name, ai, freshman);
    LoadScene(name);
    return game();
  }

  GameController& Sandbox(int map = 3) {
    return LoadSandbox([this](const std::string& name) { LoadScene(name); }, map);
  }
  ShipController& MakeShip(const std::string& key, const engine::Vector3& at, float heading, int kind) {
    return testing::MakeShip(key, at, heading, kind);
  }
};

}  // namespace battle::testing
