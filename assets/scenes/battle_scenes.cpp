#include "assets/scenes/battle_scenes.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "assets/scenes/hud_menu_parts.h"
#include "assets/templates/audio_templates.h"
#include "assets/templates/battle_templates.h"
#include "assets/templates/ship_templates.h"
#include "battle/cam_freshman.h"
#include "battle/camera_shake.h"
#include "battle/camera_controller.h"
#include "battle/drag_and_press.h"
#include "battle/game_controller.h"
#include "battle/hp.h"
#include "battle/hud_widgets.h"
#include "battle/ngui_playing_low.h"
#include "battle/ngui_xuetiao_item.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/android_receiver.h"
#include "content/my_environment.h"
#include "core/audio_manager.h"
#include "core/ngui_click.h"
#include "core/num_scroll.h"
#include "core/sprite_scroll.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "ui/anchor.h"
#include "ui/event_system.h"
#include "ui/label.h"
#include "ui/panel.h"
#include "ui/sprite.h"
#include "ui/tweens.h"

namespace assets {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

namespace {

// Controls sit on a grid of 150 x 110 pixels so that none covers another.
Ref<GameObject> GridControl(GameObject& parent, const std::string& name, int col, int row, bool marker, bool click,
                            float height = 80.f) {
  return BuildControl(parent, name, 80.f + 150.f * static_cast<float>(col), 60.f + 110.f * static_cast<float>(row),
                      100.f, height, marker, click);
}

Ref<GameObject> Panel(GameObject& parent, const std::string& name) {
  auto go = GameObject::Create(name, &parent.transform());
  GameObject::Create(name + "_page", &go->transform());
  return go;
}

template <class W>
Ref<W> Widget(GameObject& parent, const std::string& name) {
  return GameObject::Create(name, &parent.transform())->AddComponent<W>();
}

Ref<GameObject> Child(GameObject& root, const std::string& name) {
  engine::Transform* t = root.transform().Find(name);
  return t ? Ref<GameObject>(&t->gameObject()) : Ref<GameObject>();
}

// A mission: the HUD, the rig, then the controller, whose set-up makes the map, the ships and the
// waves of the mission chosen in the player state.
void BuildMission() {
  RegisterBattleTemplates();
  BuildServices();
  auto ui = BuildBattleHud();
  auto ca = BuildCameraRig();
  BuildGameController(true, false, ui, ca);
}

// The low-tier battle: the player's ship against one computer ship on open sea, a small HUD.
void BuildLowBattle() {
  RegisterBattleTemplates();
  BuildServices();
  auto ca = BuildCameraRig();
  auto game = BuildGameController(true, false, {}, ca);
  // The ships come with the stats of the player's selected ship and of a computer unit; the
  // controller's own creation step runs after the scene is built, so it is given the player
  // state here.
  game->environment = &Korvel::Constant::MyEnvironment::GetInstance();
  auto make = [&game](const std::string& key, const Vector3& at, float heading) {
    Ref<GameObject> g = game->setShip(key);
    if (!g) return Ref<ShipController>();
    g->transform().position(at);
    g->transform().eulerAngles(Vector3(0.f, heading, 0.f));
    return g->GetComponent<ShipController>();
  };
  Ref<ShipController> me = make("", Vector3(0.f, 0.f, -60.f), 0.f);
  Ref<ShipController> foe = make("alone_ship_01", Vector3(0.f, 0.f, 60.f), 180.f);
  if (!me || !foe) return;
  me->isPlayer = true;
  me->ai = false;
  foe->ai = true;
  // Nobody registers the ships on this tier: their sides are set here, so shells tell them apart.
  me->team = 0;
  foe->team = 1;
  foe->friend_ = false;
  foe->target = Ref<engine::Transform>(&me->transform());
  game->ship = me;
  ca->ship = Ref<engine::Transform>(&me->transform());

  auto root = GameObject::Create("UI Root");
  root->AddComponent<ui::Root>();
  int col = 0;
  for (const char* name : {"low_fire", "low_left", "low_right", "low_scroll"}) GridControl(*root, name, col++, 0, true, false);
  GridControl(*root, "low_up_down", col, 0, true, false, 100.f);
  auto low = root->AddComponent<NGUIPlayingLow>();
  low->ship = me;
  low->ship_2 = foe;
  low->ca = ca;
  low->xuetiao = Widget<ui::Sprite>(*root, "xuetiao");
  low->xuetiao_2 = Widget<ui::Sprite>(*root, "xuetiao_2");
  low->gear = Widget<ui::Anchor>(*root, "gear");
  low->gear->gameObject().AddComponent<ui::Sprite>();
  low->gears = {0.f, 0.1f, 0.2f, 0.3f};
}

// The tutorial: its ship, the practice target, two way points, the HUD's controls revealed step by
// step, the hints, the guidance line and the opening camera flight.
void BuildTutorial() {
  RegisterBattleTemplates();
  BuildServices();
  auto ui = BuildBattleHud();
  auto ca = BuildCameraRig();
  Ref<GameObject> ship_tpl = engine::Resources::Load("Ship/Ship_7");
  Ref<GameObject> target_tpl = engine::Resources::Load("Ship/Ship_2");
  if (!ship_tpl || !target_tpl) return;
  auto ship = engine::Instantiate(*ship_tpl);
  ship->name("player_ship");
  auto target = engine::Instantiate(*target_tpl);
  target->name("practice_target");
  auto game = BuildGameController(true, true, ui, ca);
  game->time = 600.f;  // the tutorial never counts the clock, and nothing moves at zero
  game->ship = ship->GetComponent<ShipController>();
  game->ship->isPlayer = true;
  game->ship->ai = false;
  game->ship->max_hp = game->ship->hp = 1000.f;
  // The scene's ship carries no record, so its guns get their values here: three hits sink the
  // practice target, and a shell needs a flight time to be aimed at all.
  game->ship->min_dam = 170.f;
  game->ship->max_dam = 200.f;
  game->ship->reload_time = 3.f;
  game->ship->paodan_time = 2.f;
  game->ship->offset = 0.16f;
  game->ship->max_attack_distance = 100.f;
  ca->ship = Ref<engine::Transform>(&ship->transform());

  // Step 2 drives straight ahead to p1; step 3 holds the right rudder, which turns the ship at a
  // fixed 4 degrees a second at full speed, so p2 lies an eighth of that circle on.
  const Vector3 p1(0.f, 0.f, 60.f);
  const float radius = game->ship->max_speed / (4.f * engine::Mathf::Deg2Rad);
  const float arc = 45.f * engine::Mathf::Deg2Rad;
  const Vector3 p2 = p1 + Vector3(radius * (1.f - std::cos(arc)), 0.f, radius * std::sin(arc));
  const Vector3 ahead(std::sin(arc), 0.f, std::cos(arc));
  game->p1 = GameObject::Create("p1");
  game->p1->transform().position(p1);
  game->p2 = GameObject::Create("p2");
  game->p2->transform().position(p2);
  game->p1->SetActive(false);
  game->p2->SetActive(false);

  // The practice target waits beyond the second way point, across the ship's course.
  target->transform().position(p2 + ahead * 70.f);
  target->transform().eulerAngles(Vector3(0.f, 90.f + 45.f, 0.f));
  game->sp1 = target->GetComponent<ShipController>();
  game->sp1->max_hp = game->sp1->hp = 500.f;
  game->sp1->ai = true;  // computer-steered: the aim ray takes only such ships
  target->SetActive(false);

  GameObject& hud_root = ui->gameObject();
  auto hud = Child(hud_root, "hud");
  game->laaa = Widget<ui::Widget>(*hud, "laaa");
  game->txt = Widget<ui::Label>(*hud, "txt");
  // The revealed groups hold the HUD's own controls, so a hidden group refuses their touches.
  auto group = [&hud_root](const std::string& name, std::initializer_list<const char*> controls) {
    auto g = GameObject::Create(name, &hud_root.transform());
    for (const char* c : controls)
      if (auto control = Child(hud_root, c)) control->transform().SetParent(&g->transform(), false);
    return g;
  };
  game->speed_p = group("speed_p", {"dang_up_down", "shoot_up_button", "shoot_down_button"});
  game->zhuanwan_p = group("zhuanwan_p", {"shoot_left_button", "shoot_right_button"});
  game->miaozhun_p = group("miaozhun_p", {"shoot_aim_button"});
  game->shoot_p = group("shoot_p", {"shoot_fire_button"});
  game->skip = Child(hud_root, "skip");
  for (std::size_t i = 0; i < game->tu.size(); ++i)
    game->tu[i] = GameObject::Create("tu" + std::to_string(i), &hud->transform());
  ui->dian = Widget<ui::Sprite>(*hud, "dian");
  // The tutorial's way out is on its rating panel, shown when the script ends or is skipped.
  for (const char* exit : {"back", "rate_button"})
    if (auto control = Child(hud_root, exit)) control->transform().SetParent(&ui->rate_panel->transform(), false);

  auto flight = GameObject::Create("cam_flight");
  flight->transform().position(Vector3(0.f, 60.f, -120.f));
  auto end = GameObject::Create("cam_flight_end");
  end->transform().position(Vector3(0.f, 10.f, -20.f));
  game->cf = flight->AddComponent<CamFreshman>();
  game->cf->t = Ref<engine::Transform>(&end->transform());
}

}  // namespace

void BuildServices() {
  RegisterAudioTemplates();
  GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  GameObject::Create("AndroidReceiver")->AddComponent<AndroidReceiver>();
}

Ref<GameObject> BuildControl(GameObject& parent, const std::string& name, float x, float y, float w, float h,
                             bool marker, bool click) {
  auto go = GameObject::Create(name, &parent.transform());
  go->transform().localPosition(Vector3(x, y, 0.f));
  auto sprite = go->AddComponent<ui::Sprite>();
  sprite->SetDimensions(static_cast<int>(w), static_cast<int>(h));
  go->AddComponent<engine::BoxCollider>()->size(Vector3(w, h, 1.f));
  if (marker) go->AddComponent<DragAndPress>();
  if (click) go->AddComponent<NGUIClick>();
  return go;
}

Ref<PlayingButton> BuildBattleHud() {
  auto root = GameObject::Create("UI Root");
  root->AddComponent<ui::Root>();
  GameObject& r = *root;
  // Touch controls (marked) and click widgets.
  GridControl(r, "shoot_fire_button", 0, 0, true, true);
  GridControl(r, "shoot_yulei_button", 1, 0, true, true);
  GridControl(r, "shoot_left_button", 2, 0, true, true);
  GridControl(r, "shoot_right_button", 3, 0, true, true);
  GridControl(r, "dang_up_down", 4, 0, true, false, 100.f);
  GridControl(r, "scroll_area", 5, 0, true, false);
  int col = 0;
  for (const char* name : {"quit", "help", "quit_yes", "shoot_setting_icon", "back", "shoot_info_button",
                           "shoot_aim_button", "shoot_up_button"})
    GridControl(r, name, col++, 1, false, true);
  col = 0;
  for (const char* name : {"shoot_down_button", "skip", "rate_button", "unknown_button", "result_back"})
    GridControl(r, name, col++, 2, false, true);

  auto hud_go = GameObject::Create("hud", &r.transform());
  auto minimap = GameObject::Create("minimap", &hud_go->transform());
  auto ditu = minimap->AddComponent<ui::Sprite>();  // the map picture, chosen by the map
  auto shoot_ship = GameObject::Create("shoot_ship", &minimap->transform());
  shoot_ship->AddComponent<ui::Sprite>()->spriteName("tubiao_template");
  shoot_ship->AddComponent<ui::Anchor>();
  shoot_ship->AddComponent<ui::Stretch>();
  auto box_icon = GameObject::Create("box_icon", &hud_go->transform());
  box_icon->AddComponent<ui::Sprite>()->spriteName("xiaotu_template");
  box_icon->AddComponent<ui::Anchor>();
  auto numbers = GameObject::Create("numbers", &hud_go->transform());
  auto hp_text = GameObject::Create("hp_text", &numbers->transform());
  hp_text->AddComponent<ui::Label>();
  hp_text->AddComponent<ui::Anchor>();
  hp_text->AddComponent<hp>();
  auto bars = GameObject::Create("bars", &hud_go->transform());
  for (const char* name : {"xuetiao_item", "danji_xuetiao"}) {
    auto bar = GameObject::Create(name, &bars->transform());
    bar->AddComponent<ui::Widget>();
    GameObject::Create("name", &bar->transform())->AddComponent<ui::Label>();
    GameObject::Create("xuetiao", &bar->transform())->AddComponent<ui::Sprite>();
    bar->AddComponent<NGUIXuetiaoItem>();
  }

  auto ui = r.AddComponent<PlayingButton>();
  ui->ditu = ditu;
  ui->shoot_ship = shoot_ship;
  ui->box_icon = box_icon;
  ui->hp_text = hp_text;
  ui->xuetiao_item = Child(*bars, "xuetiao_item");
  ui->danji_xuetiao = Child(*bars, "danji_xuetiao");
  ui->hp = Widget<ui::Label>(*hud_go, "hp");
  ui->speed = Widget<ui::Label>(*hud_go, "speed");
  ui->time = Widget<ui::Label>(*hud_go, "time");
  ui->tem1 = Widget<ui::Label>(*hud_go, "tem1");
  ui->tem2 = Widget<ui::Label>(*hud_go, "tem2");
  ui->killed_by_txt = Widget<ui::Label>(*hud_go, "killed_by_txt");
  ui->kills_txt = Widget<ui::Label>(*hud_go, "kills_txt")->gameObject().AddComponent<NumScroll>();
  ui->damage_txt = Widget<ui::Label>(*hud_go, "damage_txt")->gameObject().AddComponent<NumScroll>();
  ui->zhunxing = Widget<ui::Sprite>(*hud_go, "zhunxing");
  ui->xuetiao = Widget<ui::Sprite>(*hud_go, "xuetiao");
  ui->xuetiao->gameObject().AddComponent<SpriteScroll>();
  ui->been_attacked = ui->xuetiao->gameObject().AddComponent<ui::TweenAlpha>();
  ui->gear = Widget<ui::Anchor>(*hud_go, "gear");
  ui->gear->gameObject().AddComponent<ui::Sprite>();
  ui->gears = {0.1f, 0.2f, 0.3f, 0.4f};
  ui->cam = Widget<ui::Anchor>(*hud_go, "cam");
  ui->destroy_icon = Widget<ui::Sprite>(*hud_go, "destroy_icon")->gameObject().AddComponent<DestroyIcon>();
  // One reload gauge per turret of the most heavily armed fleet ship, in a row along the top.
  std::size_t gauges = 0;
  for (const ShipShape& shape : ShipShapes()) gauges = std::max(gauges, shape.guns.size());
  for (std::size_t i = 0; i < gauges; ++i) {
    auto gauge = GameObject::Create("condition" + std::to_string(i), &hud_go->transform());
    gauge->transform().localPosition(Vector3(80.f + 60.f * static_cast<float>(i), 500.f, 0.f));
    auto fill = GameObject::Create("fill", &gauge->transform())->AddComponent<ui::Sprite>();
    fill->SetDimensions(50, 12);
    ui->conditions.push_back(gauge->AddComponent<Condition>());
  }
  auto yulei = GameObject::Create("yulei", &hud_go->transform());
  GameObject::Create("fill", &yulei->transform())->AddComponent<ui::Sprite>();
  ui->yulei = yulei->AddComponent<Condition>();
  ui->yulei_button = Child(r, "shoot_yulei_button");
  ui->info_button = Child(r, "shoot_info_button");
  ui->border_alarm = Widget<ui::Sprite>(*hud_go, "border_alarm")->gameObject().AddComponent<TimeToClose>();
  ui->gongji = Widget<ui::Sprite>(*hud_go, "gongji")->gameObject().AddComponent<Buff>();
  ui->sudu = Widget<ui::Sprite>(*hud_go, "sudu")->gameObject().AddComponent<Buff>();
  const std::pair<const char*, Ref<GameObject> PlayingButton::*> panels[] = {
      {"aim_panel", &PlayingButton::aim_panel},
      {"playerInfo", &PlayingButton::playerInfo},
      {"alone_target", &PlayingButton::alone_target},
      {"matching", &PlayingButton::matching},
      {"setting_panel", &PlayingButton::setting_panel},
      {"quit_panel", &PlayingButton::quit_panel},
      {"rate_panel", &PlayingButton::rate_panel},
      {"help_panel", &PlayingButton::help_panel},
      {"info_help", &PlayingButton::info_help},
      {"yulei_help", &PlayingButton::yulei_help},
      {"top", &PlayingButton::top},
      {"die", &PlayingButton::die},
      {"info_panel", &PlayingButton::info_panel},
      {"mission_info", &PlayingButton::mission_info},
      {"Mission_complete", &PlayingButton::Mission_complete},
      {"Mission_failed", &PlayingButton::Mission_failed},
      {"all", &PlayingButton::all},
  };
  for (const auto& [name, field] : panels) ui.get()->*field = Panel(*hud_go, name);
  ui->alone_title = Widget<ui::Label>(*ui->alone_target, "alone_title");
  ui->alone_txt = Widget<ui::Label>(*ui->alone_target, "alone_txt");
  // Shown when their moment comes.
  for (auto* hidden : {&ui->info_help, &ui->yulei_help, &ui->aim_panel, &ui->Mission_complete, &ui->Mission_failed})
    (*hidden)->SetActive(false);
  ui->panel.push_back(Widget<ui::Panel>(*hud_go, "hud_panel"));
  for (int i = 0; i < 6; ++i) ui->players.push_back(GameObject::Create("player" + std::to_string(i), &hud_go->transform()));
  AddHudMenuParts(*ui);
  return ui;
}

Ref<CameraController> BuildCameraRig() {
  auto rig = GameObject::Create("CameraRig");
  auto ca = rig->AddComponent<CameraController>();
  auto lens = GameObject::Create("cm", &rig->transform());
  // Behind and above the pivot: from the pivot itself the view ray never meets the sea, and the
  // aim and the lock need it.
  lens->transform().localPosition(Vector3(0.f, 4.f, -12.f));
  lens->tag("MainCamera");
  ca->c = lens->AddComponent<engine::Camera>();
  lens->AddComponent<cameraShake>();
  ca->cm = Ref<engine::Transform>(&lens->transform());
  return ca;
}

Ref<GameController> BuildGameController(bool ai, bool freshman, const Ref<PlayingButton>& ui,
                                        const Ref<CameraController>& ca) {
  auto go = GameObject::Create("GameController");
  auto game = go->AddComponent<GameController>();
  game->ai = ai;
  game->freshman = freshman;
  game->ui = ui;
  game->ca = ca;
  if (ui) ui->ca = ca;
  return game;
}

void RegisterBattleScenes() {
  engine::Engine::RegisterScene("cao", BuildMission);
  engine::Engine::RegisterScene("Playing_Low", BuildLowBattle);
  engine::Engine::RegisterScene("low_play", BuildLowBattle);
  engine::Engine::RegisterScene("freshman", BuildTutorial);
}

}  // namespace assets
