/*
 * Saves and restores one pack's amount; key must be set first.
 */
#include "content/buck.h"

#include "content/progress.h"

namespace Korvel::Info {

void Buck::save() { file->WriteFile(key + "buck", buck); }

void Buck::load() { LoadProgress(*file, key + "buck", buck, kAmounts); }

}  // namespace Korvel::Info
