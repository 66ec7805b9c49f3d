/*
 * Drives the UI as a person would and reads it back. An input step resolves a name to an object,
 * lets Refusal decide whether a touch can reach it, queues touches on the engine's input and runs
 * frames through Step. The state is per engine and holds the fingers still down, the next finger
 * id, the frame time and the last refusal. A press adds a finger to that list and a release takes
 * it out, so Release and repeated drags depend on an earlier press. Refusals go through Fail and
 * completed steps through Succeed, which keeps LastError in line with the latest input step.
 */
#include "ui/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    // Where the finger was last sent, not where the object is. Drag adds to it, and the release is
    // queued at this point.
    engine::Vector2 position{0.f};
  };
  std::vector<Held> held;
  // Taken with a post-increment for each new touch and never wound back, so two fingers of one
  // engine do not share an id.
  int next_finger = 100;
  float frame_time = 1.f / 60.f;
  std::string last_error;
};

HarnessState& State() { return engine::Engine::Current().Extension<HarnessState>(); }

void Step() {
  // The result is dropped: the call only makes sure the event system has been asked for before the
  // frame that must route the queued touches.
  EventSystem::Get();
  engine::Engine::Current().Step(State().frame_time);
}

// Logs the refusal and keeps it for LastError. It returns false in every case so that a bool step
// can end with "return Fail(...)". Action "click", name "ship" and reason "there is no such
// object" give "harness: cannot click 'ship': there is no such object". The log call comes first
// because the message is then moved away.
bool Fail(std::string_view action, std::string_view what, const std::string& why) {
  std::string message = "harness: cannot " + std::string(action) + " '" + std::string(what) + "': " + why;
  engine::Log::Warning("ui", message);
  State().last_error = std::move(message);
  return false;
}

// The counterpart of Fail, called after the last frame of a step, so an older refusal does not
// linger after a step that went through.
bool Succeed() {
  State().last_error.clear();
  return true;
}

std::string Point(const engine::Vector2& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}

// Tests one object as the start of a path. Without a slash the object itself must carry the name.
// With "Panel/quit_yes" the object must be called "Panel" and the rest is looked up from its
// transform, so the result is a descendant, at most one for each starting object.
engine::GameObject* Match(const engine::GameObject& g, std::string_view path) {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return g.name() == path ? const_cast<engine::GameObject*>(&g) : nullptr;
  if (g.name() != path.substr(0, slash)) return nullptr;
  engine::Transform* t = g.transform().Find(path.substr(slash + 1));
  return t ? &t->gameObject() : nullptr;
}

// Returns the earliest entry when several fingers hold the object. The pointer goes into the
// vector, so adding or erasing an entry invalidates it; look it up again after a press.
HarnessState::Held* HeldFor(const engine::GameObject& go) {
  for (auto& h : State().held)
    if (h.object == &go) return &h;
  return nullptr;
}

// Why a touch cannot reach the object, or none and where to touch it.
std::optional<std::string> Refusal(engine::GameObject& go, engine::Vector2& where) {
  const std::string path = PathOf(go);
  if (!go.activeInHierarchy()) {
    // The walk runs up to the root and overwrites the result each time, so the outermost
    // switched-off ancestor is named. With only setting_panel off, the refusal for quit_yes names
    // setting_panel.
    const engine::Transform* off = &go.transform();
    for (const engine::Transform* t = &go.transform(); t; t = t->parent())
      if (!t->gameObject().activeSelf()) off = t;
    return path + " is inactive (" + PathOf(off->gameObject()) + " is switched off)";
  }
  if (!EventSystem::IsUnderRoot(go)) return path + " is not under a ui::Root and takes no touches";
  if (auto button = go.GetComponent<Button>(); button && !button->isEnabled()) return path + " is a disabled button";
  if (auto box = go.GetComponent<engine::BoxCollider>(); box && !box->enabled())
    return path + " has its collider switched off";
  const std::optional<engine::Rect> area = EventSystem::HitArea(go);
  if (!area) return path + " takes no touches (no box collider and no hit-target widget)";
  // The checks run from specific causes to the general raycast, so the reason names the cause
  // itself and not just what the touch would have hit instead.
  if (EffectiveAlpha(go) <= 0.001f)
    return path + " is invisible (final alpha " + std::to_string(EffectiveAlpha(go)) + ")";
  if (auto w = go.GetComponent<Widget>(); w && !w->isVisible())
    return path + " is not drawn (widget switched off or clipped away)";
  const engine::Vector2 centre = area->center();
  const engine::Ref<engine::GameObject> hit = EventSystem::Get().Raycast(centre);
  // The hit must be this very object. A child or an overlapping widget that takes the touch at the
  // centre also causes a refusal. The caller's point is written only once this has passed.
  if (hit != &go)
    return "a touch at " + Point(centre) + " would reach " + (hit ? PathOf(*hit) : std::string("nothing")) + ", not " + path;
  where = centre;
  return std::nullopt;
}

