#include "battle/hud_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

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

void AppendTenths(std::string& out, float value) {
  const double v = value;
  char text[64];  // the largest float takes 41
  if (!std::isfinite(v)) {
    std::snprintf(text, sizeof text, "%.1f", v);  // the words printf has for them
    out += text;
    return;
  }
  // to_chars rounds the exact value as printf does, keeping the sign of values that round to zero.
  const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
  out.append(text, written.ptr);
}

}  // namespace battle
