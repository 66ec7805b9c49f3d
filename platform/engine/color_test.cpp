/*
 * Tests colour parsing, formatting, blending and conversion to bytes. Expected channels are
 * written as byte / 255, the same division the parser makes, so they can be compared exactly.
 */
#include "engine/color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using engine::Color;
using engine::Color32;

// The rejected texts cover wrong lengths, a bad digit and a '#' with nothing after it.
TEST(ColorHex, ParsesSixAndEightDigitsOfEitherCase) {
  struct Case {
    std::string text;
    std::optional<Color> expected;
  } cases[] = {
      {"ff5809", Color(1.f, 88.f / 255.f, 9.f / 255.f, 1.f)},
      {"#D2691E", Color(210.f / 255.f, 105.f / 255.f, 30.f / 255.f, 1.f)},
      {"00F5FF80", Color(0.f, 245.f / 255.f, 1.f, 128.f / 255.f)},
      {"c5c5c5", Color(197.f / 255.f, 197.f / 255.f, 197.f / 255.f, 1.f)},
      {"", std::nullopt},
      {"ff580", std::nullopt},
      {"ff58091", std::nullopt},
      {"gg0000", std::nullopt},
      {"#", std::nullopt},
      {"-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Color::FromHex(c.text), c.expected) << c.text;
  EXPECT_FLOAT_EQ(Color::FromHex("c5c5c5")->r, 0.77254903f);
}

TEST(ColorHex, WritesUpperCaseBytesRoundedAndClamped) {
  EXPECT_EQ(Color(1.f, 88.f / 255.f, 9.f / 255.f).ToHex(), "FF5809");
  // Clamping gives FF and 00; 0.5 * 255 = 127.5 rounds to 128 (80), and 63.75 to 64 (40).
  EXPECT_EQ(Color(2.f, -1.f, 0.5f, 0.25f).ToHex(true), "FF008040");
  for (const char* hex : {"000000", "FFFFFF", "0A7F80", "D2691E"}) EXPECT_EQ(Color::FromHex(hex)->ToHex(), hex);
  EXPECT_EQ(Color(1.f, 0.5f, 0.f, 1.f).ToString(), "RGBA(1.000, 0.500, 0.000, 1.000)");
}

TEST(ColorMath, LerpClampsAndBytesRound) {
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1.f));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2.f), Color::white);
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, -1.f), Color::black);
  EXPECT_EQ(Color::LerpUnclamped(Color::clear, Color(1, 1, 1, 1), 2.f), Color(2, 2, 2, 2));
  // The operators act on alpha too, so two halves add up to 1 again.
  EXPECT_EQ(Color::red * 0.5f + Color::blue * 0.5f, Color(0.5f, 0.f, 0.5f, 1.f));
  EXPECT_EQ(Color::grey, Color::gray);
  // 0.499 * 255 = 127.2 rounds down to 127, while 0.5 reaches 128.
  EXPECT_EQ(Color32::From(Color(0.5f, 0.499f, 1.5f, -0.2f)), Color32(128, 127, 255, 0));
  // A byte divided by 255 comes back as the same byte: 197 is C5.
  EXPECT_EQ(Color32(197, 0, 255, 255).ToColor().ToHex(), "C500FF");
  EXPECT_FLOAT_EQ(Color(1.f, 0.f, 0.f).grayscale(), 0.299f);
  EXPECT_EQ(Color(engine::Vector4(0.1f, 0.2f, 0.3f, 0.4f)).ToVector4(), engine::Vector4(0.1f, 0.2f, 0.3f, 0.4f));
}

}  // namespace
