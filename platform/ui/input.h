#pragma once
// ui::Input: a text field. Selecting it (a press on its object, or isSelected(true)) opens the
// on-screen keyboard with the field's value; while selected it takes the keyboard's text every
// frame, through its validation and character limit (what is refused is removed from the keyboard
// too). The done key submits (onSubmit) and deselects; cancel puts the value back as it was when
// the field was selected. The label shows the value, or defaultText while the value is empty and
// the field is not selected.
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "ui/callback.h"
#include "ui/keyboard.h"
#include "ui/label.h"

namespace ui {

enum class InputValidation {
  None,
  Integer,       // digits, a minus sign first
  Float,         // digits, one point, a minus sign first
  Alphanumeric,  // ASCII letters and digits
  Username,      // lower-case ASCII letters (upper case is lowered), digits and '_'
  Name,          // letters and single spaces; each word starts upper-case, the rest lower-case
};

class Input : public engine::Component {
 public:
  Input() = default;

  // The label that shows the value; none takes the label on the same object.
  engine::Ref<Label> label;
  // Characters (code points) at most; 0 for no limit.
  int characterLimit = 0;
  InputValidation validation = InputValidation::None;
  KeyboardType keyboardType = KeyboardType::Default;
  // Extra check of each character: given the text so far, the insert position and the character,
  // returns the character to insert, or 0 to refuse it. Runs after `validation`.
  std::function<char32_t(const std::string& text, int position, char32_t ch)> onValidate;
  // After the value changed.
  Callback<> onChange;
  // When the done key closed the keyboard.
  Callback<> onSubmit;

  // Shown while the value is empty and the field is not selected.
  const std::string& defaultText() const { return default_text_; }
  void defaultText(std::string text);

  const std::string& value() const { return value_; }
  // Validated and cut to the limit; the label follows.
  void value(std::string text);
  // The text as this field would take it.
  std::string Validate(const std::string& text) const;

  bool isSelected() const { return selected_; }
  void isSelected(bool value);
  // The keyboard this field opened, while it is open.
  std::shared_ptr<Keyboard> keyboard() const { return keyboard_.value; }

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  bool OnMessage(std::string_view method, const engine::Value& arg) override;

 private:
  Label* TheLabel() const;
  void ShowValue();
  void Select(bool on);

  std::string default_text_;
  std::string value_;
  bool selected_ = false;
  std::string original_;
  NotCopied<std::shared_ptr<Keyboard>> keyboard_;
};

}  // namespace ui
