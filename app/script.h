#pragma once
// Scripts of HUD inputs for the headless host. One step a line, '#' starts a comment:
//   wait SECONDS            let game run for that long (at the host's frame rate)
//   frames N                let N frames pass
//   press WIDGET            put a finger down on a widget (by object name or path) and keep it there
//   release WIDGET          lift the finger that holds it
//   drag WIDGET DX DY       move the finger that holds it by DX, DY pixels
//   tap WIDGET | click WIDGET
//   key down KEY | key up KEY      (W, S, A, D, Tab, LeftShift, Escape, Space ...)
//   type TEXT               replace the open on-screen keyboard's text by TEXT (the rest of the line)
//   keyboard done | keyboard cancel
// Numbers are bounded: a wait of at most kMaxWaitSeconds, at most kMaxFrames frames, drags of at
// most kMaxDragPixels either way. A script file is a regular file of at most kMaxScriptBytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace naval::app {

inline constexpr float kMaxWaitSeconds = 86400.f;
inline constexpr int kMaxFrames = 10'000'000;
inline constexpr float kMaxDragPixels = 10000.f;
inline constexpr std::size_t kMaxScriptBytes = 1 << 20;

struct ScriptStep {
  enum class Kind { Wait, Frames, Press, Release, Drag, Tap, Click, KeyDown, KeyUp, Type, KeyboardDone, KeyboardCancel };
  Kind kind = Kind::Wait;
  std::string widget;  // the widget, the key's name, or the text typed
  float seconds = 0.f;
  int frames = 0;
  float dx = 0.f, dy = 0.f;
  engine::KeyCode key = engine::KeyCode::None;
  int line = 0;
};

struct Script {
  std::vector<ScriptStep> steps;
};

struct ScriptParse {
  std::optional<Script> script;
  std::string error;  // "line N: ..." when the script is refused
};

ScriptParse ParseScript(std::string_view text);
// Reads and parses the script at `path`; a one-line error naming the file when it is not a
// readable regular file of bounded size, or does not parse. Never blocks on a pipe or device.
ScriptParse LoadScriptFile(const std::string& path);
std::optional<engine::KeyCode> KeyByName(std::string_view name);
std::string Describe(const ScriptStep& step);

}  // namespace naval::app
