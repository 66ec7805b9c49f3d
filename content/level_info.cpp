/*
 * Keeps the player's progress in a mission across runs: save writes six counters, load reads them
 * back under the same names. The key must be set before either call, since it prefixes each name.
 */
#include "content/level_info.h"

#include "content/progress.h"

namespace Korvel::Info {

void LevelInfo::save() {
  file->WriteFile(key + "have", have);
  file->WriteFile(key + "complete", complete);
  file->WriteFile(key + "stars", stars);
  file->WriteFile(key + "star_1", star_1);
  file->WriteFile(key + "star_2", star_2);
  file->WriteFile(key + "star_3", star_3);
}

void LevelInfo::load() {
  LoadProgress(*file, key + "have", have);
  LoadProgress(*file, key + "complete", complete);
  LoadProgress(*file, key + "stars", stars, kStars);
  LoadProgress(*file, key + "star_1", star_1);
  LoadProgress(*file, key + "star_2", star_2);
  LoadProgress(*file, key + "star_3", star_3);
}

}  // namespace Korvel::Info
