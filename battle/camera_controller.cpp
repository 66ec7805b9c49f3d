#include "battle/camera_controller.h"

#include "battle/ship_controller.h"

void CameraController::calc() {
  if (!ship) return;
  shc = ship->GetComponent<ShipController>();
  transform().eulerAngles(engine::Vector3(0.f, ship->eulerAngles().y, 0.f));
  eee = transform().eulerAngles();
}
