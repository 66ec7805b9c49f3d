#pragma once
// The hangar's touch control, on the menu controller's object: one finger dragged over free
// screen turns the ship preview (through MainButton.velocity, which the menu spins down each
// frame), a pinch zooms the hangar camera and a tap shows a short flash where it lands.
// TapView is that flash. Both follow the gesture recognizer (platform/gestures).
#include <cstdint>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "gestures/recognizer.h"
#include "ui/callback.h"

namespace Korvel::Constant {
class MyEnvironment;
}
class MainButton;
class TapView;
class gangkaichuan;

class FingerListenner : public engine::Component {
 public:
  engine::Ref<MainButton> ui;
  engine::Ref<gangkaichuan> cc;         // scene
  engine::Ref<engine::Camera> uiCamera;  // scene
  // The finger that turns the preview; -10 when none.
  int count = -10;
  engine::Ref<TapView> tap_view;  // scene
  Korvel::Constant::MyEnvironment* en = nullptr;

  void OnEnable() override;
  void OnDestroy() override;

  void OnFingerDown(int finger, const engine::Vector2& position);
  void OnFingerUp();
  void OnFingerMotion(int finger, const engine::Vector2& delta);
  void OnFingerDragMove() {}
  void OnPinch(float delta);
  void OnTap(const engine::Vector2& position);

 private:
  void OnGesture(const gestures::Gesture& g);
  ui::NotCopied<int> listener_;
};

class TapView : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> views;  // the flash's frames; scene
  int count = 0;
  float jiange = 0.05f;
  float time = 0.f;

  void Awake() override;
  void Update() override;
  // Starts the flash at the screen point.
  void move(const engine::Vector2& p);
  // The screen point in the UI world, z 0.
  engine::Vector3 WorldToUI(const engine::Vector3& p) const;
};
