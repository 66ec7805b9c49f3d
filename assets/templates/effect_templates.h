#pragma once
// Projectile, effect, overlay and crate templates of the battle: "Bullet/...", "Texiao/...",
// "texiao/shuihua", "mianpian/...", "Box/Box1" to "Box/Box4".
#include "engine/game_object.h"
#include "engine/ref.h"

namespace assets {

engine::Ref<engine::GameObject> BuildShell(const char* name);
engine::Ref<engine::GameObject> BuildTorpedo();
// An effect that returns to its pool after `life` seconds.
engine::Ref<engine::GameObject> BuildPooledEffect(const char* name, float life);
engine::Ref<engine::GameObject> BuildEffect(const char* name, float duration, bool loop);
engine::Ref<engine::GameObject> BuildMarker(const char* name);
engine::Ref<engine::GameObject> BuildTorpedoArc();
// Crate of type n: the digit in its name gives its type.
engine::Ref<engine::GameObject> BuildCrate(int n);
void RegisterEffectTemplates();

}  // namespace assets
