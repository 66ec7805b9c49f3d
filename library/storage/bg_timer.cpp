/*
 * Keeps a list of timers in memory with a row for each session in a database, and fires those that
 * are due. OnEnable opens the database and fills the list, so timers are added after it.
 * LateUpdate decides when a check is run, and CheckItems posts the due items, then removes them or
 * moves them on. Next changes only the item in memory; a call to Update has to follow to store the
 * new time.
 */
#include "library/storage/bg_timer.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/dev.h"
#include "library/event_manager.h"
#include "library/storage/orm_attributes.h"

using Zb::Datas::Sqlites::Orm::Attributes::Column;

void Describe(sys::TypeBuilder<BgTimer::TimerType>& b) {
  // Rows hold these names as text, so renaming one affects timers already stored.
  b.Name("BgTimer.TimerType").EnumMember("Once", BgTimer::TimerType::Once).EnumMember("Loop", BgTimer::TimerType::Loop);
}

void Describe(sys::TypeBuilder<BgTimer::BgTimerItem>& b) {
  using I = BgTimer::BgTimerItem;
  b.Name("BgTimer.BgTimerItem")
      .Field("time", &I::time)
      .Field("timeSpan", &I::timeSpan)
      .Field("timerType", &I::timerType)
      .Field("session", &I::session, Column({.IsPrimaryKey = true}));
}

namespace {

// One-shot timers pass whatever their span is, as it plays no part in firing them.
bool RepeatsWithoutPeriod(const BgTimer::BgTimerItem& item) {
  return item.timerType == BgTimer::TimerType::Loop && item.timeSpan.Ticks() <= 0;
}

}  // namespace

void BgTimer::OnEnable() {
  // Enabling the component again must not reload the list or replace the open connection.
  if (loaded_) return;
  loaded_ = true;
  sqliOrmHelper = std::make_unique<Zb::Datas::Sqlites::Orm::ZbSqliteOrmHelper>(kDbName);
  if (!sqliOrmHelper->IsTableExist<BgTimerItem>()) sqliOrmHelper->CreateTable<BgTimerItem>();
  bgTimerItems.clear();
  if (auto stored = sqliOrmHelper->SelectAll<BgTimerItem>())
    for (const auto& item : *stored) bgTimerItems.push_back(item);
}

void BgTimer::LateUpdate() {
  const sys::DateTime now = sys::DateTime::Now();
  // After a check at 12:00:55, 12:00:59 is skipped (same minute, 4 s) and 12:01:00 is not. The
  // seconds also catch a jump of exactly one hour, where the minute is equal.
  if (now.Minute() == last.Minute() && (now - last).TotalSeconds() < checkTimeStep) return;
  last = now;
  CheckItems();
}

void BgTimer::OnDestroy() {
  if (sqliOrmHelper) sqliOrmHelper->CloseConnection();
}

void BgTimer::Add(Item item) {
  if (!item) return;
  if (RepeatsWithoutPeriod(*item)) {
    Dev::Log::E("BgTimer: timer " + item->session + " repeats every " + item->timeSpan.ToString() +
                "; a repeating timer needs a period above zero. Not added.");
    return;
  }
  bgTimerItems.push_back(item);
  if (sqliOrmHelper) sqliOrmHelper->InsertOrUpdate(item);
}

BgTimer::Item BgTimer::GetItem(const std::string& session) {
  if (!loaded_) {
    Dev::Log::E("BgTimer: GetItem(" + session + ") before the timers were loaded (the component is not enabled yet).");
    return nullptr;
  }
  for (const auto& item : bgTimerItems)
    if (item && item->session == session) return item;
  return nullptr;
}

void BgTimer::Remove(const Item& item) {
  if (!item) return;
  // Compares pointers, so another item of the same session stays listed.
  auto it = std::find(bgTimerItems.begin(), bgTimerItems.end(), item);
  if (it != bgTimerItems.end()) bgTimerItems.erase(it);
  if (sqliOrmHelper) sqliOrmHelper->Delete(item);
}

void BgTimer::Remove(const std::string& session) {
  if (auto item = GetItem(session)) Remove(item);
}

void BgTimer::Update(const Item& item) {
  if (item && sqliOrmHelper) sqliOrmHelper->Update(item);
}

void BgTimer::Next(const Item& item) {
  if (!item) return;
  const std::int64_t period = item->timeSpan.Ticks();
  if (period <= 0) {
    Dev::Log::E("BgTimer: timer " + item->session + " has no period above zero; its time stays.");
    return;
  }
  // Due at 10:00 with a period of one hour, seen at 13:20: 200 / 60 gives 3 whole periods, n is 4
  // and the new time is 14:00. Counting from the old due time keeps the phase.
  const std::int64_t elapsed = (sys::DateTime::Now() - item->time).Ticks();
  if (elapsed < 0) return;
  // The first period mark strictly after now: a check that lands exactly on a mark does not
  // leave the timer due again.
  const std::int64_t n = elapsed / period + 1;
  item->time = item->time + sys::TimeSpan(n * period);
}

sys::DateTime BgTimer::GetNext12() {
  const sys::DateTime now = sys::DateTime::Now();
  const sys::DateTime today = now.Date();
  // Noon itself counts as afternoon and gives the coming midnight.
  if (now.Hour() < 12) return today + sys::TimeSpan(12, 0, 0);
  return today + sys::TimeSpan(1, 0, 0, 0);
}

void BgTimer::CheckItems() {
  const sys::DateTime now = sys::DateTime::Now();
  // Last to first, so that removals do not disturb the walk; listeners may change the list too.
  for (std::size_t i = bgTimerItems.size(); i-- > 0;) {
    // A listener may have shortened the list below i; the walk then resumes at the new last item.
    if (i >= bgTimerItems.size()) {
      if (bgTimerItems.empty()) break;
      i = bgTimerItems.size() - 1;
    }
    // Holds its own reference, so the item outlives its removal from the list by a listener or by
    // Remove.
    const Item item = bgTimerItems[i];
    if (!item || (now - item->time).Ticks() < 0) continue;
    Zb::Events::EventManager::Instance().Post(*item);
    if (item->timerType == TimerType::Once) {
      Remove(item);
    } else if (item->timerType == TimerType::Loop) {
      // Add refuses such items, but rows read from the database did not pass through it.
      if (item->timeSpan.Ticks() <= 0) {
        Dev::Log::E("BgTimer: timer " + item->session + " repeats without a period above zero; it fired once and is dropped.");
        Remove(item);
        continue;
      }
      // An exception here costs this one timer; uncaught, it would end the walk and leave the
      // remaining items unchecked.
      try {
        Next(item);
      } catch (const std::exception& e) {
        Dev::Log::E("BgTimer: timer " + item->session + " cannot move past " + item->time.ToString() + " (" +
                    e.what() + "); it is dropped.");
        Remove(item);
        continue;
      }
      Update(item);
    }
  }
}
