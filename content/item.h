#pragma once
// A battle pick-up: the crate type n is the item "item_<n>".
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class Item {
 public:
  Item() : Item(FileUtils::getInstance()) {}
  explicit Item(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string item_key;
  std::string item_name;
  std::string item_info;  // shown when the crate is picked up

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
