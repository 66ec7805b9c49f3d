/*
 * Saves and restores one pack's amount; key must be set first.
 */
#include "content/coin.h"

#include "content/progress.h"

namespace Korvel::Info {

void Coin::save() { file->WriteFile(key + "coin", coin); }

void Coin::load() { LoadProgress(*file, key + "coin", coin, kAmounts); }

}  // namespace Korvel::Info
