#pragma once
// CameraEffect: the grey look of a ship the player does not own, on the shop's detail page. While
// on, the main camera draws into a render texture that a second camera shows through the grey
// material. High tier only: on the low tier it removes itself and the second camera.
#include <memory>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"
#include "engine/render_material.h"
#include "engine/texture.h"

class CameraEffect : public engine::Component {
 public:
  std::shared_ptr<engine::Material> mat;  // the grey material; scene
  engine::Ref<engine::Camera> main;
  engine::Ref<engine::GameObject> cam;     // the camera showing the grey image; scene
  std::shared_ptr<engine::RenderTexture> texture;

  void Awake() override;
  void OnDestroy() override;
  void On();
  void Close();
  void add_ship(const std::string&) { Close(); }
  // The power of two nearest to t (a tie goes to the larger).
  static int Linear(int t);

 private:
  bool registered_ = false;
};
