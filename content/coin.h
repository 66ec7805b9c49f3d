#pragma once
// A silver pack of the store.
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class Coin {
 public:
  Coin() : Coin(FileUtils::getInstance()) {}
  explicit Coin(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string dollar;  // price shown, without currency sign
  std::string tips;
  int coin = 0;  // silver amount; stored progress under the key + "coin" replaces it

  void save();
  void load();
};

}  // namespace Korvel::Info
