/*
 * Converts colours to and from hex text and formats them for reading. Parsing turns pairs of
 * digits into channels, and writing goes through Color32::ToByte, so out-of-range channels are
 * clamped.
 */
#include "engine/color.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Returns -1 for anything but a hex digit, which the parser tests for.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha starts at 1, so six digits give an opaque colour.
  float channel[4] = {0.f, 0.f, 0.f, 1.f};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For example, "D2" gives 13 * 16 + 2 = 210, stored as 210 / 255.
    channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return Color(channel[0], channel[1], channel[2], channel[3]);
}

std::string Color::ToHex(bool with_alpha) const {
  // Eight digits and the terminating zero.
  char buf[9];
  if (with_alpha)
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", Color32::ToByte(r), Color32::ToByte(g), Color32::ToByte(b), Color32::ToByte(a));
  else
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", Color32::ToByte(r), Color32::ToByte(g), Color32::ToByte(b));
  return buf;
}

std::string Color::ToString() const {
  // to_chars is locale-independent, unlike printf.
  std::string out = "RGBA(";
  const float channels[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, channels[i], std::chars_format::fixed, 3);
    out.append(buf, res.ptr);
    out += i < 3 ? ", " : ")";
  }
  return out;
}


}  // namespace engine