// The object to touch and where, or a refusal: of the objects carrying the name, the first that
// a touch would reach; when none would, the reason of the first.
std::optional<engine::Vector2> Target(std::string_view action, std::string_view what, engine::Ref<engine::GameObject>& out) {
  const std::vector<engine::Ref<engine::GameObject>> all = FindAll(what);
  if (all.empty()) {
    Fail(action, what, "there is no such object");
    return std::nullopt;
  }
  std::optional<std::string> first;
  for (const auto& go : all) {
    engine::Vector2 where{0.f};
    std::optional<std::string> why = Refusal(*go, where);
    if (!why) {
      out = go;
      return where;
    }
    // Each pass either returns or leaves a reason, and the list is not empty here, so the reason
    // is set by the time it is read after the loop.
    if (!first) first = std::move(why);
  }
  // The first match is handed out even on a refusal, so callers must go by the returned point and
  // not by whether the object is set.
  out = all.front();
  Fail(action, what, *first);
  return std::nullopt;
}

// The same for an object already in hand.
std::optional<engine::Vector2> TargetObject(std::string_view action, const engine::Ref<engine::GameObject>& go) {
  if (!go) {
    Fail(action, "(none)", "the object is gone");
    return std::nullopt;
  }
  engine::Vector2 where{0.f};
  if (std::optional<std::string> why = Refusal(*go, where)) {
    Fail(action, PathOf(*go), *why);
    return std::nullopt;
  }
  return where;
}

// A screen point no widget takes: the centre, else the first free point of a 40-pixel grid,
// ring by ring outwards.
std::optional<engine::Vector2> FreePoint(const engine::Vector2& avoid, float min_gap) {
  const engine::EngineSettings& s = engine::Engine::Current().settings();
  const engine::Vector2 centre(static_cast<float>(s.screen_width) * 0.5f, static_cast<float>(s.screen_height) * 0.5f);
  EventSystem& events = EventSystem::Get();
  // Enough rings to pass the screen edge from the centre: 1280 by 720 gives 1280 / 40 + 1 = 33.
  // Points off the screen are skipped below.
  const int rings = std::max(s.screen_width, s.screen_height) / 40 + 1;
  for (int r = 0; r <= rings; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        // Keeps only the border of the square, since the inner points were tried in smaller rings.
        // Ring 1 has 8 points, ring 2 has 16.
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const engine::Vector2 p = centre + engine::Vector2(40.f * static_cast<float>(dx), 40.f * static_cast<float>(dy));
        if (p.x < 0.f || p.y < 0.f || p.x >= static_cast<float>(s.screen_width) || p.y >= static_cast<float>(s.screen_height))
          continue;
        // A gap of 0 turns this test off, and the point to avoid is then ignored.
        if (min_gap > 0.f && engine::Distance(p, avoid) < min_gap) continue;
        if (!events.Raycast(p)) return p;
      }
    }
  }
  return std::nullopt;
}

// Shared first half of Press, Click and Drag. It leaves the finger down and does not clear the
// last error; the caller does that once its whole step has gone through.
bool PressAt(std::string_view action, std::string_view what, engine::Ref<engine::GameObject>& target) {
  const auto point = Target(action, what, target);
  if (!point) return false;
  HarnessState& s = State();
  const int finger = s.next_finger++;
  engine::Engine::Current().input().QueueTouchDown(finger, *point);
  // Recorded before the frame runs, so the finger is already listed while the press is being
  // handled.
  s.held.push_back({target, finger, *point});
  Step();
  return true;
}

// Looks on the object first, then below it. The raw pointer is meant for reading at once, before
// another frame runs. A failed read is logged but leaves LastError alone, because that belongs to
// input steps.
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
  // Negative values and NaN fail this comparison and leave the old time in place; zero is
  // accepted.
  if (seconds >= 0.f) State().frame_time = seconds;
}

float FrameTime() { return State().frame_time; }

// The reference points at live state, so the next step can change the text. Copy it to keep it.
const std::string& LastError() { return State().last_error; }

