#pragma once
// Colours: four floats (r, g, b, a), nominally 0..1, and the 8-bit form textures store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine {

struct Color {
  float r = 0.f;
  float g = 0.f;
  float b = 0.f;
  float a = 0.f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}

  static const Color white;
  static const Color black;
  static const Color red;
  static const Color green;
  static const Color blue;
  static const Color yellow;
  static const Color cyan;
  static const Color magenta;
  static const Color gray;
  static const Color grey;
  static const Color clear;

  constexpr Vector4 ToVector4() const { return Vector4(r, g, b, a); }
  float& operator[](int i) { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
  float operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }

  // Luminance weights of the original engine.
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr float maxColorComponent() const {
    float m = r > g ? r : g;
    return m > b ? m : b;
  }
  constexpr Color WithAlpha(float alpha) const { return Color(r, g, b, alpha); }

  static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return Color(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t);
  }
  static constexpr Color Lerp(const Color& x, const Color& y, float t) {
    return LerpUnclamped(x, y, t < 0.f ? 0.f : (t > 1.f ? 1.f : t));
  }

  // "rrggbb" or "rrggbbaa" (a leading '#' is allowed), hex digits of either case; each byte / 255.
  // None for any other text.
  static std::optional<Color> FromHex(std::string_view text);
  // "RRGGBB" (or "RRGGBBAA"), each channel clamped and rounded to a byte.
  std::string ToHex(bool with_alpha = false) const;
  // "RGBA(1.000, 0.500, 0.000, 1.000)", C locale.
  std::string ToString() const;

  constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color Color::white{1.f, 1.f, 1.f, 1.f};
inline constexpr Color Color::black{0.f, 0.f, 0.f, 1.f};
inline constexpr Color Color::red{1.f, 0.f, 0.f, 1.f};
inline constexpr Color Color::green{0.f, 1.f, 0.f, 1.f};
inline constexpr Color Color::blue{0.f, 0.f, 1.f, 1.f};
inline constexpr Color Color::yellow{1.f, 0.921568632f, 0.0156862754f, 1.f};
inline constexpr Color Color::cyan{0.f, 1.f, 1.f, 1.f};
inline constexpr Color Color::magenta{1.f, 0.f, 1.f, 1.f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.f};
inline constexpr Color Color::clear{0.f, 0.f, 0.f, 0.f};

constexpr Color operator+(const Color& x, const Color& y) { return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a); }
constexpr Color operator-(const Color& x, const Color& y) { return Color(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a); }
constexpr Color operator*(const Color& x, const Color& y) { return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
constexpr Color operator*(const Color& x, float s) { return Color(x.r * s, x.g * s, x.b * s, x.a * s); }
constexpr Color operator*(float s, const Color& x) { return x * s; }
constexpr Color operator/(const Color& x, float s) { return Color(x.r / s, x.g / s, x.b / s, x.a / s); }

// Eight bits per channel, as stored in RGBA32 textures.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel clamped to 0..1 and rounded to the nearest of 0..255.
  static constexpr Color32 From(const Color& c) { return Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)); }
  // One channel clamped to 0..1 and rounded half away from zero to 0..255 (as lround: v * 255 is
  // positive, and exact in a double plus 0.5).
  static constexpr std::uint8_t ToByte(float v) {
    if (!(v > 0.f)) return 0;  // NaN and negatives
    if (v >= 1.f) return 255;
    return static_cast<std::uint8_t>(static_cast<double>(v * 255.f) + 0.5);
  }
  constexpr Color ToColor() const { return Color(r / 255.f, g / 255.f, b / 255.f, a / 255.f); }

  constexpr bool operator==(const Color32&) const = default;
};

}  // namespace engine
