/*
 * Builds the battle's shells, torpedo, effects, markers and crates in code and registers a builder
 * for each under its load path. The builders share the helpers in parts for visuals and children,
 * then add the battle component that drives the object, where it has one. Effects come in two
 * kinds: pooled ones carry a component with their lifetime, plain ones do not.
 */
#include "assets/templates/effect_templates.h"

#include <string>

#include "assets/templates/template_parts.h"
#include "battle/back_to_game.h"
#include "battle/box.h"
#include "battle/paodan.h"
#include "battle/torpedo.h"
#include "battle/yulei_mianpian.h"
#include "engine/engine.h"

namespace assets {

// The normal and low variants differ here in object name alone.
engine::Ref<engine::GameObject> BuildShell(const char* name) {
  auto root = engine::GameObject::Create(name);
  root->AddComponent<paodan>();
  parts::Drawn(*root);
  return root;
}

engine::Ref<engine::GameObject> BuildTorpedo() {
  auto root = engine::GameObject::Create("torpedo");
  auto t = root->AddComponent<torpedo>();
  parts::Drawn(*root);
  // The wake is a child half a unit down the local z axis, so it moves with the torpedo. It loops,
  // and the component keeps a reference to it.
  auto wake = parts::Child(*root, "tx", engine::Vector3(0.f, 0.f, -0.5f));
  parts::Effect(*wake, 1.f, true);
  t->tx = wake;
  return root;
}
// The same life sets the effect's duration and the component's time, so the two cannot drift
// apart: "shuihua" gets 1 second for both.
engine::Ref<engine::GameObject> BuildPooledEffect(const char* name, float life) {
  auto root = engine::GameObject::Create(name);
  parts::Effect(*root, life, false);
  root->AddComponent<BackToGame>()->time = life;
  return root;
}

// Adds no lifetime component, so whoever creates the effect has to deal with its end.
engine::Ref<engine::GameObject> BuildEffect(const char* name, float duration, bool loop) {
  auto root = engine::GameObject::Create(name);
  parts::Effect(*root, duration, loop);
  return root;
}

engine::Ref<engine::GameObject> BuildMarker(const char* name) {
  auto root = engine::GameObject::Create(name);
  parts::Drawn(*root);
  return root;
}

engine::Ref<engine::GameObject> BuildTorpedoArc() {
  auto root = engine::GameObject::Create("yuleifanwei");
  parts::Drawn(*root);
  auto line = parts::Child(*root, "xian");
  parts::Drawn(*line);
  // The overlay needs its line child's transform and both colours set here, as it gets them from
  // nowhere else in this builder.
  auto overlay = root->AddComponent<YuleiMianpian>();
  overlay->xian = engine::Ref<engine::Transform>(&line->transform());
  overlay->c1 = engine::Color(0.2f, 0.9f, 0.3f, 0.45f);
  overlay->c2 = engine::Color(0.9f, 0.2f, 0.2f, 0.45f);
  return root;
}
engine::Ref<engine::GameObject> BuildCrate(int n) {
  auto root = engine::GameObject::Create("Box" + std::to_string(n));
  root->AddComponent<box>();
  auto trigger = root->AddComponent<engine::SphereCollider>();
  trigger->radius(2.f);
  // As a trigger the sphere reports overlaps instead of blocking ships.
  trigger->isTrigger(true);
  parts::Drawn(*root);
  return root;
}

void RegisterEffectTemplates() {
  using engine::Engine;
  Engine::RegisterTemplate("Bullet/paodan", [] { return BuildShell("paodan"); });
  Engine::RegisterTemplate("Bullet/paodan_low", [] { return BuildShell("paodan_low"); });
  Engine::RegisterTemplate("Bullet/torpedo", [] { return BuildTorpedo(); });
  // Load path and object name may differ: this path gives an object named "baozha".
  Engine::RegisterTemplate("Texiao/paodan_explosion", [] { return BuildPooledEffect("baozha", 1.5f); });
  Engine::RegisterTemplate("texiao/shuihua", [] { return BuildPooledEffect("shuihua", 1.f); });
  // The ship explosion's path ends in one blank.
  Engine::RegisterTemplate("Texiao/ship_boom ", [] { return BuildEffect("ship_boom", 3.f, false); });
  Engine::RegisterTemplate("Texiao/ship_foward_effect", [] { return BuildEffect("ship_foward_effect", 1.f, true); });
  Engine::RegisterTemplate("Texiao/ship_back_effect", [] { return BuildEffect("ship_back_effect", 1.f, true); });
  Engine::RegisterTemplate("Texiao/paokoupenhuo", [] { return BuildEffect("paokoupenhuo", 0.3f, false); });
  Engine::RegisterTemplate("Texiao/wudi", [] { return BuildEffect("wudi", 1.f, true); });
  Engine::RegisterTemplate("mianpian/left", [] { return BuildMarker("left"); });
  Engine::RegisterTemplate("mianpian/right", [] { return BuildMarker("right"); });
  Engine::RegisterTemplate("mianpian/forward", [] { return BuildMarker("forward"); });
  Engine::RegisterTemplate("mianpian/yuleifanwei", [] { return BuildTorpedoArc(); });
  // Capturing n by value gives each builder its own number, from "Box1" to "Box4", after the loop
  // has ended.
  for (int n = 1; n <= 4; ++n) Engine::RegisterTemplate("Box/Box" + std::to_string(n), [n] { return BuildCrate(n); });
}

}  // namespace assets
