/*
 * Checks ParseOptions from both sides: accepted command lines are compared field by field, and
 * refused ones must leave the options empty and give a telling reason. The refusals sit in one
 * table, so a new rule needs just a new row.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace naval::app {
namespace {

TEST(Options, MissionWithEveryOption) {
  auto r = ParseOptions({"mission", "7", "--tier", "low", "--seed", "42", "--fps", "30", "--data-dir", "/tmp/x",
                         "--autopilot", "--max-seconds", "90"});
  // ASSERT rather than EXPECT, because the next line dereferences the optional; on failure the
  // parser's reason is printed.
  ASSERT_TRUE(r.options) << r.error;
  const Options& o = *r.options;
  EXPECT_EQ(o.command, Options::Command::Mission);
  EXPECT_EQ(o.mission, 7);
  EXPECT_TRUE(o.low_tier);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_FLOAT_EQ(o.fps, 30.f);
  EXPECT_EQ(o.data_dir, "/tmp/x");
  EXPECT_TRUE(o.autopilot);
  EXPECT_FLOAT_EQ(o.max_seconds, 90.f);
}

TEST(Options, TutorialWithScriptAndDefaults) {
  auto r = ParseOptions({"tutorial", "--script", "steps.txt"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->command, Options::Command::Tutorial);
  EXPECT_EQ(r.options->script_file, "steps.txt");
  // Options that weren't given must keep the defaults of the struct.
  EXPECT_FALSE(r.options->low_tier);
  EXPECT_FLOAT_EQ(r.options->fps, 60.f);
}

TEST(Options, RefusedWithAClearReason) {
  // The error field is a fragment that must occur in the message, not the full text, so the
  // wording around it can change freely. The rows include both edges just outside 1 to 40,
  // trailing letters, a missing value and non-finite numbers.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"mission"}, "1 to 40"},
      {{"mission", "0"}, "1 to 40"},
      {{"mission", "41"}, "1 to 40"},
      {{"mission", "3x"}, "1 to 40"},
      {{"fly"}, "unknown command"},
      {{"mission", "1", "--tier", "mid"}, "high or low"},
      {{"mission", "1", "--seed", "-1"}, "--seed"},
      {{"mission", "1", "--fps", "0"}, "--fps"},
      {{"mission", "1", "--fps"}, "--fps"},
      {{"mission", "1", "--bogus"}, "unknown option"},
      {{"mission", "1", "--script", "a", "--autopilot"}, "cannot be combined"},
      {{}, "a command is needed"},
      {{"mission", "1", "--max-seconds", "3e38"}, "at most 86400"},
      {{"mission", "1", "--max-seconds", "inf"}, "--max-seconds"},
      {{"mission", "1", "--max-seconds", "nan"}, "--max-seconds"},
      {{"mission", "1", "--max-seconds", "0"}, "--max-seconds"},
      {{"tutorial", "--autopilot", "--fps", "30"}, "needs --fps 60 and the high tier"},
      {{"tutorial", "--autopilot", "--tier", "low"}, "needs --fps 60 and the high tier"},
  };
  for (const Case& c : cases) {
    auto r = ParseOptions(c.args);
    // The expected fragment is printed to show which row failed.
    EXPECT_FALSE(r.options) << c.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(Options, HelpIsAskedFor) {
  // The three spellings must give the same result: a success carrying the Help command, not an
  // error.
  for (const char* word : {"--help", "-h", "help"}) {
    auto r = ParseOptions({word});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->command, Options::Command::Help);
  }
  EXPECT_NE(Usage().find("naval mission N"), std::string::npos);
}

}  // namespace
}  // namespace naval::app
