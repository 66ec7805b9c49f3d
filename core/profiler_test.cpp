/*
 * Steps the engine clock by known amounts between start and stop calls, then compares the text
 * left in the log, so the expected times are plain sums of the steps.
 */
#include "core/profiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace {

using Zb::Devs::Profiler;

class ProfilerTest : public naval::testing::EngineFixture {
 protected:
  // First line of each Dev entry (the text before the caller's place).
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    // Without a ",\n" in the message, find gives npos and substr keeps the whole text.
    for (const auto& e : log_.Entries())
      if (e.channel == "Dev") out.push_back(e.message.substr(0, e.message.find(",\n")));
    return out;
  }
};

const std::string kDots = "....................................";

TEST_F(ProfilerTest, TextsCarryExactly36PointsAndTheElapsedRealTime) {
  ASSERT_EQ(kDots.size(), 36u);
  Profiler::StartTrace();
  Step(0.25f);
  Step(0.5f);  // real time is not clamped like game time
  Profiler::StopTrace();
  Profiler::StartTrace("load");
  Step(0.125f);
  Profiler::StopTrace("load");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"StartTrace" + kDots, "StopTrace" + kDots + "Total Use:750ms",
                                               "load StartTrace" + kDots, "load StopTrace" + kDots + "Total Use:125ms"}));
  // Reads the raw entry, because Texts() cuts off the caller's method name checked here.
  EXPECT_TRUE(log_.Entries().at(0).message.ends_with("Method:StartTrace"));
}

TEST_F(ProfilerTest, StoppingWhatNeverStartedLogsNothing) {
  Profiler::StopTrace();
  Profiler::StopTrace("never");
  EXPECT_TRUE(Texts().empty());
}

TEST_F(ProfilerTest, StartingATagAgainRestartsItsStopwatchFromZero) {
  Profiler::StartTrace("tag");
  Step(0.3f);
  // Drops the 0.3 s already counted, so the stop below reports only the 0.2 s that follow.
  Profiler::StartTrace("tag");
  Step(0.2f);
  Profiler::StopTrace("tag");
  EXPECT_EQ(Texts().back(), "tag StopTrace" + kDots + "Total Use:200ms");
  // A stopped watch keeps its reading.
  Step(1.f);
  // Stop returns early on a watch that is not running, so the 1 s step is not added, but the line
  // is logged again.
  Profiler::StopTrace("tag");
  EXPECT_EQ(Texts().back(), "tag StopTrace" + kDots + "Total Use:200ms");
}

}  // namespace
