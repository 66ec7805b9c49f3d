/*
 * Drives widgets from their lifecycle callbacks: Awake caches sibling or child components, and the
 * enable and disable callbacks then restart or stop them. A missing component is skipped, so each
 * helper works with whatever its object carries.
 */
#include "battle/ngui_helpers.h"

#include "engine/application.h"
#include "engine/camera.h"
#include "ui/anchor.h"
#include "ui/event_system.h"
#include "ui/scroll_view.h"

void PopText::Awake() {
  ts = GetComponent<ui::TweenScale>();
  ta = GetComponent<ui::TweenAlpha>();
  label = GetComponent<ui::Label>();
}

void PopText::show(const std::string& s, float time) {
  if (ts) {
    ts->ResetToBeginning();
    ts->PlayForward();
  }
  if (label) label->text(s);
  if (ta) {
    // The delay holds back only the alpha tween; the scale tween starts at once, so the text pops
    // in and fades later.
    ta->delay = time;
    ta->ResetToBeginning();
    ta->PlayForward();
  }
}

void Location::Start() {
  const engine::Vector3 screen(offset.x * static_cast<float>(engine::Screen::width()),
                               offset.y * static_cast<float>(engine::Screen::height()), 0.f);
  engine::Ref<engine::Camera> camera;
  // The nearest camera among the ancestors wins; the UI root's camera is asked only when none of
  // them has one.
  for (engine::Transform* t = transform().parent(); t && !camera; t = t->parent())
    camera = t->gameObject().GetComponent<engine::Camera>();
  if (!camera)
    if (auto root = gameObject().GetComponentInParent<ui::Root>()) camera = root->uiCamera();
  // UI space is screen space when no UI camera is found.
  transform().position(camera ? camera->ScreenToWorldPoint(screen) : screen);
}

void EnableMove::Awake() {
  tw = GetComponent<TweenAnchor>();
  if (!tw) return;
  from = tw->from;
  to = tw->to;
}

// Rewinding happens while hiding, so the tween is ready for the next show. The end points saved in
// Awake are put back in case they were changed in between.
void EnableMove::OnDisable() {
  if (!tw) return;
  tw->ResetToBeginning();
  tw->from = from;
  tw->to = to;
  tw->enabled(true);
}

void EnableReset::OnEnable() {
  auto anchor = GetComponent<ui::Anchor>();
  auto spring = GetComponent<ui::SpringPanel>();
  if (anchor && !anchor->enabled() && spring) {
    spring->target = engine::Vector3(0.f, -33.f, 0.f);
    spring->enabled(true);
  }
}

// Inactive children are collected too, so systems hidden at this moment still play and stop later.
void EnableStop::Awake() { ps = GetComponentsInChildren<engine::ParticleSystem>(true); }

void EnableStop::OnEnable() {
  for (auto& p : ps)
    if (p) p->Play();
}

void EnableStop::OnDisable() {
  for (auto& p : ps)
    if (p) p->Stop();
}
