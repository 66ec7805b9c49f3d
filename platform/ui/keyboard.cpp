/*
 * Keeps one open keyboard per engine in a host extension and passes that place on when another
 * opens. Typing changes the text only while the keyboard is active, and Done, Cancel and
 * active(false) all end in Close.
 */
#include "ui/keyboard.h"

#include "engine/engine.h"

namespace ui {
namespace {

// The engine's open keyboard.
struct KeyboardHost {
  explicit KeyboardHost(engine::Engine&) {}
  std::shared_ptr<Keyboard> open;
};

}  // namespace

Keyboard::Keyboard(std::string text, KeyboardType type, bool multiline, bool secure, std::string placeholder)
    : text_(std::move(text)), type_(type), multiline_(multiline), secure_(secure), placeholder_(std::move(placeholder)) {}

std::shared_ptr<Keyboard> Keyboard::Open(std::string text, KeyboardType type, bool /*autocorrection*/, bool multiline,
                                         bool secure, std::string placeholder) {
  auto& host = engine::Engine::Current().Extension<KeyboardHost>();
  if (host.open) host.open->active_ = false;
  host.open = std::make_shared<Keyboard>(std::move(text), type, multiline, secure, std::move(placeholder));
  return host.open;
}

std::shared_ptr<Keyboard> Keyboard::Current() {
  auto* host = engine::Engine::Current().FindExtension<KeyboardHost>();
  return host && host->open && host->open->active_ ? host->open : nullptr;
}

void Keyboard::Close() {
  active_ = false;
  // A keyboard that was replaced earlier may be closed late; the test keeps it from clearing the
  // newer one out of the host.
  if (auto* host = engine::Engine::Current().FindExtension<KeyboardHost>(); host && host->open.get() == this)
    host->open.reset();
}

void Keyboard::active(bool value) {
  if (!value) {
    Close();
    return;
  }
  if (done_ || active_) return;
  auto& host = engine::Engine::Current().Extension<KeyboardHost>();
  if (host.open) host.open->active_ = false;
  // Needs a keyboard already owned by a shared_ptr, as Open creates it.
  host.open = shared_from_this();
  active_ = true;
}

void Keyboard::Type(std::string_view characters) {
  if (!active_) return;
  for (char c : characters) {
    if (c == '\n' && !multiline_) {
      Done();
      return;
    }
    text_.push_back(c);
  }
}

void Keyboard::Backspace() {
  if (!active_ || text_.empty()) return;
  // Steps back over continuation bytes to the lead byte. For 21 C3 A9, n goes from 2 to 1, and the
  // erase leaves "!".
  std::size_t n = text_.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
  text_.erase(n);
}

void Keyboard::Done() {
  if (!active_) return;
  done_ = true;
  Close();
}

void Keyboard::Cancel() {
  if (!active_) return;
  // Flags are set before Close, which drops the host's reference, possibly the last one.
  done_ = true;
  canceled_ = true;
  Close();
}

}  // namespace ui
