/*
 * Runs the timer component on a database file and a clock that the tests set by hand. The usual
 * path is to set the clock, get the instance (which loads the stored rows), add timers, move the
 * clock and call Step for one frame. Results are then read in two places: the sessions that the
 * listener recorded, and the rows in the file, read over a separate connection. EndTimer followed
 * by a new Instance stands for a restart of the game.
 */
#include "library/storage/bg_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/local_clock.h"
#include "library/event_manager.h"
#include "library/storage/storage_test_fixture.h"
#include "library/storage/zb_sqlite_helper.h"

namespace {

using engine::Value;
using sys::DateTime;
using sys::TimeSpan;
using Item = BgTimer::Item;
using Type = BgTimer::TimerType;
using Zb::Datas::Sqlites::ZbSqlite::ZbSqliteHelper;

// The defaults give a one-shot timer without a period, so tests name a type and span just for
// repeating ones.
Item MakeItem(std::string session, DateTime time, Type type = Type::Once, TimeSpan span = {}) {
  auto item = std::make_shared<BgTimer::BgTimerItem>();
  item->session = std::move(session);
  item->time = time;
  item->timerType = type;
  item->timeSpan = span;
  return item;
}

// One fixed day keeps the expected row texts constant: At(14) is stored as "07/29/2026 14:00:00".
DateTime At(int h, int m = 0, int s = 0) { return DateTime(2026, 7, 29, h, m, s); }

// The local clock is a fake that the test moves; fired timers are recorded from the event bus.
class BgTimerTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    // The listener captures this, so it must not stay registered after the test object is gone. It
    // is kept in a member because Unregister needs it again.
    listener_ = [this](const BgTimer::BgTimerItem& item) { fired_.push_back(item.session); };
    Zb::Events::EventManager::Instance().Register<BgTimer::BgTimerItem>(listener_);
  }
  void TearDown() override {
    Zb::Events::EventManager::Instance().Unregister<BgTimer::BgTimerItem>(listener_);
    StorageFixture::TearDown();
  }
  void SetClock(DateTime t) { engine::LocalClock::SetFixed(t.Ticks()); }
  void Advance(double seconds) { engine::LocalClock::Advance(TimeSpan::FromSeconds(seconds).Ticks()); }
  // "session@due time" of every stored row, in session order.
  std::vector<std::string> Rows() {
    // Reads the file and not the component's list, so a change made only in memory shows up as a
    // wrong row.
    ZbSqliteHelper raw(BgTimer::kDbName);
    std::vector<std::string> out;
    auto r = raw.ExecuteQuery("SELECT session, time FROM BgTimerItem ORDER BY session");
    // A failed query gives a marker row; an empty result would pass as an empty table.
    if (!r) return {"<unreadable>"};
    for (const auto& row : r->Rows) out.push_back((*row)[0].AsString() + "@" + (*row)[1].AsString());
    return out;
  }
  // Ends the live timer component and its connection, as a scene change or an exit would.
  void EndTimer() {
    // The frame after Destroy lets the component go before the caller reads or deletes the file or
    // asks for a new instance.
    if (auto t = BgTimer::Instance()) engine::Destroy(&t->gameObject());
    Step();
  }

  Zb::Events::Listener<BgTimer::BgTimerItem> listener_;
  std::vector<std::string> fired_;
};

