#include "battle/hud_text.h"

#include <cmath>
#include <cstdint>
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
  // Past 1e15 tenths would not fit the whole-number path; non-finite values have words.
  if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", v);
    out += text;
    return;
  }
  // A float has 24 significant bits, so ten times it is exact in a double: rounding that to a
  // whole number (to nearest, ties to even) rounds the exact value as printf does.
  std::uint64_t tenths = static_cast<std::uint64_t>(std::fabs(std::nearbyint(v * 10.0)));
  char digits[24];
  char* p = digits + sizeof digits;
  *--p = static_cast<char>('0' + tenths % 10);
  *--p = '.';
  tenths /= 10;
  do {
    *--p = static_cast<char>('0' + tenths % 10);
    tenths /= 10;
  } while (tenths != 0);
  if (std::signbit(v)) *--p = '-';  // printf keeps the sign of values that round to zero
  out.append(p, static_cast<std::size_t>(digits + sizeof digits - p));
}

}  // namespace battle
