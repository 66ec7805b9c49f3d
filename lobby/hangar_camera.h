#pragma once
// The hangar's cameras: gangkaichuan keeps the hangar camera a set distance beyond the shown
// model's surface (zoomed by pinch); UpgradeCm, the camera that draws, follows it outside the
// upgrade page and flies to a preset pose per ship system on it; UpgradeLight sweeps a light.
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/transform.h"
#include "ui/callback.h"

namespace Korvel::Constant {
class MyEnvironment;
}
class MainButton;

class gangkaichuan : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;  // looked at; scene
  engine::Ref<engine::Transform> light;   // follows the camera; scene
  float juli = 10.f;                      // distance beyond the model's surface, 5..30

  void Update() override;
  // A pinch's zoom step.
  void Change(float delta);
};

class UpgradeCm : public engine::Component {
 public:
  UpgradeCm() = default;
  UpgradeCm(const UpgradeCm& other);

  engine::Ref<engine::Transform> cm;  // followed outside the upgrade page; scene
  Korvel::Constant::MyEnvironment* en = nullptr;
  std::vector<engine::Ref<engine::Transform>> cams;  // poses of the shown ship by system
  engine::Ref<MainButton> ui;                        // scene
  engine::Vector3 a{0.f}, b{0.f}, fa{0.f}, fb{0.f};
  int num = 1;
  float time = 0.f;
  engine::Ref<engine::GameObject> baozha;  // "Texiao/shengji"

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void onsystemchange(int n);
  // Jumps to pose 0.
  void move();
  void OnShipUpgrade();

 private:
  ui::NotCopied<std::uint64_t> token_;
};

class UpgradeLight : public engine::Component {
 public:
  float speed = 1.f;  // scene

  void OnEnable() override;
  void Update() override;

 private:
  bool enabled_once_ = false;
};
