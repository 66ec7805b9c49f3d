#pragma once
// BgTimer: named timers that outlive the process, one row each in "BgTimer.db". While the
// component lives it checks them at every change of the clock's minute and at most
// checkTimeStep seconds apart; a due timer is posted on the EventManager, then dropped (Once) or
// moved past now by whole periods (Loop). A timer that fell due while the game was closed fires
// at the first check after the next start. The clock is engine::LocalClock.
#include <memory>
#include <string>
#include <vector>

#include "core/singleton_script.h"
#include "library/i_event.h"
#include "library/storage/date_time.h"
#include "library/storage/reflection.h"
#include "library/storage/zb_sqlite_orm_helper.h"

class BgTimer : public Zb::Qn::SingletonScript<BgTimer> {
 public:
  enum class TimerType { Once = 0, Loop = 1 };

  // Stored in the table BgTimerItem, keyed by session.
  class BgTimerItem : public Zb::Events::IEvent {
   public:
    sys::DateTime time;
    sys::TimeSpan timeSpan;
    TimerType timerType = TimerType::Once;
    std::string session = "no";
  };
  using Item = std::shared_ptr<BgTimerItem>;

  static constexpr const char* kDbName = "BgTimer.db";

  float checkTimeStep = 5;
  std::vector<Item> bgTimerItems;
  std::unique_ptr<Zb::Datas::Sqlites::Orm::ZbSqliteOrmHelper> sqliOrmHelper;
  sys::DateTime last;

  // Appends and writes the item (a row of the same session is replaced; the list is not searched).
  // A Loop without a positive period is refused (logged): it would fire at every check.
  void Add(Item item);
  // The first listed item of exactly that session, or null.
  Item GetItem(const std::string& session);
  void Remove(const Item& item);
  void Remove(const std::string& session);
  // Writes the item's current values to its row.
  void Update(const Item& item);
  // Moves a due item's time forward by whole periods to the first mark strictly after now; writes
  // nothing. An item not yet due stays.
  void Next(const Item& item);
  // 12:00 today before noon, else 00:00 of the next day.
  static sys::DateTime GetNext12();
  void CheckItems();

  void OnEnable() override;
  // The frame's check; in LateUpdate because Update is the name of the item form above.
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  bool loaded_ = false;
};

void Describe(sys::TypeBuilder<BgTimer::TimerType>& b);
void Describe(sys::TypeBuilder<BgTimer::BgTimerItem>& b);
