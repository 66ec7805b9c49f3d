/*
 * Tests store goods against an in-memory back end. The fake store, the listener and the item hooks
 * write to one shared list of lines, so a single comparison checks both which steps ran and in
 * what order. Items are recognised by their address, and prices, counts and flags are set directly
 * in the fake's maps before an operation. Log output is captured separately to check messages that
 * do not reach the list.
 */
#include "library/store_item.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "library/event_manager.h"
#include "library/store_event.h"

namespace {

using namespace Zb::Stores;
using Lines = std::vector<std::string>;

// There is no default case, so a compiler with switch warnings can point out a status added later;
// the question mark covers values outside the listed cases.
const char* Text(BuyStatus s) {
  switch (s) {
    case BuyStatus::Success: return "Success";
    case BuyStatus::Fail: return "Fail";
    case BuyStatus::Fail_NotEnough: return "Fail_NotEnough";
    case BuyStatus::Fail_Bought: return "Fail_Bought";
  }
  return "?";
}
const char* Text(UseStatus s) {
  switch (s) {
    case UseStatus::Success: return "Success";
    case UseStatus::Fail: return "Fail";
    case UseStatus::Fail_NotEnough: return "Fail_NotEnough";
    case UseStatus::Fail_Used: return "Fail_Used";
  }
  return "?";
}

// A back end with one currency, per-item counts and flags, recording every change.
class FakeStore : public IStore {
 public:
  // Shared by reference with the listener and the items, so the store must outlive them.
  Lines log;
  int balance = 120;
  // Keyed by item address. Reading an unknown item through operator[] inserts 0 or false, so an
  // item without a set price is free, not held, not bought and not used.
  std::map<const void*, int> counts, prices;
  std::map<const void*, bool> bought, used;
  // Makes the charge throw, to stand for a back end that fails in the middle of a purchase.
  bool failCharge = false;

  int GetCurrentCount(StoreItem& i) override { return counts[&i]; }
  void Increase(StoreItem& i, int n) override {
    counts[&i] += n;
    log.push_back("Increase " + std::to_string(n));
  }
  void Decrease(StoreItem& i, int n) override {
    counts[&i] -= n;
    log.push_back("Decrease " + std::to_string(n));
  }
  int GetOneCostCount(StoreItem& i) override { return prices[&i]; }
  // A fixed number, so a test can tell that the item passed the call on to the store.
  int GetCostRemaining(StoreItem&) override { return 7; }
  bool GetBought(StoreItem& i) override { return bought[&i]; }
  void SetBought(StoreItem& i, bool b) override {
    bought[&i] = b;
    log.push_back("SetBought");
  }
  bool GetUsed(StoreItem& i) override { return used[&i]; }
  void SetUsed(StoreItem& i, bool u) override {
    used[&i] = u;
    log.push_back("SetUsed");
  }
  // Both forms without a cost take the item's unit price and go through the forms with a cost, so
  // the balance rule is written once.
  bool CostEnough(StoreItem& i) override { return CostEnough(i, prices[&i]); }
  void CostDecrease(StoreItem& i) override { CostDecrease(i, prices[&i]); }
  bool CostEnough(StoreItem&, int cost) override { return balance >= cost; }
  void CostDecrease(StoreItem&, int cost) override {
    // Thrown before the balance or the log changes, so a failed charge leaves no trace of its own.
    if (failCharge) throw std::runtime_error("wallet offline");
    balance -= cost;
    log.push_back("Charge " + std::to_string(cost));
  }
  void Register(IContinuous&) override { log.push_back("Register"); }
  void Unregister(IContinuous&) override { log.push_back("Unregister"); }
  int GetCurrency(int) override { return balance; }
  void SetCurrency(int, int c) override { balance = c; }
  void IncreaseCurrency(int, int c) override { balance += c; }
  void DecreaseCurrency(int, int c) override { balance -= c; }
};

// Writes reports into the store's list, which shows whether a report came before or after the
// state changes.
class Listener : public StoreListener {
 public:
  explicit Listener(Lines& log) : log_(log) {}
  void OnBuy(BuyStatus s) override { log_.push_back(std::string("report buy ") + Text(s)); }
  void OnUse(UseStatus s) override { log_.push_back(std::string("report use ") + Text(s)); }

 private:
  Lines& log_;
};

// Adds a log reference to any item class, so the hooks of the test items below can write to the
// same list as the store.
template <class Base>
class Recording : public Base {
 public:
  explicit Recording(Lines& log) : log_(log) {}

