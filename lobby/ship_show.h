#pragma once
// ShipShow: on every ship preview "Ship_Show/<n>": the upgrade camera's poses for the ship, and
// the reveal of a newly bought ship on the shop's detail page (a plane swept down the model
// through the materials' "_SpecularZ", then the owned look "_have" = 1).
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/render_material.h"
#include "engine/transform.h"

namespace Korvel::Info {
class ShipInfo;
}
class MainButton;

class ShipShow : public engine::Component {
 public:
  ShipShow() = default;
  ShipShow(const ShipShow& other) : engine::Component(other), cams(other.cams) {}

  std::vector<engine::Ref<engine::Transform>> cams;  // template
  engine::Ref<MainButton> ui;
  std::vector<std::shared_ptr<engine::Material>> m;
  float x = -10.f;
  float l = 0.f;
  Korvel::Info::ShipInfo* ship = nullptr;
  bool tp = false;

  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;
  void add_ship(const std::string& key);

 private:
  void Write(const char* name, float value);
  bool enabled_once_ = false;
};
