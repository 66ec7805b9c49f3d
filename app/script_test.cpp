/*
 * Feeds script texts held in memory to ParseScript and checks what comes back. Accepted texts are
 * judged by the kind and fields of their steps, in order; refused ones by a piece of the error.
 * Two accepted steps also go through Describe, which must turn them back into script text.
 */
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
  // Stops the test here on a refusal, since the next line dereferences the optional.
  ASSERT_TRUE(r.script) << r.error;
  const auto& s = r.script->steps;
  // Eleven lines less the comment and the blank leave nine steps; the indexing below relies on
  // that count.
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
  // The spaces around the text and the trailing comment go, the inner space stays.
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
      // Numbers a run could never get through, or that overflow the frame count.
      {"wait 1e30\n", "line 1: wait takes seconds from 0 to 86400"},
      {"wait 86401\n", "line 1: wait"},
      {"frames 10000001\n", "line 1: frames takes a whole number from 0 to 10000000"},
      {"frames 99999999999\n", "line 1: frames"},
      {"drag a 10001 0\n", "line 1: drag takes a widget and DX DY, pixels from -10000 to 10000"},
      {"drag a 1 -1e30\n", "line 1: drag"},
      {"drag a inf 0\n", "line 1: drag"},
      {"type   \n", "type takes"},
      {"keyboard later\n", "keyboard takes"},
  };
  for (const Case& c : cases) {
    auto r = ParseScript(c.text);
    // One bad line refuses the whole script: "wait 1" before "fly away" yields no steps.
    EXPECT_FALSE(r.script) << c.text;
    // A substring match, so a case may give only part of the message.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

}  // namespace
}  // namespace naval::app
