/*
 * Turns each frame's touches and mouse state into press, drag, click and selection messages for
 * scene objects. ProcessInput runs from a BeginFrame hook and drives Press, Move and Release.
 * Press picks the target by a raycast over the hierarchy, and touches_ holds it until the release,
 * so later movement goes to that object wherever the pointer is. Messages pass through Deliver,
 * which logs them before sending. Receivers can change the scene during a message, so targets are
 * checked again between deliveries. Root makes sure the system exists and keeps its camera fitted
 * to the screen.
 */
#include "ui/event_system.h"

#include <algorithm>
#include <climits>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "ui/panel.h"
#include "ui/widget.h"

namespace ui {
namespace {

thread_local const TouchContext* g_context = nullptr;

// Puts the earlier pointer back rather than null, so a delivery started inside another one leaves
// the outer touch readable when it ends. The context is held by address and must outlive the
// scope.
class ContextScope {
 public:
  explicit ContextScope(const TouchContext& c) : saved_(g_context) { g_context = &c; }
  ~ContextScope() { g_context = saved_; }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  const TouchContext* saved_;
};

// Upright bounds of the points, ignoring z. points[0] is read first, so n must be at least 1.
engine::Rect BoundsOf(const engine::Vector3* points, std::size_t n) {
  float x0 = points[0].x, x1 = points[0].x, y0 = points[0].y, y1 = points[0].y;
  for (std::size_t i = 1; i < n; ++i) {
    x0 = std::min(x0, points[i].x);
    x1 = std::max(x1, points[i].x);
    y0 = std::min(y0, points[i].y);
    y1 = std::max(y1, points[i].y);
  }
  return engine::Rect::MinMaxRect(x0, y0, x1, y1);
}

struct Best {
  engine::GameObject* go = nullptr;
  int depth = INT_MIN;
};

// Depth-first walk that keeps the best hit so far. under_root passes down by value, while clips is
// one shared stack: each push needs its pop, or siblings visited later would be clipped by a panel
// that is not above them.
void Visit(engine::GameObject& g, bool under_root, std::vector<const Panel*>& clips, const engine::Vector2& p,
           Best& best) {
  if (!g.activeInHierarchy() || g.destroying()) return;
  under_root = under_root || static_cast<bool>(g.GetComponent<Root>());
  auto panel = g.GetComponent<Panel>();
  const bool clips_here = panel && panel->hasClipping();
  // Pushed before the hit test, so a clipping panel also limits touches on its own object.
  if (clips_here) clips.push_back(panel.get());
  if (under_root) {
    if (auto area = EventSystem::HitArea(g); area && area->Contains(p)) {
      const engine::Vector3 point(p.x, p.y, 0.f);
      const bool clipped = std::any_of(clips.begin(), clips.end(), [&](const Panel* c) { return !c->IsVisible(point); });
      if (!clipped) {
        // Visited in hierarchy order: on equal depth the later object wins.
        const int d = EventSystem::RaycastDepth(g);
        if (!best.go || d >= best.depth) best = {&g, d};
      }
    }
  }
  for (engine::Transform* child : g.transform().children()) Visit(child->gameObject(), under_root, clips, p, best);
  if (clips_here) clips.pop_back();
}

}  // namespace

std::string PathOf(const engine::GameObject& go) {
  std::vector<const engine::Transform*> chain;
  for (const engine::Transform* t = &go.transform(); t; t = t->parent()) chain.push_back(t);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->gameObject().name();
  }
  return path;
}

// ---------------------------------------------------------------------------------------------

EventSystem::EventSystem(engine::Engine& engine) : engine_(engine) {
  hook_ = engine_.AddHook(engine::FramePhase::BeginFrame, [this] { ProcessInput(); });
}

EventSystem::~EventSystem() { engine_.RemoveHook(hook_); }

EventSystem& EventSystem::Get() { return engine::Engine::Current().Extension<EventSystem>(); }

EventSystem* EventSystem::Find() { return engine::Engine::Current().FindExtension<EventSystem>(); }

const TouchContext* EventSystem::current() { return g_context; }

