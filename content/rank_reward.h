#pragma once
// An online rank title: tier n (1 to 5) is "Rank_<n>".
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class RankReward {
 public:
  RankReward() : RankReward(FileUtils::getInstance()) {}
  explicit RankReward(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string rank_name;
  int rank_coin_rewards = 0;
  int rank_gold_rewards = 0;
  int battle_coin_reward = 0;  // silver per online battle

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
