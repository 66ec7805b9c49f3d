/*
 * Turns script text into a list of checked steps, and a step back into its one-line text.
 * LoadScriptFile reads a file under a size limit and hands the text to ParseScript, which takes it
 * line by line, chooses by the first word and checks the arguments. Parsing stops at the first bad
 * line, and a result holds either a complete script or an error, so callers test `script` before
 * using it. Nothing is played here.
 */
#include "app/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>

namespace naval::app {
namespace {

// Splits at spaces, tabs and carriage returns, so a file with Windows line ends parses the same.
// Runs of blanks give no empty words: "click \t a\r" becomes "click" and "a".
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) out.push_back(std::exchange(word, {}));
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it out in the loop.
  if (!word.empty()) out.push_back(word);
  return out;
}

// The whole text has to be a number in range: "1.5s" stops at the "s" and is refused, and so is
// empty text. "nan" parses but fails both comparisons. `out` may already hold an out-of-range
// value when this returns false, so callers must not use it then.
bool Number(const std::string& text, float& out, float min, float max) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out >= min && out <= max;
}

// As Number, for integers: "2.5" stops at the dot and is refused, and a value too large for int
// comes back as an error from from_chars.
bool Whole(const std::string& text, int& out, int min, int max) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out >= min && out <= max;
}

// For limits in messages: std::to_string on a float would print 5 as "5.000000". Any fraction is
// cut off.
std::string WholeText(float v) { return std::to_string(static_cast<long long>(v)); }

}  // namespace

// The match is exact and case-sensitive, so "w" is not a key. A new key needs a row here before
// scripts can name it.
std::optional<engine::KeyCode> KeyByName(std::string_view name) {
  using engine::KeyCode;
  static const std::pair<std::string_view, KeyCode> kKeys[] = {
      {"W", KeyCode::W},         {"A", KeyCode::A},           {"S", KeyCode::S},
      {"D", KeyCode::D},         {"Q", KeyCode::Q},           {"E", KeyCode::E},
      {"Tab", KeyCode::Tab},     {"LeftShift", KeyCode::LeftShift}, {"RightShift", KeyCode::RightShift},
      {"Escape", KeyCode::Escape}, {"Space", KeyCode::Space}, {"Return", KeyCode::Return},
      {"UpArrow", KeyCode::UpArrow}, {"DownArrow", KeyCode::DownArrow},
      {"LeftArrow", KeyCode::LeftArrow}, {"RightArrow", KeyCode::RightArrow},
  };
  for (auto& [n, k] : kKeys)
    if (n == name) return k;
  return std::nullopt;
}