std::optional<engine::Rect> EventSystem::HitArea(const engine::GameObject& go) {
  if (!go.activeInHierarchy()) return std::nullopt;
  if (auto box = go.GetComponent<engine::BoxCollider>()) {
    // A box collider has the final word: a disabled one leaves the object untouchable even when it
    // also has a hit-target widget.
    if (!box->enabled()) return std::nullopt;
    const engine::Vector3 c = box->center();
    const engine::Vector3 h = box->size() * 0.5f;
    const engine::Transform& t = go.transform();
    // For a rotated box the area is the upright bounds of these corners, larger than the box
    // itself: 100 x 100 turned by 45 degrees in the plane gives about 141 x 141.
    const engine::Vector3 corners[4] = {t.TransformPoint({c.x - h.x, c.y - h.y, c.z}),
                                        t.TransformPoint({c.x - h.x, c.y + h.y, c.z}),
                                        t.TransformPoint({c.x + h.x, c.y + h.y, c.z}),
                                        t.TransformPoint({c.x + h.x, c.y - h.y, c.z})};
    return BoundsOf(corners, 4);
  }
  if (auto w = go.GetComponent<Widget>(); w && w->hitTarget() && w->enabled()) return w->screenRect();
  return std::nullopt;
}

int EventSystem::RaycastDepth(const engine::GameObject& go) {
  if (auto w = go.GetComponent<Widget>()) return w->raycastDepth();
  int lowest = INT_MAX;
  // INT_MAX stands for "no enabled widget found". With enabled widgets at 2001 and 2003 below it,
  // the object ranks at 2001.
  for (auto& w : go.GetComponentsInChildren<Widget>())
    if (w->enabled()) lowest = std::min(lowest, w->raycastDepth());
  if (lowest != INT_MAX) return lowest;
  auto p = Panel::Find(go.transform());
  return p ? p->depth() * 1000 : 0;
}

bool EventSystem::IsUnderRoot(const engine::GameObject& go) { return static_cast<bool>(go.GetComponentInParent<Root>()); }

engine::Ref<engine::GameObject> EventSystem::Raycast(const engine::Vector2& screen) const {
  Best best;
  std::vector<const Panel*> clips;
  for (engine::GameObject* g : engine_.Objects())
    if (!g->transform().parent()) Visit(*g, false, clips, screen, best);
  return engine::Ref<engine::GameObject>(best.go);
}

engine::Ref<engine::GameObject> EventSystem::pressedObject(int touch) const {
  for (const auto& s : touches_)
    if (s.id == touch) return s.pressed;
  return {};
}

bool EventSystem::IsPressed(const engine::GameObject& go) const {
  return std::any_of(touches_.begin(), touches_.end(), [&](const TouchState& s) { return s.pressed == &go; });
}

std::vector<int> EventSystem::activeTouches() const {
  std::vector<int> out;
  for (const auto& s : touches_)
    if (s.pressed) out.push_back(s.id);
  return out;
}

// selected_ changes before either message goes out, so a receiver that asks already sees the new
// selection. Inactive objects are passed over: an old selection that was hidden gets no
// OnSelect(false).
void EventSystem::selectedObject(engine::Ref<engine::GameObject> go) {
  if (go == selected_) return;
  engine::Ref<engine::GameObject> old = selected_;
  selected_ = go;
  if (old && old->activeInHierarchy()) Deliver(*old, "OnSelect", false);
  if (go && go->activeInHierarchy()) Deliver(*go, "OnSelect", true);
}

// Guarded entry for callers outside; Release uses Deliver directly because its OnPress(false) must
// reach hidden objects.
void EventSystem::Notify(engine::GameObject& go, std::string_view message, const engine::Value& arg) {
  if (!go.activeInHierarchy() || go.destroying()) return;
  Deliver(go, message, arg);
}

// Logging first puts messages that a receiver sends in turn after this one, and takes the path
// before a receiver can rename or move the object.
void EventSystem::Deliver(engine::GameObject& go, std::string_view message, const engine::Value& arg) {
  Record(message, &go, arg);
  go.SendMessage(message, arg);
}

