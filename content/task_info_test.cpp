/*
 * Checks task evaluation through TaskInfo::Complete, mostly on tasks fetched from the fixture's
 * table, so the keys stored there are tested together with the rules. Stats builds a full set of
 * statistics and With changes one entry of an otherwise false and zero set. The tests cover
 * thresholds from both sides, the two flags, the comparison in double precision, unknown keys,
 * unreadable statistics and the absence of side effects. Where refusals matter, a log capture
 * counts the entries that name the statistic.
 */
#include "content/task_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/content_test_fixture.h"
#include "engine/log.h"
#include "engine/value.h"

namespace Korvel::Info {
namespace {

using testing::ContentTest;

// The statistics as the battle hands them over: two bools, six floats.
engine::Value Stats(bool win = false, bool all = false, float turrets = 0, float bb = 0, float dd = 0, float ca = 0,
                    float hp_left = 0, float time_remaining = 0) {
  return engine::Value::MapOf({{"og_win", win},
                               {"kill_all", all},
                               {"kill_turrets", turrets},
                               {"kill_bb", bb},
                               {"kill_dd", dd},
                               {"kill_ca", ca},
                               {"og_hp_left", hp_left},
                               {"time_remaining", time_remaining}});
}

// Every other statistic stays false or 0, so a task that passes on the result can owe it only to
// the entry set here.
engine::Value With(std::string key, engine::Value value) {
  engine::Value stats = Stats();
  stats.Set(std::move(key), std::move(value));
  return stats;
}

// Covers the tasks with a single-precision threshold. The flag tasks and TaskInfo_20 are left out
// because equality with a float threshold does not describe them; they have their own tests below.
TEST_F(ContentTest, EachTaskTestsItsStatisticAgainstItsThreshold) {
  struct Case {
    const char* task;
    const char* statistic;
    float threshold;
  };
  const Case cases[] = {
      {"TaskInfo_03", "kill_turrets", 2},   {"TaskInfo_04", "kill_turrets", 3},   {"TaskInfo_05", "kill_turrets", 4},
      {"TaskInfo_06", "kill_bb", 1},        {"TaskInfo_07", "kill_bb", 2},        {"TaskInfo_08", "kill_bb", 3},
      {"TaskInfo_09", "kill_bb", 4},        {"TaskInfo_10", "kill_dd", 2},        {"TaskInfo_11", "kill_dd", 3},
      {"TaskInfo_12", "kill_dd", 4},        {"TaskInfo_13", "kill_dd", 5},        {"TaskInfo_14", "kill_ca", 2},
      {"TaskInfo_15", "kill_ca", 3},        {"TaskInfo_16", "kill_ca", 4},        {"TaskInfo_17", "kill_ca", 5},
      {"TaskInfo_18", "og_hp_left", 0.5f},  {"TaskInfo_19", "og_hp_left", 0.75f}, {"TaskInfo_21", "time_remaining", 60},
      {"TaskInfo_22", "time_remaining", 90}, {"TaskInfo_23", "time_remaining", 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    TaskInfo* task = table().getTask(c.task);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->Complete(With(c.statistic, c.threshold)));  // equality passes
    EXPECT_TRUE(task->Complete(With(c.statistic, c.threshold + 100)));
    // nextafter gives the closest float below the threshold, for example about 1.9999999 for 2, so
    // even the smallest shortfall must fail.
    EXPECT_FALSE(task->Complete(With(c.statistic, std::nextafter(c.threshold, 0.f))));
    EXPECT_FALSE(task->Complete(Stats()));
    // Only its own statistic counts: everything else at its best does not help.
    engine::Value others = Stats(true, true, 99, 99, 99, 99, 1, 240);
    // Needed because the set above also maxes out the tested statistic: with 99 turrets left in
    // place, TaskInfo_03 would rightly pass.
    others.Set(c.statistic, 0.f);
    EXPECT_FALSE(task->Complete(others));
  }
}

// The two flags are opposite in every call, so a task that read the other one's flag would give
// the wrong answer each time.
TEST_F(ContentTest, FlagTasksReturnTheirFlag) {
  TaskInfo* win = table().getTask("TaskInfo_01");
  TaskInfo* all = table().getTask("TaskInfo_02");
  EXPECT_TRUE(win->Complete(Stats(true, false)));
  EXPECT_FALSE(win->Complete(Stats(false, true)));
  EXPECT_TRUE(all->Complete(Stats(false, true)));
  EXPECT_FALSE(all->Complete(Stats(true, false)));
}

TEST_F(ContentTest, NinetyPercentIsComparedInDoublePrecision) {
  TaskInfo* task = table().getTask("TaskInfo_20");
  EXPECT_FALSE(task->Complete(With("og_hp_left", 0.9f)));  // 0.899999976 < 0.9
  // The literal rounds to a float of about 0.900000095, which is above 0.9 once widened.
  EXPECT_TRUE(task->Complete(With("og_hp_left", 0.9000001f)));
  EXPECT_TRUE(task->Complete(With("og_hp_left", 1.f)));
  EXPECT_FALSE(task->Complete(With("og_hp_left", 0.5f)));
  // The 75% task compares in single precision: its exact threshold passes.
  EXPECT_TRUE(table().getTask("TaskInfo_19")->Complete(With("og_hp_left", 0.75f)));
}

TEST_F(ContentTest, SpotChecksOfTheTaskRules) {
  EXPECT_TRUE(table().getTask("TaskInfo_06")->Complete(With("kill_bb", 1.f)));
  EXPECT_FALSE(table().getTask("TaskInfo_13")->Complete(With("kill_dd", 4.f)));
  EXPECT_TRUE(table().getTask("TaskInfo_18")->Complete(With("og_hp_left", 0.5f)));
  EXPECT_TRUE(table().getTask("TaskInfo_21")->Complete(With("time_remaining", 60.f)));
}

TEST_F(ContentTest, AnUnknownTaskKeyIsNeverAchievedAndReadsNothing) {
  TaskInfo task;
  task.key = "TaskInfo_24";
  engine::LogCapture log;
  EXPECT_FALSE(task.Complete(Stats(true, true, 99, 99, 99, 99, 1, 240)));
  EXPECT_FALSE(task.Complete(engine::Value()));  // not even a map, yet nothing is read
  // Differs from a real key only in case: keys must match exactly.
  task.key = "taskinfo_01";
  EXPECT_FALSE(task.Complete(Stats(true)));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ContentTest, AMissingOrMistypedStatisticFailsTheTaskAndIsLogged) {
  TaskInfo* win = table().getTask("TaskInfo_01");
  TaskInfo* turrets = table().getTask("TaskInfo_03");
  engine::LogCapture log;

  engine::Value no_win = Stats(true);
  no_win.Map().Erase("og_win");
  EXPECT_FALSE(win->Complete(no_win));
  // Counted before the mistyped value below, whose refusal names the same statistic and would
  // raise the count to 2.
  EXPECT_EQ(log.Count("og_win"), 1u);

  EXPECT_FALSE(win->Complete(With("og_win", 1)));
  EXPECT_FALSE(turrets->Complete(With("kill_turrets", 5)));        // int, not float
  EXPECT_FALSE(turrets->Complete(With("kill_turrets", 5.0)));      // double, not float
  EXPECT_FALSE(turrets->Complete(With("kill_turrets", "5")));      // text
  // Refused before any lookup, yet the entry still names kill_turrets because the name comes from
  // the rule. That makes this the fourth of the entries counted below.
  EXPECT_FALSE(turrets->Complete(engine::Value::ListOf({5.f})));  // not a map
  EXPECT_EQ(log.Count("kill_turrets"), 4u);
}

TEST_F(ContentTest, CompleteHasNoSideEffects) {
  TaskInfo* task = table().getTask("TaskInfo_17");
  // The last argument is kill_ca, exactly at the threshold of 5 for TaskInfo_17, so both calls
  // must pass.
  engine::Value stats = Stats(true, true, 0, 0, 0, 5);
  engine::Value copy = stats;
  EXPECT_TRUE(task->Complete(stats));
  EXPECT_TRUE(task->Complete(stats));
  EXPECT_EQ(stats, copy);
  EXPECT_TRUE(store().Keys().empty());
}

}  // namespace
}  // namespace Korvel::Info
