/*
 * Plays a jolt: Shake stores the rest pose and strength, then Update disturbs the rotation with
 * fading strength until it restores the pose and disables itself.
 */
#include "battle/camera_shake.h"

#include "engine/random.h"
#include "engine/transform.h"

void cameraShake::Awake() {
  originPosition = transform().localPosition();
  originRotation = transform().localRotation();
}

void cameraShake::Update() {
  if (shake_intensity > 0.f) {
    const float r = engine::Random::Range(-shake_intensity, shake_intensity);
    engine::Quaternion q = originRotation;
    // Starts from the rest rotation every frame, so the random offsets do not add up.
    q.x += r * kRotationScale;
    transform().localRotation(q);
    shake_intensity -= shake_decay;
    return;
  }
  transform().localPosition(originPosition);
  transform().localRotation(originRotation);
  enabled(false);
}

void cameraShake::Shake(float t) {
  originPosition = transform().localPosition();
  originRotation = transform().localRotation();
  shake_intensity = t * kIntensityPerUnit;
  shake_decay = kDecay;
  enabled(true);
}