 protected:
  Lines& log_;
};

// A plain consumable: both hooks only record, so nothing follows a purchase or use by itself.
class Potion : public Recording<ConsumableItem> {
 public:
  using Recording::Recording;
  void OnBuy(int n, IStore&) override { log_.push_back("OnBuy " + std::to_string(n)); }
  void OnUse(int n, IStore&) override { log_.push_back("OnUse " + std::to_string(n)); }
};
// Leaves OnBuy to the library class, because the automatic use after buying is what is being
// tested.
class Bomb : public Recording<ImmeConsumableItem> {
 public:
  using Recording::Recording;
  void OnUse(int n, IStore&) override { log_.push_back("OnUse " + std::to_string(n)); }
};
class Skin : public Recording<NonconsumableItem> {
 public:
  using Recording::Recording;
  void OnBuy(IStore&) override { log_.push_back("OnBuy"); }
  void OnUse(IStore&) override { log_.push_back("OnUse"); }
};
// Overrides only OnUse, so the inherited OnBuy still triggers the use.
class Shield : public Recording<ImmediateItem> {
 public:
  using Recording::Recording;
  void OnUse(IStore&) override { log_.push_back("OnUse"); }
};
// Keeps the library's OnBuy and OnUse; StartListening is recorded to show that the chain reached
// its end.
class Radar : public Recording<ContinuousItem> {
 public:
  using Recording::Recording;
  void StartListening(IStore&) override { log_.push_back("StartListening"); }
  void StopListening(IStore&) override {}
  void OnHappen(IStore&) override {}
};
// Replaces OnBuy with a recorder but keeps the library's OnUse, so registration is seen after a
// use and not after a purchase.
class Ammo : public Recording<ContConsumableItem> {
 public:
  using Recording::Recording;
  void OnBuy(int n, IStore&) override { log_.push_back("OnBuy " + std::to_string(n)); }
  void StartListening(IStore&) override { log_.push_back("StartListening"); }
  void StopListening(IStore&) override {}
  void OnHappen(IStore&) override {}
};

class StoreTest : public ::testing::Test {
 protected:
  // Declared before the listener, which binds to this store's log while the fixture is being
  // built.
  FakeStore store_;
  Listener listener_{store_.log};
  engine::LogCapture capture_;
};

// Every row starts from a balance of 120 and gives the expected lines, the final balance and the
// units held afterwards.
TEST_F(StoreTest, ConsumablesAreBoughtAndUsedInCountsAgainstTheBalance) {
  struct Case {
    const char* what;
    int price, held, count;
    bool buy;
    Lines log;
    int balance, after;
  };
  // In the second row 2 units at 50 cost 100, which 120 covers, leaving 20. In the first, 3 units
  // cost 150 and nothing changes. The overflow row multiplies 2^20 by 2^12, which gives 2^32 and
  // does not fit in an int.
  const Case cases[] = {
      {"3 at 50 with 120", 50, 0, 3, true, {"report buy Fail_NotEnough"}, 120, 0},
      {"2 at 50 with 120", 50, 0, 2, true, {"Increase 2", "Charge 100", "OnBuy 2", "report buy Success"}, 20, 2},
      {"negative buy", 50, 0, -2, true, {"report buy Fail"}, 120, 0},
      {"overflowing price", 1 << 20, 0, 1 << 12, true, {"report buy Fail"}, 120, 0},
      {"use 2 of 3", 0, 3, 2, false, {"Decrease 2", "OnUse 2", "report use Success"}, 120, 1},
      {"use 4 of 3", 0, 3, 4, false, {"report use Fail_NotEnough"}, 120, 3},
      {"use 0 of 0", 0, 0, 0, false, {"Decrease 0", "OnUse 0", "report use Success"}, 120, 0},
      {"negative use", 0, 3, -1, false, {"report use Fail"}, 120, 3},
  };
  for (const Case& c : cases) {
    // A new store for each row keeps balances and log lines from carrying over.
    FakeStore store;
    Listener listener(store.log);
    Potion potion(store.log);
    store.prices[&potion] = c.price;
    store.counts[&potion] = c.held;
    if (c.buy) potion.Buy(c.count, &listener, store);
    else potion.Use(c.count, &listener, store);
    EXPECT_EQ(store.log, c.log) << c.what;
    EXPECT_EQ(store.balance, c.balance) << c.what;
    EXPECT_EQ(store.counts[&potion], c.after) << c.what;
  }
}

// Calls without a count must act on one unit, and calls without a listener must leave no report
// line.
TEST_F(StoreTest, ShortcutsTakeOneUnitTheUnitPriceAndNoListener) {
  Potion potion(store_.log);
  store_.prices[&potion] = 30;
  potion.Buy(store_);
  potion.Buy(&listener_, store_);
  potion.Use(store_);
  EXPECT_EQ(store_.log, (Lines{"Increase 1", "Charge 30", "OnBuy 1", "Increase 1", "Charge 30", "OnBuy 1",
                               "report buy Success", "Decrease 1", "OnUse 1"}));
  // Two purchases at 30 leave 60 of the 120, enough for another unit. Two bought and one used
  // leaves a count of 1.
  EXPECT_TRUE(potion.CostEnough(store_));
  EXPECT_EQ(potion.GetCostRemaining(store_), 7);
  EXPECT_EQ(potion.GetCurrentCount(store_), 1);
}

// The second purchase and the second use must stop at their first check, adding only a report
// line.
TEST_F(StoreTest, ANonConsumableIsBoughtOnceAndUsedOnce) {
  Skin skin(store_.log);
  store_.prices[&skin] = 100;
  skin.Buy(&listener_, store_);
  skin.Buy(&listener_, store_);
  skin.Use(&listener_, store_);
  skin.Use(&listener_, store_);
  EXPECT_EQ(store_.log, (Lines{"SetBought", "Charge 100", "OnBuy", "report buy Success", "report buy Fail_Bought",
                               "SetUsed", "OnUse", "report use Success", "report use Fail_Used"}));
  EXPECT_EQ(store_.balance, 20);
  // The count matches parts of messages: the first purchase logs NotBought, which contains Bought,
  // and the second logs Bought, so the total is 2.
  EXPECT_EQ(capture_.Count("Bought"), 2u);
  EXPECT_EQ(capture_.Count("NotBought"), 1u);

  Skin dear(store_.log);
  store_.prices[&dear] = 500;
  // Cleared so that the comparison covers only the item that costs more than the 20 left.
  store_.log.clear();
  dear.Buy(&listener_, store_);
  EXPECT_EQ(store_.log, (Lines{"report buy Fail_NotEnough"}));
  EXPECT_FALSE(dear.GetBought(store_));
}

// The use happens inside the OnBuy hook, so its lines stand before the purchase report. It has no
// listener, so no use report appears.
TEST_F(StoreTest, ImmediateGoodsAreUsedBeforeThePurchaseIsReported) {
  Bomb bomb(store_.log);
  store_.prices[&bomb] = 10;
  // One unit is held beforehand: 1 plus 2 bought minus 2 used gives 1 again, which shows that only
  // the bought units were used.
  store_.counts[&bomb] = 1;
  bomb.Buy(2, &listener_, store_);
  EXPECT_EQ(store_.log, (Lines{"Increase 2", "Charge 20", "Decrease 2", "OnUse 2", "report buy Success"}));
  EXPECT_EQ(store_.counts[&bomb], 1);

  store_.log.clear();
  Shield shield(store_.log);
  // No price was set for this item, so the charge is 0.
  shield.Buy(&listener_, store_);
  EXPECT_EQ(store_.log, (Lines{"SetBought", "Charge 0", "SetUsed", "OnUse", "report buy Success"}));
  EXPECT_TRUE(shield.GetUsed(store_));
}

// A continuous non-consumable goes all the way to listening on purchase, while a continuous
// consumable waits for an explicit use.
TEST_F(StoreTest, ContinuousGoodsRegisterAndListenOnceUsed) {
  Radar radar(store_.log);
  radar.Buy(&listener_, store_);
  EXPECT_EQ(store_.log, (Lines{"SetBought", "Charge 0", "SetUsed", "Register", "StartListening", "report buy Success"}));
  store_.log.clear();
  Ammo ammo(store_.log);
  // Bought without a listener, so the expected list has no purchase report.
  ammo.Buy(2, store_);
  ammo.Use(1, &listener_, store_);
  ammo.Unregister(store_);
  EXPECT_EQ(store_.log, (Lines{"Increase 2", "Charge 0", "OnBuy 2", "Decrease 1", "Register", "StartListening",
                               "report use Success", "Unregister"}));
}

// Units are added before the charge, so they remain when the charge throws; OnBuy is never
// reached.
TEST_F(StoreTest, ABackEndErrorIsLoggedAndReportedAsFailKeepingTheStepsTaken) {
  Potion potion(store_.log);
  store_.prices[&potion] = 10;
  store_.failCharge = true;
  potion.Buy(2, &listener_, store_);
  EXPECT_EQ(store_.log, (Lines{"Increase 2", "report buy Fail"}));
  EXPECT_EQ(store_.counts[&potion], 2);
  // Checked before the second failing purchase, which would log the same message again.
  EXPECT_EQ(capture_.Count("wallet offline"), 1u);
  Skin skin(store_.log);
  skin.Buy(nullptr, store_);  // no listener: not reported
  EXPECT_EQ(store_.log.back(), "SetBought");
}

TEST_F(StoreTest, AStoreEventIsPostedOnTheBusWithoutValueOrPid) {
  std::vector<StoreEvent> heard;
  Zb::Events::Listener<StoreEvent> l = [&](const StoreEvent& e) { heard.push_back(e); };
  // Registered as a named variable so that the same listener can be passed to Unregister.
  Zb::Events::EventManager::Instance().Register(l);
  StoreEvent::Post(StoreEventType::CurrencyNotEnough);
  // The event manager is shared by the whole process and the listener refers to a local vector, so
  // it must be removed before the test ends.
  Zb::Events::EventManager::Instance().Unregister(l);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].storeEventType, StoreEventType::CurrencyNotEnough);
  EXPECT_FALSE(heard[0].value);
  EXPECT_FALSE(heard[0].pid);
  EXPECT_EQ(StoreUtils::DB_NAME, "pimsel_store.db");
}

}  // namespace
