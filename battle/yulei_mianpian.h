#pragma once
// The torpedo arc overlay on the player's ship: shows whether the torpedoes are loaded and
// whether the camera's bearing lies in the launch arc.
#include <memory>

#include "battle/link.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/render_material.h"
#include "engine/transform.h"

class ShipController;
class torpedoController;

class YuleiMianpian : public engine::Component {
 public:
  battle::Link<ShipController> ship;
  battle::Link<torpedoController> tc;
  std::shared_ptr<engine::Material> t1, t2;  // the overlay's and the bearing line's materials
  engine::Ref<engine::Transform> xian;       // the bearing line, set in the template
  engine::Color c1{0.f, 1.f, 0.f, 0.5f};     // loaded and launchable
  engine::Color c2{1.f, 0.f, 0.f, 0.5f};     // a bearing that cannot launch
  engine::Color c3{0.f, 0.f, 0.f, 0.f};
  engine::Color p1, p2;

  void Awake() override;
  void Update() override;

  void init(ShipController& s);

 private:
  void Tint(std::shared_ptr<engine::Material>& m, engine::Color& last, const engine::Color& c);
};
