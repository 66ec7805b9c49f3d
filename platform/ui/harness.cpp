#include "ui/harness.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "ui/button.h"
#include "ui/event_system.h"
#include "ui/keyboard.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/widget.h"

namespace ui::harness {
namespace {

// Fingers the harness holds down, per engine.
struct HarnessState {
  explicit HarnessState(engine::Engine&) {}
  struct Held {
    engine::Ref<engine::GameObject> object;
    int finger = 0;
    engine::Vector2 position{0.f};
  };
  std::vector<Held> held;
  int next_finger = 100;
  float frame_time = 1.f / 60.f;
  std::string last_error;
};

HarnessState& State() { return engine::Engine::Current().Extension<HarnessState>(); }

void Step() {
  EventSystem::Get();
  engine::Engine::Current().Step(State().frame_time);
}

bool Fail(std::string_view action, std::string_view what, const std::string& why) {
  std::string message = "harness: cannot " + std::string(action) + " '" + std::string(what) + "': " + why;
  engine::Log::Warning("ui", message);
  State().last_error = std::move(message);
  return false;
}

bool Succeed() {
  State().last_error.clear();
  return true;
}

std::string Point(const engine::Vector2& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}

engine::GameObject* Match(const engine::GameObject& g, std::string_view path) {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return g.name() == path ? const_cast<engine::GameObject*>(&g) : nullptr;
  if (g.name() != path.substr(0, slash)) return nullptr;
  engine::Transform* t = g.transform().Find(path.substr(slash + 1));
  return t ? &t->gameObject() : nullptr;
}

HarnessState::Held* HeldFor(const engine::GameObject& go) {
  for (auto& h : State().held)
    if (h.object == &go) return &h;
  return nullptr;
}

// The object to touch and where, or a refusal.
std::optional<engine::Vector2> Target(std::string_view action, std::string_view what, engine::Ref<engine::GameObject>& out) {
  out = Find(what);
  if (!out) {
    Fail(action, what, "there is no such object");
    return std::nullopt;
  }
  engine::GameObject& go = *out;
  const std::string path = PathOf(go);
  if (!go.activeInHierarchy()) {
    const engine::Transform* off = &go.transform();
    for (const engine::Transform* t = &go.transform(); t; t = t->parent())
      if (!t->gameObject().activeSelf()) off = t;
    Fail(action, what, path + " is inactive (" + PathOf(off->gameObject()) + " is switched off)");
    return std::nullopt;
  }
  if (!EventSystem::IsUnderRoot(go)) {
    Fail(action, what, path + " is not under a ui::Root and takes no touches");
    return std::nullopt;
  }
  if (auto button = go.GetComponent<Button>(); button && !button->isEnabled()) {
    Fail(action, what, path + " is a disabled button");
    return std::nullopt;
  }
  if (auto box = go.GetComponent<engine::BoxCollider>(); box && !box->enabled()) {
    Fail(action, what, path + " has its collider switched off");
    return std::nullopt;
  }
  const std::optional<engine::Rect> area = EventSystem::HitArea(go);
  if (!area) {
    Fail(action, what, path + " takes no touches (no box collider and no hit-target widget)");
    return std::nullopt;
  }
  if (EffectiveAlpha(go) <= 0.001f) {
    Fail(action, what, path + " is invisible (final alpha " + std::to_string(EffectiveAlpha(go)) + ")");
    return std::nullopt;
  }
  if (auto w = go.GetComponent<Widget>(); w && !w->isVisible()) {
    Fail(action, what, path + " is not drawn (widget switched off or clipped away)");
    return std::nullopt;
  }
  const engine::Vector2 centre = area->center();
  const engine::Ref<engine::GameObject> hit = EventSystem::Get().Raycast(centre);
  if (hit != out) {
    Fail(action, what,
         "a touch at " + Point(centre) + " would reach " + (hit ? PathOf(*hit) : std::string("nothing")) + ", not " + path);
    return std::nullopt;
  }
  return centre;
}

bool PressAt(std::string_view action, std::string_view what, engine::Ref<engine::GameObject>& target) {
  const auto point = Target(action, what, target);
  if (!point) return false;
  HarnessState& s = State();
  const int finger = s.next_finger++;
  engine::Engine::Current().input().QueueTouchDown(finger, *point);
  s.held.push_back({target, finger, *point});
  Step();
  return true;
}

template <class W>
W* WidgetOf(std::string_view what, const char* kind) {
  auto go = Find(what);
  if (!go) {
    engine::Log::Warning("ui", "harness: no object '" + std::string(what) + "' to read");
    return nullptr;
  }
  if (auto w = go->GetComponent<W>()) return w.get();
  if (auto w = go->GetComponentInChildren<W>(true)) return w.get();
  engine::Log::Warning("ui", "harness: " + PathOf(*go) + " has no " + kind);
  return nullptr;
}

}  // namespace

void SetFrameTime(float seconds) {
  if (seconds >= 0.f) State().frame_time = seconds;
}

float FrameTime() { return State().frame_time; }

const std::string& LastError() { return State().last_error; }

engine::Ref<engine::GameObject> Find(std::string_view name_or_path) {
  if (!name_or_path.empty() && name_or_path.front() == '/') name_or_path.remove_prefix(1);
  if (name_or_path.empty()) return {};
  engine::GameObject* inactive = nullptr;
  for (engine::GameObject* g : engine::Engine::Current().Objects()) {
    engine::GameObject* m = Match(*g, name_or_path);
    if (!m) continue;
    if (m->activeInHierarchy()) return engine::Ref<engine::GameObject>(m);
    if (!inactive) inactive = m;
  }
  return engine::Ref<engine::GameObject>(inactive);
}

bool Press(std::string_view name_or_path) {
  engine::Ref<engine::GameObject> target;
  if (!PressAt("press", name_or_path, target)) return false;
  return Succeed();
}

// Lifts the finger that holds `h` and steps the frame that delivers the release.
static bool LiftFinger(HarnessState::Held* h) {
  const HarnessState::Held held = *h;
  auto& list = State().held;
  list.erase(std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.finger == held.finger; }));
  engine::Engine::Current().input().QueueTouchUp(held.finger, held.position);
  Step();
  return Succeed();
}

