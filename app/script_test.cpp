#include "app/script.h"

#include <gtest/gtest.h>

namespace naval::app {
namespace {

using Kind = ScriptStep::Kind;

TEST(Script, ParsesEveryStepWithCommentsAndBlanks) {
  auto r = ParseScript(
      "# approach\n"
      "wait 1.5\n"
      "\n"
      "press fire   # hold\n"
      "drag Control 12 -3.5\n"
      "frames 3\n"
      "release fire\n"
      "tap Gear/Up\n"
      "click Back\n"
      "key down W\n"
      "key up W\n");
  ASSERT_TRUE(r.script) << r.error;
  const auto& s = r.script->steps;
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0].kind, Kind::Wait);
  EXPECT_FLOAT_EQ(s[0].seconds, 1.5f);
  EXPECT_EQ(s[0].line, 2);
  EXPECT_EQ(s[1].kind, Kind::Press);
  EXPECT_EQ(s[1].widget, "fire");
  EXPECT_EQ(s[2].kind, Kind::Drag);
  EXPECT_FLOAT_EQ(s[2].dx, 12.f);
  EXPECT_FLOAT_EQ(s[2].dy, -3.5f);
  EXPECT_EQ(s[3].frames, 3);
  EXPECT_EQ(s[5].widget, "Gear/Up");
  EXPECT_EQ(s[7].kind, Kind::KeyDown);
  EXPECT_EQ(s[7].key, engine::KeyCode::W);
  EXPECT_EQ(Describe(s[2]), "drag Control 12 -3.5");
}

TEST(Script, TypesTheRestOfTheLineIntoTheKeyboard) {
  auto r = ParseScript("type  Old Salt   # the name\nkeyboard done\nkeyboard cancel\n");
  ASSERT_TRUE(r.script) << r.error;
  const auto& s = r.script->steps;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, Kind::Type);
  EXPECT_EQ(s[0].widget, "Old Salt");
  EXPECT_EQ(s[1].kind, Kind::KeyboardDone);
  EXPECT_EQ(s[2].kind, Kind::KeyboardCancel);
  EXPECT_EQ(Describe(s[0]), "type Old Salt");
}

TEST(Script, RefusesBadLinesNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"wait\n", "line 1: wait"},
      {"wait -1\n", "line 1: wait"},
      {"wait nan\n", "line 1: wait"},
      {"wait 1\nfly away\n", "line 2: unknown step"},
      {"press\n", "line 1: press"},
      {"drag a 1\n", "line 1: drag"},
      {"key down Banana\n", "unknown key"},
      {"key sideways W\n", "down|up"},
      {"frames 1.5\n", "frames"},
      {"type   \n", "type takes"},
      {"keyboard later\n", "keyboard takes"},
  };
  for (const Case& c : cases) {
    auto r = ParseScript(c.text);
    EXPECT_FALSE(r.script) << c.text;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace naval::app
