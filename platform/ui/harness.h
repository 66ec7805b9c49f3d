#pragma once
// ui::harness: what a person does with the UI, for tests and the headless host.
//
// A widget is named by its object name ("confirm_button") or by a path ("Root/Panel/Button": the
// first name anywhere, then children by name); active objects are preferred, then inactive ones,
// each in creation order. Every input step goes through the same routing as real touches: it
// queues a touch at the centre of the object's hit area and steps the engine one frame of
// FrameTime() real seconds, so what the input caused is visible to the next check.
//
// An input step is refused (false, with the reason logged on channel "ui" and kept in LastError)
// when the object is missing, inactive, invisible (final alpha 0.001 or less, or a widget that is
// not drawn), takes no touches (no enabled box collider, no hit-target widget, not under a
// ui::Root), is a disabled button, or lies under another object that would take the touch.
// Nothing is queued then and no frame passes.
#include <optional>
#include <string>
#include <string_view>

#include "engine/game_object.h"
#include "engine/math.h"

namespace ui::harness {

// Real seconds per stepped frame; 1/60 by default (per engine).
void SetFrameTime(float seconds);
float FrameTime();

// The object by name or path, inactive ones included; none when there is no such object.
engine::Ref<engine::GameObject> Find(std::string_view name_or_path);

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