engine::Ref<engine::GameObject> Find(std::string_view name_or_path) {
  if (!name_or_path.empty() && name_or_path.front() == '/') name_or_path.remove_prefix(1);
  if (name_or_path.empty()) return {};
  // The first inactive match is only a fallback: the scan goes on, because a later active object
  // still wins.
  engine::GameObject* inactive = nullptr;
  for (engine::GameObject* g : engine::Engine::Current().Objects()) {
    engine::GameObject* m = Match(*g, name_or_path);
    if (!m) continue;
    if (m->activeInHierarchy()) return engine::Ref<engine::GameObject>(m);
    if (!inactive) inactive = m;
  }
  return engine::Ref<engine::GameObject>(inactive);
}

std::vector<engine::Ref<engine::GameObject>> FindAll(std::string_view name_or_path) {
  if (!name_or_path.empty() && name_or_path.front() == '/') name_or_path.remove_prefix(1);
  std::vector<engine::Ref<engine::GameObject>> active, inactive;
  if (name_or_path.empty()) return active;
  for (engine::GameObject* g : engine::Engine::Current().Objects()) {
    engine::GameObject* m = Match(*g, name_or_path);
    if (!m) continue;
    engine::Ref<engine::GameObject> ref(m);
    auto& list = m->activeInHierarchy() ? active : inactive;
    if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
  }
  active.insert(active.end(), inactive.begin(), inactive.end());
  return active;
}

engine::Ref<engine::GameObject> Touchable(std::string_view name_or_path) {
  engine::Ref<engine::GameObject> go;
  // Runs the same choice as an input step but queues nothing and steps no frame.
  if (!Target("touch", name_or_path, go)) return {};
  Succeed();
  return go;
}

std::vector<Entry> List() {
  std::vector<Entry> out;
  EventSystem::Get();
  for (engine::GameObject* g : engine::Engine::Current().Objects()) {
    if (!g->activeInHierarchy() || !EventSystem::IsUnderRoot(*g)) continue;
    engine::Vector2 where{0.f};
    if (Refusal(*g, where)) continue;
    Entry e;
    e.object = engine::Ref<engine::GameObject>(g);
    e.path = PathOf(*g);
    engine::Ref<engine::GameObject> by_name;
    // Asks which object the bare name would reach. Of two reachable objects with one name, the
    // first gets the short name and the other its full path, so either entry's name can be passed
    // back to an input step.
    const bool reached = static_cast<bool>(Target("list", g->name(), by_name));
    e.name = reached && by_name == e.object ? g->name() : e.path;
    out.push_back(std::move(e));
  }
  // The lookups above may have left a refusal behind, and listing is not a refused step.
  State().last_error.clear();
  return out;
}

bool Press(std::string_view name_or_path) {
  engine::Ref<engine::GameObject> target;
  if (!PressAt("press", name_or_path, target)) return false;
  return Succeed();
}

// Lifts the finger that holds `h` and steps the frame that delivers the release.
static bool LiftFinger(HarnessState::Held* h) {
  // Copied because the erase below invalidates the pointer passed in.
  const HarnessState::Held held = *h;
  auto& list = State().held;
  // The finger must still be in the list, which holds for a pointer fresh from HeldFor.
  list.erase(std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.finger == held.finger; }));
  engine::Engine::Current().input().QueueTouchUp(held.finger, held.position);
  Step();
  return Succeed();
}

bool Release(std::string_view name_or_path) {
  auto go = Find(name_or_path);
  // There is no touch check here, so a finger can be lifted after its object was covered or
  // switched off, as long as the name still finds it.
  HarnessState::Held* h = go ? HeldFor(*go) : nullptr;
  if (!h) return Fail("release", name_or_path, "no harness finger holds it");
  return LiftFinger(h);
}

bool Click(std::string_view name_or_path) {
  engine::Ref<engine::GameObject> target;
  if (!PressAt("click", name_or_path, target)) return false;
  // Looked up again because the press frame ran handlers that may have destroyed the object.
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
  // Both ends are queued before the one frame, so the finger never enters the held list and there
  // is nothing to release later.
  input.QueueTouchDown(finger, *point);
  input.QueueTouchUp(finger, *point);
  Step();
  return Succeed();
}

bool Drag(std::string_view name_or_path, const engine::Vector2& delta) {
  auto go = Find(name_or_path);
  // A finger already down skips the touch check, as a drag may leave the object. Otherwise this
  // costs an extra frame for the press.
  if (!go || !HeldFor(*go)) {
    engine::Ref<engine::GameObject> target;
    if (!PressAt("drag", name_or_path, target)) return false;
    go = target;
  }
  HarnessState::Held* h = HeldFor(*go);
  if (!h) return Fail("drag", name_or_path, "the object went away while pressed");
  // Moves add up: from y 150, drags of 60 and 50 send the finger to 210 and then 260.
  h->position += delta;
  engine::Engine::Current().input().QueueTouchMove(h->finger, h->position);
  Step();
  return Succeed();
}

