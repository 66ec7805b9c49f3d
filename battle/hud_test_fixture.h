#pragma once
// HUD tests: a battle scene with the battle scenes' own HUD widget tree (under a ui::Root, so that
// ui::harness can touch it), camera rig and controller. The controller is built as online (cheap:
// pools only) unless the test asks otherwise; a test switches the mode flags before GameStart.
#include <gtest/gtest.h>

#include <string>

#include "assets/scenes/battle_scenes.h"
#include "battle/battle_test_fixture.h"
#include "battle/drag_and_press.h"
#include "battle/hp.h"
#include "battle/ngui_xuetiao_item.h"
#include "battle/playing_button.h"
#include "content/scene_manager.h"
#include "core/ngui_click.h"
#include "core/num_scroll.h"
#include "core/sprite_scroll.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "ui/anchor.h"
#include "ui/harness.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/test_util.h"
#include "ui/tweens.h"

namespace battle::testing {

struct HudScene {
  bool ai = false;
  bool freshman = false;
};

inline engine::Ref<engine::GameObject> HudControl(engine::GameObject& parent, const std::string& name, int col, int row,
                                                  bool marker, bool click, float height = 80.f) {
  return assets::BuildControl(parent, name, 80.f + 150.f * static_cast<float>(col),
                              60.f + 110.f * static_cast<float>(row), 100.f, height, marker, click);
}

// The battle scenes' own HUD, rig and controller, with the mode flags the test chooses.
inline void RegisterHudScene(const std::string& scene, HudScene mode) {
  engine::Engine::RegisterScene("Loading", [] {});
  engine::Engine::RegisterScene(scene, [mode] {
    auto ui = assets::BuildBattleHud();
    auto ca = assets::BuildCameraRig();
    auto game = assets::BuildGameController(mode.ai, mode.freshman, ui, ca);
    engine::Transform* hud = ui->transform().Find("hud");
    for (std::size_t i = 0; i < game->tu.size(); ++i)
      game->tu[i] = engine::GameObject::Create("tu" + std::to_string(i), hud);
  });
}

}  // namespace battle::testing
