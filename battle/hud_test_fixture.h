#pragma once
// HUD tests: a battle scene whose HUD has a small widget tree with the battle scenes' widget
// names, under a ui::Root so that ui::harness can touch it. The controller is built as online
// (cheap: pools only); a test switches the mode flags before GameStart.
#include <gtest/gtest.h>

#include <string>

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
  auto go = ui::testing::MakeButton(parent, name, {80.f + 150.f * static_cast<float>(col), 60.f + 110.f * static_cast<float>(row)},
                                    {100.f, height}, 0, false);
  if (marker) go->AddComponent<DragAndPress>();
  if (click) go->AddComponent<NGUIClick>();
  return go;
}

inline engine::Ref<engine::GameObject> HudPanel(engine::GameObject& parent, const std::string& name) {
  auto go = engine::GameObject::Create(name, &parent.transform());
  engine::GameObject::Create(name + "_page", &go->transform());
  return go;
}

template <class W>
engine::Ref<W> HudWidget(engine::GameObject& parent, const std::string& name) {
  return engine::GameObject::Create(name, &parent.transform())->AddComponent<W>();
}

inline void RegisterHudScene(const std::string& scene, HudScene mode) {
  engine::Engine::RegisterScene("Loading", [] {});
  engine::Engine::RegisterScene(scene, [mode] {
    auto root = ui::testing::MakeRoot("UI Root");
    engine::GameObject& r = *root;
    // Touch controls (marked) and click widgets, laid out on a grid so none covers another.
    HudControl(r, "shoot_fire_button", 0, 0, true, true);
    HudControl(r, "shoot_yulei_button", 1, 0, true, true);
    HudControl(r, "shoot_left_button", 2, 0, true, true);
    HudControl(r, "shoot_right_button", 3, 0, true, true);
    HudControl(r, "dang_up_down", 4, 0, true, false, 100.f);
    HudControl(r, "scroll_area", 5, 0, true, false);
    int col = 0;
    for (const char* name : {"quit", "help", "quit_yes", "shoot_setting_icon", "back", "shoot_info_button",
                             "shoot_aim_button", "shoot_up_button"})
      HudControl(r, name, col++, 1, false, true);
    col = 0;
    for (const char* name : {"shoot_down_button", "skip", "rate_button", "unknown_button", "result_back"})
      HudControl(r, name, col++, 2, false, true);

    auto hud_go = engine::GameObject::Create("hud", &r.transform());
    auto minimap = engine::GameObject::Create("minimap", &hud_go->transform());
    auto shoot_ship = engine::GameObject::Create("shoot_ship", &minimap->transform());
    shoot_ship->AddComponent<ui::Sprite>()->spriteName("tubiao_template");
    shoot_ship->AddComponent<ui::Anchor>();
    shoot_ship->AddComponent<ui::Stretch>();
    auto box_icon = engine::GameObject::Create("box_icon", &hud_go->transform());
    box_icon->AddComponent<ui::Sprite>()->spriteName("xiaotu_template");
    box_icon->AddComponent<ui::Anchor>();
    auto numbers = engine::GameObject::Create("numbers", &hud_go->transform());
    auto hp_text = engine::GameObject::Create("hp_text", &numbers->transform());
    hp_text->AddComponent<ui::Label>();
    hp_text->AddComponent<ui::Anchor>();
    hp_text->AddComponent<hp>();
    auto bars = engine::GameObject::Create("bars", &hud_go->transform());
    for (const char* name : {"xuetiao_item", "danji_xuetiao"}) {
      auto bar = engine::GameObject::Create(name, &bars->transform());
      bar->AddComponent<ui::Widget>();
      engine::GameObject::Create("name", &bar->transform())->AddComponent<ui::Label>();
      engine::GameObject::Create("xuetiao", &bar->transform())->AddComponent<ui::Sprite>();
      bar->AddComponent<NGUIXuetiaoItem>();
    }

    auto ui = r.AddComponent<PlayingButton>();
    ui->shoot_ship = shoot_ship;
    ui->box_icon = box_icon;
    ui->hp_text = hp_text;
    ui->xuetiao_item = engine::Ref<engine::GameObject>(&bars->transform().Find("xuetiao_item")->gameObject());
    ui->danji_xuetiao = engine::Ref<engine::GameObject>(&bars->transform().Find("danji_xuetiao")->gameObject());
    ui->hp = HudWidget<ui::Label>(*hud_go, "hp");
    ui->speed = HudWidget<ui::Label>(*hud_go, "speed");
    ui->time = HudWidget<ui::Label>(*hud_go, "time");
    ui->tem1 = HudWidget<ui::Label>(*hud_go, "tem1");
    ui->tem2 = HudWidget<ui::Label>(*hud_go, "tem2");
    ui->killed_by_txt = HudWidget<ui::Label>(*hud_go, "killed_by_txt");
    ui->kills_txt = HudWidget<ui::Label>(*hud_go, "kills_txt")->gameObject().AddComponent<NumScroll>();
    ui->damage_txt = HudWidget<ui::Label>(*hud_go, "damage_txt")->gameObject().AddComponent<NumScroll>();
    ui->zhunxing = HudWidget<ui::Sprite>(*hud_go, "zhunxing");
    ui->xuetiao = HudWidget<ui::Sprite>(*hud_go, "xuetiao");
    ui->xuetiao->gameObject().AddComponent<SpriteScroll>();
    ui->been_attacked = ui->xuetiao->gameObject().AddComponent<ui::TweenAlpha>();
    ui->gear = HudWidget<ui::Anchor>(*hud_go, "gear");
    ui->gear->gameObject().AddComponent<ui::Sprite>();
    ui->gears = {0.1f, 0.2f, 0.3f, 0.4f};
    ui->cam = HudWidget<ui::Anchor>(*hud_go, "cam");
    ui->destroy_icon = HudWidget<ui::Sprite>(*hud_go, "destroy_icon")->gameObject().AddComponent<DestroyIcon>();
    for (int i = 0; i < 3; ++i) {
      auto gauge = engine::GameObject::Create("condition" + std::to_string(i), &hud_go->transform());
      engine::GameObject::Create("fill", &gauge->transform())->AddComponent<ui::Sprite>();
      ui->conditions.push_back(gauge->AddComponent<Condition>());
    }
    auto yulei = engine::GameObject::Create("yulei", &hud_go->transform());
    engine::GameObject::Create("fill", &yulei->transform())->AddComponent<ui::Sprite>();
    ui->yulei = yulei->AddComponent<Condition>();
    ui->yulei_button = engine::Ref<engine::GameObject>(&r.transform().Find("shoot_yulei_button")->gameObject());
    ui->info_button = engine::Ref<engine::GameObject>(&r.transform().Find("shoot_info_button")->gameObject());
    ui->border_alarm = HudWidget<ui::Sprite>(*hud_go, "border_alarm")->gameObject().AddComponent<TimeToClose>();
    ui->gongji = HudWidget<ui::Sprite>(*hud_go, "gongji")->gameObject().AddComponent<Buff>();
    ui->sudu = HudWidget<ui::Sprite>(*hud_go, "sudu")->gameObject().AddComponent<Buff>();
    ui->aim_panel = HudPanel(*hud_go, "aim_panel");
    ui->playerInfo = HudPanel(*hud_go, "playerInfo");
    ui->alone_target = HudPanel(*hud_go, "alone_target");
    ui->matching = HudPanel(*hud_go, "matching");
    ui->setting_panel = HudPanel(*hud_go, "setting_panel");
    ui->quit_panel = HudPanel(*hud_go, "quit_panel");
    ui->rate_panel = HudPanel(*hud_go, "rate_panel");
    ui->help_panel = HudPanel(*hud_go, "help_panel");
    ui->info_help = HudPanel(*hud_go, "info_help");
    ui->yulei_help = HudPanel(*hud_go, "yulei_help");
    ui->top = HudPanel(*hud_go, "top");
    ui->die = HudPanel(*hud_go, "die");
    ui->info_panel = HudPanel(*hud_go, "info_panel");
    ui->mission_info = HudPanel(*hud_go, "mission_info");
    ui->Mission_complete = HudPanel(*hud_go, "Mission_complete");
    ui->Mission_failed = HudPanel(*hud_go, "Mission_failed");
    ui->all = HudPanel(*hud_go, "all");
    for (auto* hidden : {&ui->info_help, &ui->yulei_help, &ui->aim_panel}) (*hidden)->SetActive(false);
    ui->panel.push_back(HudWidget<ui::Panel>(*hud_go, "hud_panel"));
    for (int i = 0; i < 6; ++i) ui->players.push_back(engine::GameObject::Create("player" + std::to_string(i), &hud_go->transform()));

    auto rig = engine::GameObject::Create("CameraRig");
    auto ca = rig->AddComponent<CameraController>();
    auto lens = engine::GameObject::Create("cm", &rig->transform());
    ca->c = lens->AddComponent<engine::Camera>();
    ca->cm = engine::Ref<engine::Transform>(&lens->transform());
    ui->ca = ca;
    auto game_go = engine::GameObject::Create("GameController");
    auto game = game_go->AddComponent<GameController>();
    game->ai = mode.ai;
    game->freshman = mode.freshman;
    game->ui = ui;
    game->ca = ca;
    for (int i = 0; i < 7; ++i) {
      game->tu[static_cast<std::size_t>(i)] = engine::GameObject::Create("tu" + std::to_string(i), &hud_go->transform());
    }
  });
}

}  // namespace battle::testing
