#pragma once
// The online battle's HUD parts of the lobby: the matching panel shown while the server gathers
// the match (the selected ship, a random tip and the waiting clock "01:05"), and the scoreboard
// rows bound to the players' battle avatars.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/transform.h"
#include "engine/value.h"
#include "ui/label.h"
#include "ui/sprite.h"

class GameController;
namespace Korvel::Constant {
class MyEnvironment;
}
namespace Korvel::Info {
class ShipInfo;
}

class NGUIMatchingPanel : public engine::Component {
 public:
  NGUIMatchingPanel() = default;
  NGUIMatchingPanel(const NGUIMatchingPanel& other);

  std::vector<engine::Ref<engine::GameObject>> lvs;  // scene; entry i marks level i + 1
  engine::Ref<engine::GameObject> ship_type_ca, ship_type_bb, ship_type_dd;  // scene
  engine::Ref<ui::Label> ship_name, time;                                   // scene
  engine::Ref<engine::Transform> tips;                                      // scene
  Korvel::Constant::MyEnvironment* en = nullptr;
  Korvel::Info::ShipInfo* ship = nullptr;
  float tt = 0.f;
  engine::Ref<GameController> game;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // "mm:ss" of whole seconds waited, at least two digits each ("60:00" after an hour).
  static std::string Clock(float seconds);

 private:
  bool enabled_once_ = false;
};

class NGUIPlayerItem : public engine::Component {
 public:
  NGUIPlayerItem() = default;
  NGUIPlayerItem(const NGUIPlayerItem& other);

  int num = 0;
  bool has_init = false;
  engine::Ref<ui::Label> deathcount, killcount, playername, shipname;
  engine::Ref<ui::Sprite> flag, ship_icon, mvp_icon;
  engine::EntityId en{};
  bool bound = false;
  engine::Color player_color = engine::Color(1.f, 0.85f, 0.2f, 1.f);  // scene
  Korvel::Info::ShipInfo* ship = nullptr;
  int id = 0;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;
  void init();
  void setEntity(engine::EntityId entity);
  void MVPGET(int entity_id);

 private:
  // The row's texts as last made from the entity, valid while its property revision is this one.
  struct Shown {
    std::uint64_t revision = 0;
    std::string kills, name, death;
  } shown_;
};