// Each case plays a whole life of the component on a file of its own: optional rows from an
// earlier run, timers added at one time, a first check at another, then the end. New edge cases
// need just a new table entry.
TEST_F(BgTimerTest, EdgeCasesOfDueTimesAndPeriods) {
  struct Case {
    const char* name;
    DateTime start;                                    // the clock while timers are added
    // When this is null there is no file yet, and the component creates the table itself.
    std::function<void(ZbSqliteHelper&)> storedBefore;  // rows already in the file (may be empty)
    std::vector<Item> added;
    DateTime check;  // the clock at the first check
    std::vector<std::string> fired;
    std::vector<std::string> rows;
    // Part of a message that must be in the log; null leaves the log unchecked, it does not demand
    // an empty one.
    const char* logged;
    std::vector<std::string> rowsBefore = {};  // checked before the first check when given
  };
  const TimeSpan hour(1, 0, 0);
  // The hourly timer due at 10:00 and seen at 13:20 has missed the marks at 10, 11, 12 and 13, yet
  // fires once and moves to 14:00. Seen at exactly 13:00 it also moves to 14:00, since staying on
  // 13:00 would leave it due again. The twins are two list entries that share one row, so both
  // fire while the table shows only the later time.
  const std::vector<Case> cases = {
      {"a one-shot timer in the past fires at the next check and its row goes",
       At(12), nullptr, {MakeItem("once", At(11))}, At(12), {"once"}, {}, nullptr},
      {"a timer due exactly now fires", At(12), nullptr, {MakeItem("now", At(12, 30))}, At(12, 30), {"now"}, {}, nullptr},
      {"a timer not yet due waits", At(12), nullptr, {MakeItem("later", At(12, 30))}, At(12, 29, 59), {},
       {"later@07/29/2026 12:30:00"}, nullptr},
      {"a repeating timer seen long after fires once and keeps its phase",
       At(9), nullptr, {MakeItem("daily", At(10), Type::Loop, hour)}, At(13, 20), {"daily"},
       {"daily@07/29/2026 14:00:00"}, nullptr},
      {"a check exactly on a period mark moves past it",
       At(9), nullptr, {MakeItem("mark", At(10), Type::Loop, hour)}, At(13), {"mark"},
       {"mark@07/29/2026 14:00:00"}, nullptr},
      {"two items of one session both fire; the table keeps the later",
       At(12), nullptr, {MakeItem("twin", At(11)), MakeItem("twin", At(11, 30))}, At(12), {"twin", "twin"}, {},
       nullptr, {"twin@07/29/2026 11:30:00"}},
      {"a repeating timer without a positive period is refused",
       At(12), nullptr, {MakeItem("zero", At(11), Type::Loop, TimeSpan()), MakeItem("neg", At(11), Type::Loop, -hour)},
       At(12), {}, {}, "needs a period above zero"},
      {"one read back without a positive period fires once and is dropped",
       At(12),
       [](ZbSqliteHelper& raw) {
         // Written straight into the table, because Add would turn this timer away; that takes it
         // to the period check in CheckItems.
         raw.Insert("BgTimerItem", {"time", "timeSpan", "timerType", "session"},
                    {Value("07/29/2026 11:00:00"), Value("00:00:00"), Value("Loop"), Value("stuck")});
       },
       {}, At(12), {"stuck"}, {}, "fired once and is dropped"},
      {"a due time that cannot be read fires at the first check",
       At(12),
       [](ZbSqliteHelper& raw) {
         // The unreadable time does not lose the timer: it is loaded, counts as due and leaves the
         // table like other one-shot timers, with the parse failure in the log.
         raw.Insert("BgTimerItem", {"time", "timeSpan", "timerType", "session"},
                    {Value("yesterday-ish"), Value("00:00:00"), Value("Once"), Value("garbled")});
       },
       {}, At(12), {"garbled"}, {}, "not recognized as a valid DateTime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the file, the recorded sessions and the log start afresh.
    // The previous round's EndTimer has closed the connection to the file by now.
    std::filesystem::remove(dir_ / BgTimer::kDbName);
    fired_.clear();
    log_.Clear();
    SetClock(c.start);
    if (c.storedBefore) {
      // The helper lives only in this block and is gone before the component opens the same file.
      ZbSqliteHelper raw(BgTimer::kDbName);
      raw.CreateTable("BgTimerItem", {"time", "timeSpan", "timerType", "session"}, {"TEXT", "TEXT", "TEXT", "TEXT"},
                      {"", "", "", "PRIMARY KEY"});
      c.storedBefore(raw);
    }
    // Has to come after the rows are written, since the component reads the table once, when it is
    // enabled.
    auto timer = BgTimer::Instance();
    for (const auto& item : c.added) timer->Add(item);
    if (!c.rowsBefore.empty()) {
      // Looks at the table between adding and checking, the one moment when the twins' shared row
      // can be seen; after the check it is gone.
      EXPECT_EQ(Rows(), c.rowsBefore);
    }
    SetClock(c.check);
    Step();  // the first frame checks
    EXPECT_EQ(fired_, c.fired);
    EXPECT_EQ(Rows(), c.rows);
    if (c.logged) {
      EXPECT_TRUE(log_.Contains(c.logged));
    }
    EndTimer();
  }
}

TEST_F(BgTimerTest, ChecksRunAtEachNewMinuteAndAtMostCheckTimeStepApart) {
  SetClock(At(12, 0, 50));
  auto timer = BgTimer::Instance();
  // Sets the time of the last check to 12:00:50, from which the next five seconds count.
  Step();  // first check at 12:00:50
  timer->Add(MakeItem("a", At(12, 0, 52)));
  timer->Add(MakeItem("b", At(12, 1, 30)));
  // Now 12:00:52: "a" is due, but with two seconds gone in the same minute no check is run.
  Advance(2);
  Step();
  EXPECT_TRUE(fired_.empty());
  Advance(2);
  Step();
  EXPECT_TRUE(fired_.empty());
  Advance(1);  // 12:00:55, five seconds after the last check
  Step();
  EXPECT_EQ(fired_, std::vector<std::string>{"a"});
  // Due one second after the check that has just run, so it has to wait for the next one.
  timer->Add(MakeItem("c", At(12, 0, 56)));
  Advance(4.5);  // 12:00:59.5: too soon
  Step();
  EXPECT_EQ(fired_, std::vector<std::string>{"a"});
  Advance(0.5);  // 12:01:00: a new minute checks at once
  Step();
  EXPECT_EQ(fired_, (std::vector<std::string>{"a", "c"}));
  // Still the same minute as the last check, so here it is the five-second rule that lets the
  // check through.
  Advance(30);  // 12:01:30
  Step();
  EXPECT_EQ(fired_, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(BgTimerTest, TimersSurviveACloseAndReopenAndFireWhenDueAfterwards) {
  SetClock(At(12));
  auto timer = BgTimer::Instance();
  Step();
  timer->Add(MakeItem("once", At(13)));
  timer->Add(MakeItem("loop", At(12, 30), Type::Loop, TimeSpan(0, 20, 0)));
  timer->Add(MakeItem("gone", At(14)));
  // Must take the row away as well as the list entry, or the timer would come back after the
  // restart.
  timer->Remove("gone");
  EndTimer();  // the process ends
  EXPECT_EQ(Rows(), (std::vector<std::string>{"loop@07/29/2026 12:30:00", "once@07/29/2026 13:00:00"}));

  SetClock(At(15));  // both fell due while closed
  auto reopened = BgTimer::Instance();
  ASSERT_NE(reopened.get(), nullptr);
  ASSERT_TRUE(reopened->GetItem("loop"));
  EXPECT_FALSE(reopened->GetItem("gone"));
  Step();
  // Checks walk the list from its end, so the firing order depends on how the rows were loaded;
  // sorting keeps that out of the test.
  std::sort(fired_.begin(), fired_.end());
  EXPECT_EQ(fired_, (std::vector<std::string>{"loop", "once"}));
  // From 12:30 to 15:00 is 150 minutes, or 7 whole periods of 20. The eighth mark is 160 minutes
  // after 12:30, at 15:10.
  EXPECT_EQ(Rows(), std::vector<std::string>{"loop@07/29/2026 15:10:00"});
  EXPECT_EQ(reopened->GetItem("loop")->time, At(15, 10));
}

TEST_F(BgTimerTest, GetItemFindsTheFirstOfASessionAndNothingBeforeLoading) {
  auto go = engine::GameObject::Create("_BgTimer");
  // The object is inactive before the component is added, so OnEnable does not run and the timers
  // stay unloaded.
  go->SetActive(false);
  auto timer = go->AddComponent<BgTimer>();
  EXPECT_EQ(timer->GetItem("x"), nullptr);
  EXPECT_TRUE(log_.Contains("before the timers were loaded"));
  // Activation runs OnEnable, and from here on lookups search the list.
  go->SetActive(true);
  auto first = MakeItem("x", At(13));
  timer->Add(first);
  timer->Add(MakeItem("x", At(14)));
  // Compares pointers: both items have the session "x", and the one added first is returned.
  EXPECT_EQ(timer->GetItem("x"), first);
  // Sessions are matched exactly, including upper and lower case.
  EXPECT_EQ(timer->GetItem("X"), nullptr);
  EXPECT_EQ(timer->GetItem("y"), nullptr);
}

TEST(BgTimerNext12, GivesTheNextHalfDayMark) {
  struct Case {
    DateTime now;
    DateTime expected;
  };
  // Covers both sides of noon, then the ends of a month and a year and a leap day, where adding
  // one day has to carry over.
  const std::vector<Case> cases = {
      {DateTime(2026, 7, 29, 11, 59, 59), DateTime(2026, 7, 29, 12, 0, 0)},
      {DateTime(2026, 7, 29, 0, 0, 0), DateTime(2026, 7, 29, 12, 0, 0)},
      {DateTime(2026, 7, 29, 12, 0, 0), DateTime(2026, 7, 30, 0, 0, 0)},
      {DateTime(2026, 1, 31, 13, 0, 0), DateTime(2026, 2, 1, 0, 0, 0)},
      {DateTime(2028, 2, 28, 18, 0, 0), DateTime(2028, 2, 29, 0, 0, 0)},
      {DateTime(2026, 12, 31, 23, 59, 59), DateTime(2027, 1, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now.ToString());
    engine::LocalClock::SetFixed(c.now.Ticks());
    EXPECT_EQ(BgTimer::GetNext12(), c.expected);
  }
  // This test has no fixture to clean up after it, so it drops its fixed time itself before other
  // tests use the clock.
  engine::LocalClock::Set(nullptr);
}

}  // namespace