ScriptParse ParseScript(std::string_view text) {
  ScriptParse r;
  Script s;
  std::istringstream in{std::string(text)};
  std::string raw;
  int number = 0;
  // Reads the current line number by reference. `r.script` is set only after the loop, so the copy
  // returned here carries the error and none of the steps already parsed.
  auto fail = [&](const std::string& why) {
    r.error = "line " + std::to_string(number) + ": " + why;
    return r;
  };
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so errors name the line as an editor
    // shows it.
    ++number;
    // A '#' cuts the line wherever it stands, even inside a word: `type a#b` types "a", and `click
    // #3` is left without a widget and refused.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    auto w = Words(raw);
    if (w.empty()) continue;
    ScriptStep step;
    step.line = number;
    const std::string& verb = w[0];
    if (verb == "wait") {
      step.kind = ScriptStep::Kind::Wait;
      if (w.size() != 2 || !Number(w[1], step.seconds, 0.f, kMaxWaitSeconds))
        return fail("wait takes seconds from 0 to " + WholeText(kMaxWaitSeconds));
    } else if (verb == "frames") {
      step.kind = ScriptStep::Kind::Frames;
      if (w.size() != 2 || !Whole(w[1], step.frames, 0, kMaxFrames))
        return fail("frames takes a whole number from 0 to " + std::to_string(kMaxFrames));
    } else if (verb == "press" || verb == "release" || verb == "tap" || verb == "click") {
      step.kind = verb == "press"     ? ScriptStep::Kind::Press
                  : verb == "release" ? ScriptStep::Kind::Release
                  : verb == "tap"     ? ScriptStep::Kind::Tap
                                      : ScriptStep::Kind::Click;
      if (w.size() != 2) return fail(verb + " takes one widget name or path");
      step.widget = w[1];
    } else if (verb == "drag") {
      step.kind = ScriptStep::Kind::Drag;
      if (w.size() != 4 || !Number(w[2], step.dx, -kMaxDragPixels, kMaxDragPixels) ||
          !Number(w[3], step.dy, -kMaxDragPixels, kMaxDragPixels))
        return fail("drag takes a widget and DX DY, pixels from -" + WholeText(kMaxDragPixels) + " to " +
                    WholeText(kMaxDragPixels));
      step.widget = w[1];
    } else if (verb == "key") {
      if (w.size() != 3 || (w[1] != "down" && w[1] != "up")) return fail("key takes down|up and a key name");
      auto key = KeyByName(w[2]);
      if (!key) return fail("unknown key '" + w[2] + "'");
      step.kind = w[1] == "down" ? ScriptStep::Kind::KeyDown : ScriptStep::Kind::KeyUp;
      step.key = *key;
      // The key's name is kept in `widget` because Describe prints it from there.
      step.widget = w[2];
    } else if (verb == "type") {
      step.kind = ScriptStep::Kind::Type;
      // Works on the raw line, since Words would lose the spacing inside the text. The verb is the
      // first word, so the first "type" found is the verb itself. For "type  Admiral Nelson " the
      // text begins at 6 and ends at 19, which gives 14 characters.
      const std::size_t at = raw.find("type") + 4;
      const std::size_t begin = raw.find_first_not_of(" \t", at);
      const std::size_t end = raw.find_last_not_of(" \t\r");
      if (begin == std::string::npos || end < begin) return fail("type takes the text to type");
      step.widget = raw.substr(begin, end - begin + 1);
    } else if (verb == "keyboard") {
      if (w.size() != 2 || (w[1] != "done" && w[1] != "cancel")) return fail("keyboard takes done or cancel");
      step.kind = w[1] == "done" ? ScriptStep::Kind::KeyboardDone : ScriptStep::Kind::KeyboardCancel;
    } else {
      return fail("unknown step '" + verb + "'");
    }
    s.steps.push_back(std::move(step));
  }
  // A text with only blanks and comments gets here too and gives a script with no steps, not an
  // error.
  r.script = std::move(s);
  return r;
}

ScriptParse LoadScriptFile(const std::string& path) {
  ScriptParse r;
  auto fail = [&](const std::string& why) {
    r.error = "the script " + path + " " + why;
    return r;
  };
  // Non-blocking: a FIFO with no writer must not hold the run up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  const std::string unreadable = "cannot read the script " + path + ": ";
  if (fd < 0) {
    r.error = unreadable + std::strerror(errno);
    return r;
  }
  // Closes the descriptor on each of the returns below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor, not the path, so the checks hold for the very file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    r.error = unreadable + std::strerror(errno);
    return r;
  }
  // Opening a folder read-only succeeds, so it has to be caught here to get a clear message.
  if (S_ISDIR(st.st_mode)) return fail("is a folder, not a file");
  if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
  const std::string limit = "is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
  if (static_cast<std::size_t>(st.st_size) > kMaxScriptBytes) return fail(limit);
  std::string text;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any data came; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = unreadable + std::strerror(errno);
      return r;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    // It may grow while it is read.
    if (text.size() > kMaxScriptBytes) return fail(limit);
  }
  r = ParseScript(text);
  if (!r.script) r.error = path + ": " + r.error;
  return r;
}

// Gives the step in the form ParseScript reads, for example "key down Escape". A new kind needs
// its own case here, or its description comes out empty.
std::string Describe(const ScriptStep& s) {
  std::ostringstream o;
  switch (s.kind) {
    case ScriptStep::Kind::Wait: o << "wait " << s.seconds; break;
    case ScriptStep::Kind::Frames: o << "frames " << s.frames; break;
    case ScriptStep::Kind::Press: o << "press " << s.widget; break;
    case ScriptStep::Kind::Release: o << "release " << s.widget; break;
    case ScriptStep::Kind::Drag: o << "drag " << s.widget << " " << s.dx << " " << s.dy; break;
    case ScriptStep::Kind::Tap: o << "tap " << s.widget; break;
    case ScriptStep::Kind::Click: o << "click " << s.widget; break;
    case ScriptStep::Kind::KeyDown: o << "key down " << s.widget; break;
    case ScriptStep::Kind::KeyUp: o << "key up " << s.widget; break;
    case ScriptStep::Kind::Type: o << "type " << s.widget; break;
    case ScriptStep::Kind::KeyboardDone: o << "keyboard done"; break;
    case ScriptStep::Kind::KeyboardCancel: o << "keyboard cancel"; break;
  }
  return o.str();
}

}  // namespace naval::app