void EventSystem::Record(std::string_view kind, const engine::GameObject* go, const engine::Value& value) {
  EventRecord r;
  r.frame = engine_.time().frame_count;
  r.kind = std::string(kind);
  r.object = go ? PathOf(*go) : std::string();
  r.touch = g_context ? g_context->touch : 0;
  r.value = value;
  // With the default limit of 10000 the log may grow to 11000; the next event makes 11001 and the
  // oldest 1001 are dropped.
  events_.push_back(std::move(r));
  // Trimmed in batches so a long run does not shift the whole log on every event.
  if (events_.size() > max_events_ + max_events_ / 10)
    events_.erase(events_.begin(), events_.begin() + static_cast<long>(events_.size() - max_events_));
}

std::vector<EventRecord> EventSystem::EventsOf(std::string_view kind, std::string_view object) const {
  std::vector<EventRecord> out;
  for (const auto& e : events_) {
    if (e.kind != kind) continue;
    if (!object.empty()) {
      const std::string& p = e.object;
      const bool exact = p == object;
      // The size check comes first so the index of the slash cannot fall below zero. "fire"
      // matches "Root/fire" (9 - 4 - 1 = 4, the slash) but not "Root/ceasefire".
      const bool tail = p.size() > object.size() && p.compare(p.size() - object.size(), object.size(), object) == 0 &&
                        p[p.size() - object.size() - 1] == '/';
      if (!exact && !tail) continue;
    }
    out.push_back(e);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Touches

EventSystem::TouchState* EventSystem::Tracked(int id) {
  for (auto& s : touches_)
    if (s.id == id) return &s;
  return nullptr;
}

void EventSystem::Press(int id, const engine::Vector2& pos) {
  TouchState s;
  s.id = id;
  s.start = s.position = pos;
  s.pressed = Raycast(pos);
  // Stored before OnPress goes out, so a receiver already finds the object pressed. A miss is
  // stored too, with no target, so a finger that lands on nothing does not start dragging an
  // object it slides over.
  touches_.push_back(s);
  context_ = TouchContext{id, pos, engine::Vector2(0.f), pos, s.pressed};
  ContextScope scope(context_);
  engine::GameObject* go = s.pressed.get();
  if (!go) {
    Record("Miss", nullptr, engine::Vector3(pos.x, pos.y, 0.f));
    selectedObject(nullptr);
    return;
  }
  Deliver(*go, "OnPress", true);
  engine::Ref<engine::GameObject> ref = s.pressed;
  if (ref && ref->activeInHierarchy()) selectedObject(ref);
}

void EventSystem::Move(int id, const engine::Vector2& pos, const engine::Vector2& delta) {
  TouchState* s = Tracked(id);
  if (!s) return;
  s->position = pos;
  // Measured from the start point and not reset: with the default threshold, a finger that moves
  // 12 pixels out and comes back no longer clicks, while one that reaches exactly 10 still does.
  if (engine::Distance(pos, s->start) > dragThreshold) s->dragged = true;
  engine::Ref<engine::GameObject> target = s->pressed;
  if (!target || !target->activeInHierarchy()) return;
  const bool first = !s->drag_started;
  s->drag_started = true;
  // Last use of s: receivers may change touches_, so the deliveries below rely on the copied
  // target.
  context_ = TouchContext{id, pos, delta, s->start, target};
  ContextScope scope(context_);
  if (first) Deliver(*target, "OnDragStart", {});
  if (target && target->activeInHierarchy()) Deliver(*target, "OnDrag", engine::Vector3(delta.x, delta.y, 0.f));
}

void EventSystem::Release(int id, const engine::Vector2& pos, bool allow_click) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const TouchState& s) { return s.id == id; });
  if (it == touches_.end()) return;
  // Copied and erased before any message, so receivers find the finger already up and s stays
  // valid whatever happens to touches_.
  const TouchState s = *it;
  touches_.erase(it);
  engine::Ref<engine::GameObject> target = s.pressed;
  if (!target || target->destroying()) return;
  context_ = TouchContext{id, pos, engine::Vector2(0.f), s.start, target};
  ContextScope scope(context_);
  // The release reaches a hidden object too: nothing stays pressed.
  Deliver(*target, "OnPress", false);
  if (!target || !target->activeInHierarchy()) return;
  if (s.drag_started) Deliver(*target, "OnDragEnd", {});
  if (!allow_click || s.dragged || !target || !target->activeInHierarchy()) return;
  Deliver(*target, "OnClick", {});
  const double now = engine_.time().unscaled_time;
  if (last_click_ == target && now - last_click_time_ < doubleClickTime) {
    // Using up the pair makes a third quick click start a new one instead of giving another double
    // click.
    last_click_ = nullptr;
    if (target && target->activeInHierarchy()) Deliver(*target, "OnDoubleClick", {});
  } else {
    last_click_ = target;
    last_click_time_ = now;
  }
}

