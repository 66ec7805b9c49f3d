/*
 * Pairs a key with its text; save and load are empty, so nothing goes through `file` here.
 */
#pragma once
// A loading tip.
#include <string>

#include "core/file_utils.h"

namespace Korvel::Info {

class Tips {
 public:
  Tips() : Tips(FileUtils::getInstance()) {}
  explicit Tips(FileUtils& store) : file(&store) {}

  FileUtils* file;
  std::string key;
  std::string text;

  void save() {}
  void load() {}
};

}  // namespace Korvel::Info
