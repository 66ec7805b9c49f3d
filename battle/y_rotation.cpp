/*
 * Rolls an object by kStep on every Update: 60 updates turn it -2.4 degrees.
 */
#include "battle/y_rotation.h"

#include "engine/transform.h"

void YRotation::Update() { transform().Rotate(engine::vec3::forward, kStep, engine::Space::World); }
