/*
 * Toggles the listed objects by comparing names and skips empty refs; Switch with an unknown name
 * hides all that are not ignored.
 */
#include "library/camera_switcher.h"

#include <algorithm>

void CameraSwitcher::Switch(const std::string& cameraName) {
  for (const auto& go : cameras) {
    if (!go) continue;
    auto camera = go->GetComponent<engine::Camera>();
    // An object without a camera can't match the ignore list, so it is still switched.
    if (camera && std::find(ignoreCameras.begin(), ignoreCameras.end(), camera) != ignoreCameras.end()) continue;
    go->SetActive(go->name() == cameraName);
  }
}

void CameraSwitcher::Active(const std::string& cameraName, bool active) {
  for (const auto& go : cameras)
    if (go && go->name() == cameraName) go->SetActive(active);
}

void CameraSwitcher::Active(const engine::Ref<engine::Camera>& camera, bool active) {
  if (camera) camera->gameObject().SetActive(active);
}
