#pragma once
// ui::harness: what a person does with the UI, for tests and the headless host.
//
// A widget is named by its object name ("confirm_button") or by a path ("Root/Panel/Button": the
// first name anywhere, then children by name); active objects are preferred, then inactive ones,
// each in creation order. An input step takes, of the objects that carry the name, the first one
// a touch would reach (seven day items each with a "get_daily_bonus" button: the claimable one);
// when none would, it is refused with the reason of the first. Every input step goes through the
// same routing as real touches: it queues a touch at the centre of the object's hit area and
// steps the engine one frame of FrameTime() real seconds, so what the input caused is visible to
// the next check.
//
// An input step is refused (false, with the reason logged on channel "ui" and kept in LastError)
// when the object is missing, inactive, invisible (final alpha 0.001 or less, or a widget that is
// not drawn), takes no touches (no enabled box collider, no hit-target widget, not under a
// ui::Root), is a disabled button, or lies under another object that would take the touch.
// Nothing is queued then and no frame passes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"

namespace ui::harness {

// Real seconds per stepped frame; 1/60 by default (per engine).
void SetFrameTime(float seconds);
float FrameTime();

// The object by name or path, inactive ones included; none when there is no such object.
engine::Ref<engine::GameObject> Find(std::string_view name_or_path);
// Every object by that name or path: active ones first, then inactive ones, in creation order.
std::vector<engine::Ref<engine::GameObject>> FindAll(std::string_view name_or_path);
// The object an input step on that name or path would touch; none (reason in LastError) when
// none of them takes a touch.
engine::Ref<engine::GameObject> Touchable(std::string_view name_or_path);

// A widget a person could touch now.
struct Entry {
  // Its object name when that alone reaches it, else its path from the root.
  std::string name;
  std::string path;
  engine::Ref<engine::GameObject> object;
};
// Every object a touch would reach now, in creation order.
std::vector<Entry> List();

// Press in one frame, release in the next.
bool Click(std::string_view name_or_path);
// Press and release within one frame.
bool Tap(std::string_view name_or_path);
// Puts a finger down on the object and keeps it there.
bool Press(std::string_view name_or_path);
// Lifts the finger that Press put on the object (where the finger is now).
bool Release(std::string_view name_or_path);
// Moves the finger on the object by `delta` pixels in one frame, pressing it first when no
// harness finger holds it; the finger stays down.
bool Drag(std::string_view name_or_path, const engine::Vector2& delta);
// The same steps on an object found before (for instance by List).
bool Click(const engine::Ref<engine::GameObject>& object);
bool Tap(const engine::Ref<engine::GameObject>& object);
// One finger on the screen where no widget takes it (the first free point from the centre
// outwards): it goes down, moves by `delta` pixels in one frame and lifts: three frames.
bool Finger(const engine::Vector2& delta);
// Two fingers on free points beside the centre, 100 pixels apart, that move apart by `gap`
// pixels (together for a negative gap), at most 10 pixels a frame, then lift.
bool Pinch(float gap);
// Why the last step was refused; "" after a step that went through.
const std::string& LastError();

// Types into the open keyboard and steps a frame; false when no keyboard is open.
bool Type(std::string_view text);
// Presses the keyboard's done (or cancel) key and steps a frame; false when none is open.
bool KeyboardDone();
bool KeyboardCancel();

// Read-backs. Text and sprite reads take the object's own label or sprite, else the first one
// below it. None (and a log line) when the object or the widget is missing.
std::optional<std::string> Text(std::string_view name_or_path);
std::optional<std::string> StrippedText(std::string_view name_or_path);
std::optional<std::string> SpriteName(std::string_view name_or_path);
std::optional<float> Fill(std::string_view name_or_path);
// Final alpha: the object's and its ancestors' widget and panel alphas multiplied.
std::optional<float> Alpha(std::string_view name_or_path);
// Active and drawn (see Widget::isVisible); for an object without a widget, active with a final
// alpha above 0.001. False for a missing object.
bool IsVisible(std::string_view name_or_path);

}  // namespace ui::harness
