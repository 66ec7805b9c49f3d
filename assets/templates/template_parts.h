/*
 * Helpers that create a child object or add one component to an object the caller already has.
 * Child returns the new object so that calls can nest into a tree, and layers are left to the
 * caller.
 */
#pragma once
// Small builders shared by the battle's object templates.
#include <string>

#include "engine/game_object.h"
#include "engine/layers.h"
#include "engine/math.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render.h"

namespace assets::parts {

inline engine::Ref<engine::GameObject> Child(engine::GameObject& parent, const std::string& name,
                                             const engine::Vector3& local = engine::Vector3(0.f), float yaw = 0.f) {
  auto g = engine::GameObject::Create(name, &parent.transform());
  g->transform().localPosition(local);
  g->transform().localEulerAngles(engine::Vector3(0.f, yaw, 0.f));
  return g;
}

inline void Solid(engine::GameObject& g, const engine::Vector3& size,
                  const engine::Vector3& center = engine::Vector3(0.f)) {
  auto box = g.AddComponent<engine::BoxCollider>();
  box->size(size);
  box->center(center);
}

inline void Drawn(engine::GameObject& g) { g.AddComponent<engine::MeshRenderer>(); }

// A particle effect that plays when shown.
inline engine::Ref<engine::ParticleSystem> Effect(engine::GameObject& g, float duration, bool loop) {
  auto ps = g.AddComponent<engine::ParticleSystem>();
  ps->duration(duration);
  ps->loop(loop);
  ps->playOnAwake(true);
  return ps;
}

}  // namespace assets::parts
