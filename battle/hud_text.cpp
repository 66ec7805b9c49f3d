#include "battle/hud_text.h"

#include "ui/label.h"

namespace battle {

std::string EscapeMarkup(std::string_view text) {
  static constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '[') out.append(kZeroWidthSpace);
  }
  return out;
}

std::string PadTo(std::string_view text, std::size_t width, bool front) {
  const int count = ui::CharacterCount(text);
  std::string out(text);
  if (count >= 0 && static_cast<std::size_t>(count) < width) {
    const std::string blanks(width - static_cast<std::size_t>(count), ' ');
    out = front ? blanks + out : out + blanks;
  }
  return out;
}

}  // namespace battle
