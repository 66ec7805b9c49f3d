#pragma once
// ui::Keyboard: the device's on-screen keyboard. Game code opens it with a starting text and reads
// `text`, `active` and `done` each frame; the host (or a test) types into the open keyboard and
// closes it with Done or Cancel. One keyboard is open at a time per engine: opening another
// closes the one before (it stays readable, inactive and not done).
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace ui {

enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress };

class Keyboard : public std::enable_shared_from_this<Keyboard> {
 public:
  static std::shared_ptr<Keyboard> Open(std::string text, KeyboardType type = KeyboardType::Default,
                                        bool autocorrection = true, bool multiline = false, bool secure = false,
                                        std::string placeholder = {});
  // The open keyboard of the current engine, or none.
  static std::shared_ptr<Keyboard> Current();
  static bool visible() { return Current() != nullptr; }

  const std::string& text() const { return text_; }
  void text(std::string value) { text_ = std::move(value); }
  // Open and waiting for input; active(false) closes it without done, active(true) opens it again
  // (unless it is done).
  bool active() const { return active_; }
  void active(bool value);
  // Closed with the done key, or cancelled.
  bool done() const { return done_; }
  bool wasCanceled() const { return canceled_; }
  KeyboardType type() const { return type_; }
  bool multiline() const { return multiline_; }
  bool secure() const { return secure_; }
  const std::string& placeholder() const { return placeholder_; }

  // Host side; ignored once the keyboard is closed.
  void Type(std::string_view characters);
  // Removes the last character (a whole UTF-8 sequence).
  void Backspace();
  void Done();
  void Cancel();

  Keyboard(std::string text, KeyboardType type, bool multiline, bool secure, std::string placeholder);

 private:
  void Close();

  std::string text_;
  KeyboardType type_;
  bool multiline_;
  bool secure_;
  std::string placeholder_;
  bool active_ = true;
  bool done_ = false;
  bool canceled_ = false;
};

}  // namespace ui
