/*
 * Checks the tick arithmetic and the fixed text forms of DateTime and TimeSpan against worked
 * values. Good texts must parse to the expected value, bad ones must raise the exception for their
 * kind of error, and the clock test moves the local clock by hand.
 */
#include "library/storage/date_time.h"

#include <gtest/gtest.h>

#include "engine/local_clock.h"
#include "tests/support/engine_fixture.h"

namespace {

using sys::DateTime;
using sys::TimeSpan;

TEST(DateTime, CalendarFieldsAcrossLeapYearsAndTheWholeRange) {
  struct Case {
    int y, m, d;
    std::int64_t days;  // since 0001-01-01
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 0},           {1, 12, 31, 364},       {1970, 1, 1, 719'162},
      {2000, 2, 29, 730'178}, {2026, 7, 29, 739'825}, {9999, 12, 31, 3'652'058},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    // A time late in the day shows that the time part does not spill into the next date.
    const DateTime t(c.y, c.m, c.d, 23, 59, 58);
    EXPECT_EQ(t.Ticks(), c.days * TimeSpan::TicksPerDay + TimeSpan(23, 59, 58).Ticks());
    EXPECT_EQ(t.Year(), c.y);
    EXPECT_EQ(t.Month(), c.m);
    EXPECT_EQ(t.Day(), c.d);
    EXPECT_EQ(t.Second(), 58);
  }
  EXPECT_THROW(DateTime(2026, 2, 29), std::out_of_range);
  // 1900 is divisible by 100 but not by 400, so it is no leap year; 2000 is.
  EXPECT_THROW(DateTime(1900, 2, 29), std::out_of_range);
  EXPECT_NO_THROW(DateTime(2000, 2, 29));
  EXPECT_THROW(DateTime(2026, 13, 1), std::out_of_range);
  EXPECT_THROW(DateTime(9999, 12, 31) + TimeSpan(1, 0, 0, 0), std::out_of_range);
  EXPECT_THROW(DateTime() - TimeSpan(1), std::out_of_range);
  // 0 + INT64_MAX still fits in int64_t, so this is refused by the MaxTicks test, not by the
  // overflow test.
  EXPECT_THROW(DateTime() + TimeSpan(INT64_MAX), std::out_of_range);
}

TEST(DateTime, TextFormIsFixedAndParsesBack) {
  EXPECT_EQ(DateTime(2026, 7, 29, 17, 5, 9).ToString(), "07/29/2026 17:05:09");
  EXPECT_EQ(DateTime(1478, 2, 7).ToString(), "02/07/1478 00:00:00");
  struct Case {
    const char* text;
    DateTime expected;
  };
  const std::vector<Case> good = {
      {"07/29/2026 17:05:09", DateTime(2026, 7, 29, 17, 5, 9)},
      {"7/9/2026 7:05", DateTime(2026, 7, 9, 7, 5)},
      {" 02/29/2000 ", DateTime(2000, 2, 29)},
  };
  for (const auto& c : good) EXPECT_EQ(DateTime::Parse(c.text), c.expected) << c.text;
  // Here 13 is read as a month, a two-digit year is refused, and an hour without minutes is
  // incomplete.
  for (const char* bad : {"", "2026-07-29", "13/01/2026", "02/30/2026", "07/29/26", "07/29/2026 24:00:00",
                          "07/29/2026 17:05:09 PM", "07/29/2026 17"})
    EXPECT_THROW(DateTime::Parse(bad), sys::FormatException) << bad;
}

TEST(TimeSpan, TextFormShowsDaysAndFractionOnlyWhenSet) {
  struct Case {
    TimeSpan span;
    const char* text;
  };
  const std::vector<Case> cases = {
      {TimeSpan(), "00:00:00"},
      {TimeSpan(1, 0, 0), "01:00:00"},
      {TimeSpan(3, 4, 5, 6, 0), "3.04:05:06"},
      {TimeSpan(0, 0, 0, 1, 250), "00:00:01.2500000"},
      {-TimeSpan(1, 2, 3, 4, 5), "-1.02:03:04.0050000"},
      {TimeSpan(1), "00:00:00.0000001"},
      {TimeSpan(INT64_MIN), "-10675199.02:48:05.4775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.span.ToString(), c.text);
    // The lowest span has 10675199 days, one more than Parse accepts with a time part, so its text
    // is not parsed back.
    if (c.span.Ticks() != INT64_MIN) {
      EXPECT_EQ(TimeSpan::Parse(c.text), c.span) << c.text;
    }
  }
  EXPECT_EQ(TimeSpan::Parse("2"), TimeSpan(2, 0, 0, 0));
  EXPECT_EQ(TimeSpan::Parse("01:30"), TimeSpan(1, 30, 0));
  for (const char* bad : {"", "1:", "aa:bb", "01:00:00x", "1.2.3", "--1"})
    EXPECT_THROW(TimeSpan::Parse(bad), sys::FormatException) << bad;
  // Well formed, but 24 is past the last hour of 23, so it is an overflow and not a format error.
  EXPECT_THROW(TimeSpan::Parse("24:00:00"), sys::OverflowException);
  EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), sys::OverflowException);
  EXPECT_EQ(TimeSpan::FromSeconds(1.0005).Ticks(), 1001 * TimeSpan::TicksPerMillisecond);
}

class DateTimeNow : public naval::testing::EngineFixture {};

TEST_F(DateTimeNow, ComesFromTheLocalClock) {
  EXPECT_EQ(DateTime::Now(), DateTime(2026, 6, 1, 12, 0, 0));
  // Advance is given ticks here: 90 seconds lead from 12:00:00 to 12:01:30.
  engine::LocalClock::Advance(90 * TimeSpan::TicksPerSecond);
  EXPECT_EQ(DateTime::Now().ToString(), "06/01/2026 12:01:30");
}

}  // namespace
