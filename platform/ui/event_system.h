#pragma once
// Touch routing: the part the original toolkit's UI camera played.
//
// One EventSystem per engine (an engine Extension), made when the first UI component wakes up. At
// the start of every frame (a BeginFrame hook, after the frame's input events became the input
// state) it reads the touches and the legacy mouse (button 0, touch id -1) and delivers:
//   press    the touch goes to the top object whose hit area holds the point: highest raycast
//            depth first, then the one later in the hierarchy. Only objects under a ui::Root,
//            active, with an enabled engine::BoxCollider (its box in UI space), or without one a
//            widget marked as hit target, and not clipped away by a panel above them, take touches.
//            The object gets "OnPress"(true), then becomes the selected object ("OnSelect").
//   move     every movement of a pressed touch is a drag of the pressed object, each finger on its
//            own: "OnDragStart" once, then "OnDrag"(Vector3(dx, dy, 0)) with the movement since the
//            last frame. A touch that wanders more than dragThreshold pixels from where it went
//            down no longer clicks.
//   release  "OnPress"(false) (also to an object that was hidden meanwhile, so no press is left
//            hanging), "OnDragEnd" after a drag, then "OnClick" when the touch did not drag, and
//            "OnDoubleClick" when the same object was clicked less than doubleClickTime (real
//            seconds) before. A cancelled touch releases without a click.
// Notifications reach every component of the object through engine SendMessage (game components
// answer in their OnMessage table; ui::EventListener and ui::Button turn them into callbacks).
// A touch that goes down and up within one frame is pressed and released in that frame.
//
// Raycast depth of an object: its widget's (panel depth x 1000 + depth); for an object without a
// widget, the lowest of the widgets below it; for an object with no widget at all, its panel's
// depth x 1000.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/ray.h"
#include "engine/value.h"

namespace ui {

// One delivered notification, kept for tests and the host's transcript.
struct EventRecord {
  int frame = 0;
  std::string kind;    // "OnPress", "OnClick", "OnDrag", ...; "Miss" for a press that hit nothing
  std::string object;  // path of the object from its root ("Root/Panel/Button"); "" for a miss
  int touch = 0;       // finger id; -1 for the mouse
  engine::Value value; // bool (OnPress, OnSelect), Vector3 (OnDrag), or none
};

// The touch being delivered, readable from a receiver (a slider reads the finger's position).
struct TouchContext {
  int touch = 0;
  engine::Vector2 position{0.f};
  engine::Vector2 delta{0.f};
  engine::Vector2 start{0.f};
  engine::Ref<engine::GameObject> pressed;
};

// "Root/Panel/Button": the names from the object's root down to it.
std::string PathOf(const engine::GameObject& go);

class EventSystem {
 public:
  explicit EventSystem(engine::Engine& engine);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // The current engine's event system, made on first use.
  static EventSystem& Get();
  // The current engine's event system when one was made.
  static EventSystem* Find();
  // The touch being delivered right now, or none outside a delivery.
  static const TouchContext* current();

  // Pixels a touch may move from where it went down and still click.
  float dragThreshold = 10.f;
  // Real seconds between two clicks on one object that make a double click.
  float doubleClickTime = 0.25f;

  // Top object that takes a touch at the screen point, or none.
  engine::Ref<engine::GameObject> Raycast(const engine::Vector2& screen) const;
  // The object's hit area in screen pixels; none when it takes no touches (inactive, no enabled
  // box collider and no hit-target widget).
  static std::optional<engine::Rect> HitArea(const engine::GameObject& go);
  // See the top of this file.
  static int RaycastDepth(const engine::GameObject& go);
  // Inside a ui::Root.
  static bool IsUnderRoot(const engine::GameObject& go);

  // The object a finger (-1: the mouse) holds down, or none.
  engine::Ref<engine::GameObject> pressedObject(int touch) const;
  bool IsPressed(const engine::GameObject& go) const;
  // Every finger currently down on some object.
  std::vector<int> activeTouches() const;

  engine::Ref<engine::GameObject> selectedObject() const { return selected_; }
  // Sends "OnSelect"(false) to the old selection and "OnSelect"(true) to the new one.
  void selectedObject(engine::Ref<engine::GameObject> go);

  // Sends the notification to every component of an active object and records it.
  void Notify(engine::GameObject& go, std::string_view message, const engine::Value& arg = {});

  const std::vector<EventRecord>& events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // The recorded events of one kind; with `object`, only those whose path is `object` or ends
  // in "/" + `object`.
  std::vector<EventRecord> EventsOf(std::string_view kind, std::string_view object = {}) const;
  // Keeps about the last `n` events (the oldest go in batches; the default keeps 10000).
  void MaxEvents(std::size_t n) { max_events_ = n; }

  // The frame's touch and mouse input; run by the BeginFrame hook.
  void ProcessInput();

 private:
  struct TouchState {
    int id = 0;
    engine::Ref<engine::GameObject> pressed;
    engine::Vector2 start{0.f};
    engine::Vector2 position{0.f};
    bool dragged = false;        // wandered beyond the threshold: no click
    bool drag_started = false;   // OnDragStart sent
  };

  TouchState* Tracked(int id);
  void Press(int id, const engine::Vector2& pos);
  void Move(int id, const engine::Vector2& pos, const engine::Vector2& delta);
  void Release(int id, const engine::Vector2& pos, bool allow_click);
  void Record(std::string_view kind, const engine::GameObject* go, const engine::Value& value);
  void Deliver(engine::GameObject& go, std::string_view message, const engine::Value& arg);

  engine::Engine& engine_;
  int hook_ = 0;
  std::vector<TouchState> touches_;
  bool mouse_down_ = false;
  engine::Vector2 last_mouse_{0.f};
  engine::Ref<engine::GameObject> selected_;
  engine::Ref<engine::GameObject> last_click_;
  double last_click_time_ = -1.0;
  TouchContext context_;
  int current_touch_ = 0;
  std::vector<EventRecord> events_;
  std::size_t max_events_ = 10000;
};

// The top of a UI tree: objects below a root take touches. With a UI camera set, the root keeps
// that camera matching the UI space: orthographic, half the screen height high, centred on the
// screen and looking along +z from z = -1000, so its ScreenToWorldPoint maps a screen pixel to the
// same UI position.
class Root : public engine::Component {
 public:
  Root() = default;

  const engine::Ref<engine::Camera>& uiCamera() const { return camera_; }
  void uiCamera(engine::Ref<engine::Camera> camera);

  void Awake() override;
  void Update() override;

  // Fits a camera to the UI space of the current screen size.
  static void FitCamera(engine::Camera& camera);

 private:
  engine::Ref<engine::Camera> camera_;
};

}  // namespace ui