void EventSystem::ProcessInput() {
  const engine::InputState& input = engine_.input();
  std::vector<int> seen;
  for (const engine::Touch& t : input.touches()) {
    seen.push_back(t.fingerId);
    const bool moved = t.deltaPosition.x != 0.f || t.deltaPosition.y != 0.f;
    switch (t.phase) {
      case engine::TouchPhase::Began:
        // An id that is still tracked is let go first, without a click, so touches_ does not hold
        // two entries for one finger.
        if (Tracked(t.fingerId)) Release(t.fingerId, t.position, false);
        // Stepping back by the delta gives the point where the finger went down: at x 106 with a
        // delta of 6, the press is tested at 100 and the 6 pixels follow as a drag.
        Press(t.fingerId, t.position - t.deltaPosition);
        if (moved) Move(t.fingerId, t.position, t.deltaPosition);
        break;
      case engine::TouchPhase::Moved:
        if (Tracked(t.fingerId)) Move(t.fingerId, t.position, t.deltaPosition);
        break;
      case engine::TouchPhase::Stationary:
        break;
      case engine::TouchPhase::Ended:
        // Down and up within one frame: the press happens now.
        if (!Tracked(t.fingerId)) Press(t.fingerId, t.position - t.deltaPosition);
        if (moved) Move(t.fingerId, t.position, t.deltaPosition);
        Release(t.fingerId, t.position, true);
        break;
      case engine::TouchPhase::Canceled:
        Release(t.fingerId, t.position, false);
        break;
    }
  }
  // Fingers that vanished without an end are let go without a click.
  std::vector<std::pair<int, engine::Vector2>> lost;
  // Gathered first because Release erases from touches_. The mouse (-1) is left out, since it is
  // handled below.
  for (const auto& s : touches_)
    if (s.id >= 0 && std::find(seen.begin(), seen.end(), s.id) == seen.end()) lost.emplace_back(s.id, s.position);
  for (const auto& [id, pos] : lost) Release(id, pos, false);

  const engine::Vector2 mouse = input.mousePosition();
  if (input.GetMouseButtonDown(0)) {
    if (Tracked(-1)) Release(-1, mouse, false);
    Press(-1, mouse);
  } else if (Tracked(-1) && mouse != last_mouse_) {
    Move(-1, mouse, mouse - last_mouse_);
  }
  if (input.GetMouseButtonUp(0)) Release(-1, mouse, true);
  // Kept up to date on frames without a press too, so the first drag after a press measures from
  // the press frame's position.
  last_mouse_ = mouse;
}

// ---------------------------------------------------------------------------------------------
// Root

void Root::uiCamera(engine::Ref<engine::Camera> camera) {
  camera_ = std::move(camera);
  if (camera_) FitCamera(*camera_);
}

void Root::Awake() {
  // Making the system registers its frame hook; otherwise touches would go unread until other code
  // asked for it.
  EventSystem::Get();
  if (camera_) FitCamera(*camera_);
}

void Root::Update() {
  if (camera_) FitCamera(*camera_);
}

void Root::FitCamera(engine::Camera& camera) {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  camera.orthographic(true);
  // At 800 x 480 the size is 240 and the centre (400, 240), so one world unit is one pixel and (0,
  // 0) is the lower left corner.
  camera.orthographicSize(h * 0.5f);
  camera.ResetAspect();
  if (camera.farClipPlane() < 2000.f) camera.farClipPlane(2000.f);
  camera.transform().SetPositionAndRotation(engine::Vector3(w * 0.5f, h * 0.5f, -1000.f), engine::quat::identity);
}

}  // namespace ui