bool Release(std::string_view name_or_path) {
  auto go = Find(name_or_path);
  HarnessState::Held* h = go ? HeldFor(*go) : nullptr;
  if (!h) return Fail("release", name_or_path, "no harness finger holds it");
  return LiftFinger(h);
}

bool Click(std::string_view name_or_path) {
  engine::Ref<engine::GameObject> target;
  if (!PressAt("click", name_or_path, target)) return false;
  HarnessState::Held* h = target ? HeldFor(*target) : nullptr;
  if (!h) return Fail("click", name_or_path, "the object went away while pressed");
  return LiftFinger(h);
}

bool Tap(std::string_view name_or_path) {
  engine::Ref<engine::GameObject> target;
  const auto point = Target("tap", name_or_path, target);
  if (!point) return false;
  HarnessState& s = State();
  const int finger = s.next_finger++;
  engine::InputState& input = engine::Engine::Current().input();
  input.QueueTouchDown(finger, *point);
  input.QueueTouchUp(finger, *point);
  Step();
  return Succeed();
}

bool Drag(std::string_view name_or_path, const engine::Vector2& delta) {
  auto go = Find(name_or_path);
  if (!go || !HeldFor(*go)) {
    engine::Ref<engine::GameObject> target;
    if (!PressAt("drag", name_or_path, target)) return false;
    go = target;
  }
  HarnessState::Held* h = HeldFor(*go);
  if (!h) return Fail("drag", name_or_path, "the object went away while pressed");
  h->position += delta;
  engine::Engine::Current().input().QueueTouchMove(h->finger, h->position);
  Step();
  return Succeed();
}

bool Type(std::string_view text) {
  auto kb = Keyboard::Current();
  if (!kb) return Fail("type into", text, "no keyboard is open");
  kb->Type(text);
  Step();
  return Succeed();
}

bool KeyboardDone() {
  auto kb = Keyboard::Current();
  if (!kb) return Fail("press done on", "keyboard", "no keyboard is open");
  kb->Done();
  Step();
  return Succeed();
}

bool KeyboardCancel() {
  auto kb = Keyboard::Current();
  if (!kb) return Fail("cancel", "keyboard", "no keyboard is open");
  kb->Cancel();
  Step();
  return Succeed();
}

std::optional<std::string> Text(std::string_view name_or_path) {
  if (Label* l = WidgetOf<Label>(name_or_path, "label")) return l->text();
  return std::nullopt;
}

std::optional<std::string> StrippedText(std::string_view name_or_path) {
  if (Label* l = WidgetOf<Label>(name_or_path, "label")) return l->StrippedText();
  return std::nullopt;
}

std::optional<std::string> SpriteName(std::string_view name_or_path) {
  if (Sprite* s = WidgetOf<Sprite>(name_or_path, "sprite")) return s->spriteName();
  return std::nullopt;
}

std::optional<float> Fill(std::string_view name_or_path) {
  if (Sprite* s = WidgetOf<Sprite>(name_or_path, "sprite")) return s->fillAmount();
  return std::nullopt;
}

std::optional<float> Alpha(std::string_view name_or_path) {
  auto go = Find(name_or_path);
  if (!go) {
    engine::Log::Warning("ui", "harness: no object '" + std::string(name_or_path) + "' to read");
    return std::nullopt;
  }
  return EffectiveAlpha(*go);
}

bool IsVisible(std::string_view name_or_path) {
  auto go = Find(name_or_path);
  if (!go || !go->activeInHierarchy()) return false;
  if (auto w = go->GetComponent<Widget>()) return w->isVisible();
  return EffectiveAlpha(*go) > 0.001f;
}

}  // namespace ui::harness
