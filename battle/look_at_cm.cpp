/*
 * Copies one transform's rotation each frame; because that transform is taken once at start, a
 * later change of main camera is not followed.
 */
#include "battle/look_at_cm.h"

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/log.h"

void LookAtCm::Start() {
  if (auto c = engine::Camera::main()) {
    cm = engine::Ref<engine::Transform>(&c->transform());
  } else {
    engine::Log::Error("battle", "LookAtCm on \"" + gameObject().name() +
                                     "\": no main camera at start; the object keeps its own angles.");
  }
}

void LookAtCm::Update() {
  if (cm) transform().rotation(cm->rotation());
}