bool Click(const engine::Ref<engine::GameObject>& object) {
  const auto point = TargetObject("click", object);
  if (!point) return false;
  HarnessState& s = State();
  const int finger = s.next_finger++;
  engine::Engine::Current().input().QueueTouchDown(finger, *point);
  s.held.push_back({object, finger, *point});
  Step();
  HarnessState::Held* h = object ? HeldFor(*object) : nullptr;
  if (!h) return Fail("click", "(object)", "the object went away while pressed");
  return LiftFinger(h);
}

bool Tap(const engine::Ref<engine::GameObject>& object) {
  const auto point = TargetObject("tap", object);
  if (!point) return false;
  const int finger = State().next_finger++;
  engine::InputState& input = engine::Engine::Current().input();
  input.QueueTouchDown(finger, *point);
  input.QueueTouchUp(finger, *point);
  Step();
  return Succeed();
}

bool Finger(const engine::Vector2& delta) {
  // Only the start has to be free; the point after the move is not checked.
  const auto start = FreePoint({}, 0.f);
  if (!start) return Fail("put a finger on", "the screen", "every point of the screen takes a touch");
  const int finger = State().next_finger++;
  engine::InputState& input = engine::Engine::Current().input();
  input.QueueTouchDown(finger, *start);
  Step();
  input.QueueTouchMove(finger, *start + delta);
  Step();
  input.QueueTouchUp(finger, *start + delta);
  Step();
  return Succeed();
}

bool Pinch(float gap) {
  // Must come before the step count, because converting an infinite or NaN value to int is
  // undefined.
  if (!std::isfinite(gap)) return Fail("pinch", "the screen", "the gap is not a number");
  const auto a = FreePoint({}, 0.f);
  // The second point keeps at least 100 pixels from the first, which also gives the axis below a
  // length to normalize.
  const auto b = a ? FreePoint(*a, 100.f) : std::nullopt;
  if (!a || !b) return Fail("pinch", "the screen", "there are not two free points to put fingers on");
  // The fingers move apart along the line between them.
  const engine::Vector2 axis = engine::Normalized(*b - *a);
  HarnessState& s = State();
  const int fa = s.next_finger++;
  const int fb = s.next_finger++;
  engine::InputState& input = engine::Engine::Current().input();
  input.QueueTouchDown(fa, *a);
  input.QueueTouchDown(fb, *b);
  Step();
  engine::Vector2 pa = *a, pb = *b;
  // A gap of 25 gives ceil(2.5) = 3 steps, in which each finger moves 25 / 3 / 2, about 4.2
  // pixels. A gap of 0 still takes one step. A negative gap makes each part negative, so the same
  // loop brings the fingers together.
  const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(gap) / 10.f)));
  for (int i = 0; i < steps; ++i) {
    const float part = gap / static_cast<float>(steps) * 0.5f;
    pa -= axis * part;
    pb += axis * part;
    input.QueueTouchMove(fa, pa);
    input.QueueTouchMove(fb, pb);
    Step();
  }
  input.QueueTouchUp(fa, pa);
  input.QueueTouchUp(fb, pb);
  Step();
  return Succeed();
}

// Goes straight to the open keyboard without a touch; the frame afterwards lets the UI react to
// the new text.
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

// An existing label with empty text gives an empty string, which callers can tell apart from a
// missing label.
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

// Works for inactive objects too, since Find returns them, so a positive alpha does not mean the
// object is on screen.
std::optional<float> Alpha(std::string_view name_or_path) {
  auto go = Find(name_or_path);
  if (!go) {
    engine::Log::Warning("ui", "harness: no object '" + std::string(name_or_path) + "' to read");
    return std::nullopt;
  }
  return EffectiveAlpha(*go);
}

// Unlike the other reads, a missing object is not logged. Only a widget on the object itself is
// asked, not one below it.
bool IsVisible(std::string_view name_or_path) {
  auto go = Find(name_or_path);
  if (!go || !go->activeInHierarchy()) return false;
  if (auto w = go->GetComponent<Widget>()) return w->isVisible();
  return EffectiveAlpha(*go) > 0.001f;
}

}  // namespace ui::harness
