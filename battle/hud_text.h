#pragma once
// Texts of the battle HUD that carry colour markup around names that come from the server or
// from players. A name must never open or close markup of its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace battle {

// The text shown as typed inside marked-up labels: every '[' is followed by a zero-width space,
// so no bracket of the name can start a tag.
std::string EscapeMarkup(std::string_view text);

// `text` padded with blanks to `width` characters, at the end (or at the front with `front`);
// a longer text stays as it is.
std::string PadTo(std::string_view text, std::size_t width, bool front);

// Appends `value` as printf's "%.1f" writes it (the nearest tenth, ties to even), without the
// cost of printf for the read-outs that change every frame.
void AppendTenths(std::string& out, float value);

// A text showing up to two whole numbers, formatted again only when one of them changes.
class NumberText {
 public:
  template <class Format>
  const std::string& Of(long a, long b, Format&& format) {
    if (text_.empty() || a != a_ || b != b_) {
      text_ = format(a, b);
      a_ = a;
      b_ = b;
    }
    return text_;
  }

 private:
  long a_ = 0, b_ = 0;
  std::string text_;  // empty until formatted
};

}  // namespace battle
