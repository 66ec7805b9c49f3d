/*
 * Runs a text field against the on-screen keyboard. While the field is selected, Update takes the
 * keyboard's text through Validate every frame, writes the accepted text back and hands it to
 * value(), which updates the label and raises onChange if the text differs. Selection arrives
 * through isSelected, which also tells the EventSystem, or through the OnSelect message; both end
 * in Select, where the keyboard is opened or closed.
 */
#include "ui/input.h"

#include "engine/game_object.h"
#include "ui/event_system.h"

namespace ui {
namespace {

// UTF-8 decoding and encoding of code points; a broken byte reads as itself.
std::u32string Decode(const std::string& s) {
  // The lead byte gives the number of bytes that follow, and its mask shrinks with that number.
  // For C3 A9, extra is 1, C3 & 1F gives 3, and (3 << 6) | 29 gives E9, the code point of "é".
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the string is read byte by byte, which keeps the index in
    // the loop below in range.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) extra = 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char32_t c) { return c >= 'a' && c <= 'z'; }

// The character as the validation takes it at `pos` of `text`, or 0.
char32_t Check(InputValidation v, const std::u32string& text, std::size_t pos, char32_t ch) {
  switch (v) {
    case InputValidation::None: return ch;
    case InputValidation::Integer:
      if (IsDigit(ch)) return ch;
      // Validate passes the text kept so far, so a minus is taken only as the first kept
      // character.
      return ch == '-' && pos == 0 && text.find(U'-') == std::u32string::npos ? ch : 0;
    case InputValidation::Float:
      if (IsDigit(ch)) return ch;
      if (ch == '-') return pos == 0 && text.find(U'-') == std::u32string::npos ? ch : 0;
      return ch == '.' && text.find(U'.') == std::u32string::npos ? ch : 0;
    case InputValidation::Alphanumeric:
      return IsDigit(ch) || IsUpper(ch) || IsLower(ch) ? ch : 0;
    case InputValidation::Username:
      if (IsUpper(ch)) return ch - 'A' + 'a';
      return IsLower(ch) || IsDigit(ch) || ch == '_' ? ch : 0;
    case InputValidation::Name: {
      // The start of the text counts as following a space: the first letter is raised and a
      // leading space is refused.
      const char32_t before = pos > 0 ? text[pos - 1] : U' ';
      if (ch == ' ') return pos > 0 && before != ' ' ? ch : 0;
      if (!IsUpper(ch) && !IsLower(ch)) return 0;
      const bool starts_word = before == ' ';
      if (starts_word && IsLower(ch)) return ch - 'a' + 'A';
      if (!starts_word && IsUpper(ch)) return ch - 'A' + 'a';
      return ch;
    }
  }
  return ch;
}

}  // namespace

std::string Input::Validate(const std::string& text) const {
  const std::u32string in = Decode(text);
  std::u32string kept;
  for (char32_t ch : in) {
    // Only kept characters count towards the limit; refused ones use up no room.
    if (characterLimit > 0 && kept.size() >= static_cast<std::size_t>(characterLimit)) break;
    char32_t c = Check(validation, kept, kept.size(), ch);
    if (c != 0 && onValidate) {
      std::string so_far;
      for (char32_t k : kept) Encode(k, so_far);
      // The callback sees only what the built-in rule accepted, and may swap the character; its
      // answer is not checked against that rule again.
      c = onValidate(so_far, static_cast<int>(kept.size()), c);
    }
    if (c != 0) kept.push_back(c);
  }
  std::string out;
  for (char32_t k : kept) Encode(k, out);
  return out;
}

Label* Input::TheLabel() const {
  if (label) return label.get();
  return GetComponent<Label>().get();
}

void Input::ShowValue() {
  if (Label* l = TheLabel()) l->text(value_.empty() && !selected_ ? default_text_ : value_);
}

void Input::defaultText(std::string text) {
  default_text_ = std::move(text);
  ShowValue();
}

void Input::value(std::string text) {
  text = Validate(text);
  if (text == value_) {
    ShowValue();
    return;
  }
  // Value and label are both up to date before onChange runs, so a handler reads the new text.
  value_ = std::move(text);
  ShowValue();
  onChange();
}

void Input::Awake() {
  EventSystem::Get();
  ShowValue();
}

void Input::Select(bool on) {
  // A repeated call must stop here, or it would overwrite original_ and open a second keyboard.
  if (on == selected_) return;
  selected_ = on;
  if (on) {
    original_ = value_;
    keyboard_.value = Keyboard::Open(value_, keyboardType);
  } else if (keyboard_.value) {
    keyboard_.value->active(false);
    keyboard_.value.reset();
  }
  ShowValue();
}

void Input::isSelected(bool value) {
  if (value) {
    EventSystem::Get().selectedObject(engine::Ref<engine::GameObject>(&gameObject()));
  } else if (EventSystem* events = EventSystem::Find(); events && events->selectedObject() == &gameObject()) {
    events->selectedObject(nullptr);
  }
  Select(value);
}

void Input::Update() {
  // This copy keeps the keyboard alive after the field drops its own reference further down.
  std::shared_ptr<Keyboard> kb = keyboard_.value;
  if (!selected_ || !kb) return;
  const std::string taken = Validate(kb->text());
  if (taken != kb->text()) kb->text(taken);
  value(taken);
  if (!kb->done()) {
    // Closed by someone else (another keyboard opened): the field lets go.
    if (!kb->active()) isSelected(false);
    return;
  }
  // Dropped before the cancel or submit step, so those handlers find keyboard() empty and Select
  // has nothing left to close.
  keyboard_.value.reset();
  if (kb->wasCanceled()) {
    value(original_);
  } else {
    onSubmit();
  }
  isSelected(false);
}

void Input::OnDisable() {
  if (selected_) isSelected(false);
}

bool Input::OnMessage(std::string_view method, const engine::Value& arg) {
  if (method != "OnSelect") return false;
  // A disabled field still reports the message as handled; an argument that is not a bool
  // deselects.
  if (enabled()) Select(arg.Get<bool>().value_or(false));
  return true;
}

}  // namespace ui
