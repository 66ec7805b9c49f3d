#pragma once
// CameraSwitcher: shows one of its camera objects by name and hides the others.
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ref.h"

class CameraSwitcher : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> cameras;  // objects carrying a camera
  std::vector<engine::Ref<engine::Camera>> ignoreCameras;  // left alone by Switch

  // Shows every listed camera object of that name and hides the others, ignored cameras apart.
  void Switch(const std::string& cameraName);
  // Shows or hides every listed camera object of that name (the ignore list is not consulted).
  void Active(const std::string& cameraName, bool active);
  void Active(const engine::Ref<engine::Camera>& camera, bool active);
};
