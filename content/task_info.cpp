/*
 * Decides whether a mission task is achieved. A constant table gives each task key its statistic,
 * kind of test and threshold; Complete finds the row for its own key, fetches that one statistic,
 * checks its type and compares. An unreadable statistic is logged and ends as false, so callers
 * see a plain bool.
 */
#include "content/task_info.h"

#include <string_view>

#include "engine/log.h"
#include "engine/value.h"

namespace Korvel::Info {

namespace {

// Flag returns a bool statistic as it is; the other two need a float and pass on equality.
enum class Test { Flag, AtLeast, AtLeastDouble };

// Rows with Flag or AtLeastDouble hold 0 as threshold, which Complete never reads for them.
struct Rule {
  std::string_view key;
  std::string_view statistic;
  Test test;
  float threshold;
};

// Counts and ratios are single-precision; the 90% task widens to double, so the float nearest
// to 0.9 (just below it) does not pass.
constexpr Rule kRules[] = {
    {"TaskInfo_01", "og_win", Test::Flag, 0},
    {"TaskInfo_02", "kill_all", Test::Flag, 0},
    {"TaskInfo_03", "kill_turrets", Test::AtLeast, 2},
    {"TaskInfo_04", "kill_turrets", Test::AtLeast, 3},
    {"TaskInfo_05", "kill_turrets", Test::AtLeast, 4},
    {"TaskInfo_06", "kill_bb", Test::AtLeast, 1},
    {"TaskInfo_07", "kill_bb", Test::AtLeast, 2},
    {"TaskInfo_08", "kill_bb", Test::AtLeast, 3},
    {"TaskInfo_09", "kill_bb", Test::AtLeast, 4},
    {"TaskInfo_10", "kill_dd", Test::AtLeast, 2},
    {"TaskInfo_11", "kill_dd", Test::AtLeast, 3},
    {"TaskInfo_12", "kill_dd", Test::AtLeast, 4},
    {"TaskInfo_13", "kill_dd", Test::AtLeast, 5},
    {"TaskInfo_14", "kill_ca", Test::AtLeast, 2},
    {"TaskInfo_15", "kill_ca", Test::AtLeast, 3},
    {"TaskInfo_16", "kill_ca", Test::AtLeast, 4},
    {"TaskInfo_17", "kill_ca", Test::AtLeast, 5},
    {"TaskInfo_18", "og_hp_left", Test::AtLeast, 0.5f},
    {"TaskInfo_19", "og_hp_left", Test::AtLeast, 0.75f},
    {"TaskInfo_20", "og_hp_left", Test::AtLeastDouble, 0},
    {"TaskInfo_21", "time_remaining", Test::AtLeast, 60},
    {"TaskInfo_22", "time_remaining", Test::AtLeast, 90},
    {"TaskInfo_23", "time_remaining", Test::AtLeast, 120},
};

// Returns false whatever the reason, so that Complete can log and give up in one statement.
bool Refuse(std::string_view task, std::string_view statistic, std::string_view why) {
  engine::Log::Warning("content", std::string(task) + ": statistic \"" + std::string(statistic) + "\" " +
                                      std::string(why) + "; task counts as not achieved");
  return false;
}

}  // namespace

bool TaskInfo::Complete(const engine::Value& info) const {
  const Rule* rule = nullptr;
  for (const Rule& r : kRules) {
    if (r.key == key) {
      rule = &r;
      break;
    }
  }
  // An unknown key leaves before `info` is touched and without a log entry.
  if (rule == nullptr) return false;

  if (!info.Is<engine::ValueMap>()) return Refuse(key, rule->statistic, "cannot be read: the statistics are not a map");
  const engine::Value* value = info.Find(rule->statistic);
  if (value == nullptr) return Refuse(key, rule->statistic, "is missing");
  if (rule->test == Test::Flag) {
    if (!value->Is<bool>()) return Refuse(key, rule->statistic, "is not a bool");
    return value->As<bool>();
  }
  if (!value->Is<float>()) return Refuse(key, rule->statistic, "is not a float");
  float stat = value->As<float>();
  // Must stay ahead of the plain comparison: this row's threshold is 0, so a statistic of 0 would
  // pass there.
  if (rule->test == Test::AtLeastDouble) return static_cast<double>(stat) >= 0.9;
  return stat >= rule->threshold;
}

}  // namespace Korvel::Info
