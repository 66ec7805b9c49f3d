#pragma once
// The built-in content: 198 records of twelve types in one table keyed by record key.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "content/buck.h"
#include "content/coin.h"
#include "content/daily_reward.h"
#include "content/guidance.h"
#include "content/item.h"
#include "content/level_info.h"
#include "content/rank_reward.h"
#include "content/ship_alone.h"
#include "content/ship_info.h"
#include "content/task_info.h"
#include "content/tips.h"
#include "content/upgrade.h"

namespace Korvel::Info {

class Init {
 public:
  using Record = std::variant<ShipInfo*, ShipAlone*, Item*, Upgrade*, Coin*, Buck*, DailyReward*, Tips*,
                              LevelInfo*, TaskInfo*, RankReward*, Guidance*>;
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  // Keys compare exactly (case-sensitive); lookups by string_view allocate nothing.
  using Table = std::unordered_map<std::string, Record, KeyHash, std::equal_to<>>;

  // Builds every record from the built-in rows and restores its stored progress (through FileUtils).
  Init();
  Init(const Init&) = delete;
  Init& operator=(const Init&) = delete;

  // The process's table, built on first use.
  static Init& GetInstance();
  // Drops the process's table (and every record pointer taken from it); the next GetInstance
  // builds it again from the store. For tests; also registered with engine::StaticReset.
  static void Reset();

  // Record key to record; never changes after construction. Iterate it only for checks: its
  // order is unspecified.
  Table hash;

  // The record under `key` when it is present and of type T, else nullptr.
  template <class T>
  T* Find(std::string_view key) const {
    auto it = hash.find(key);
    if (it == hash.end()) return nullptr;
    T* const* record = std::get_if<T*>(&it->second);
    return record != nullptr ? *record : nullptr;
  }

  ShipInfo* getShip(std::string_view key) const { return Find<ShipInfo>(key); }
  ShipAlone* getAloneShip(std::string_view key) const { return Find<ShipAlone>(key); }
  LevelInfo* getLevel(std::string_view key) const { return Find<LevelInfo>(key); }
  TaskInfo* getTask(std::string_view key) const { return Find<TaskInfo>(key); }
  Item* getItem(std::string_view key) const { return Find<Item>(key); }
  Upgrade* getUpgrade(std::string_view key) const { return Find<Upgrade>(key); }
  Coin* getCoin(std::string_view key) const { return Find<Coin>(key); }
  Buck* getBuck(std::string_view key) const { return Find<Buck>(key); }
  DailyReward* getDailyReward(std::string_view key) const { return Find<DailyReward>(key); }
  RankReward* getRankReward(std::string_view key) const { return Find<RankReward>(key); }
  Tips* getTips(std::string_view key) const { return Find<Tips>(key); }
  Guidance* getGuidance(std::string_view key) const { return Find<Guidance>(key); }

 private:
  // Records live here; reserved up front so the table's pointers stay valid.
  std::vector<ShipInfo> ships_;
  std::vector<ShipAlone> units_;
  std::vector<Item> items_;
  std::vector<Upgrade> upgrades_;
  std::vector<Coin> coins_;
  std::vector<Buck> bucks_;
  std::vector<DailyReward> daily_rewards_;
  std::vector<Tips> tips_;
  std::vector<LevelInfo> levels_;
  std::vector<TaskInfo> tasks_;
  std::vector<RankReward> rank_rewards_;
  std::vector<Guidance> guidance_;

  static std::unique_ptr<Init> instance_;
};

}  // namespace Korvel::Info
