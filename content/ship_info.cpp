/*
 * Writes a ship's grades and ownership to the store and reads them back under the same two names,
 * both prefixed with `key`, which must be set first.
 */
#include "content/ship_info.h"

#include "content/progress.h"

namespace Korvel::Info {

void ShipInfo::save() {
  std::string grades;
  for (std::size_t i = 0; i < ship_level.size(); ++i) {
    // Commas go between grades only: "4,4,0,2".
    if (i > 0) grades += ',';
    grades += std::to_string(ship_level[i]);
  }
  file->WriteFile(key + "ship_level", grades);
  file->WriteFile(key + "have", have);
}

void ShipInfo::load() {
  LoadProgressList(*file, key + "ship_level", ship_level, kGrades);
  LoadProgress(*file, key + "have", have);
}

}  // namespace Korvel::Info
