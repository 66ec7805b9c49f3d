/*
 * Reads stored integers into fields that already hold their defaults. Both loaders fetch the text,
 * pass it through ParseBounded and overwrite a field only on success; the reasons for failure go
 * to LogDamaged. A missing key is not damage: the fields stay as they are and nothing is logged.
 */
#include "content/progress.h"

#include <cstddef>

#include "core/file_utils.h"
#include "engine/log.h"

namespace Korvel::Info {

// `why` is written only on failure; "5" with bounds 0 to 4 leaves "out of range 0 to 4" in it.
std::optional<std::int32_t> ParseBounded(std::string_view text, Bounds bounds, std::string& why) {
  std::int32_t value = 0;
  try {
    value = FileUtils::ParseInt(text);
  } catch (const FileUtils::FormatError& e) {
    why = e.what();
    return std::nullopt;
  }
  if (value < bounds.min || value > bounds.max) {
    why = "out of range " + std::to_string(bounds.min) + " to " + std::to_string(bounds.max);
    return std::nullopt;
  }
  return value;
}

void LogDamaged(std::string_view key, std::string_view text, std::string_view why, std::string_view instead) {
  engine::Log::Warning("content", "the stored value of \"" + std::string(key) + "\" (\"" + std::string(text) +
                                      "\") is damaged: " + std::string(why) + "; using " + std::string(instead) +
                                      " and leaving the stored text as it is");
}

void LoadProgress(const FileUtils& file, const std::string& name, int& field, Bounds bounds) {
  std::optional<std::string> text = file.ReadFile(name);
  if (!text) return;
  std::string why;
  if (auto value = ParseBounded(*text, bounds, why))
    field = *value;
  else
    LogDamaged(name, *text, why, std::to_string(field));
}

// "2,,7,1,3" into three fields with bounds 0 to 3 sets the first to 2, keeps the second because 7
// is out of range, sets the third to 1 and reports 4 pieces for 3 entries.
void LoadProgressList(const FileUtils& file, const std::string& name, std::span<int> fields, Bounds bounds) {
  std::optional<std::string> text = file.ReadFile(name);
  if (!text) return;
  std::string_view rest(*text);
  std::size_t piece = 0;
  std::size_t extra = 0;
  std::string damage;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    if (!part.empty()) {
      if (piece < fields.size()) {
        std::string why;
        if (auto value = ParseBounded(part, bounds, why)) {
          fields[piece] = *value;
        } else {
          if (!damage.empty()) damage += "; ";
          damage += "piece " + std::to_string(piece + 1) + " \"" + std::string(part) + "\" is " + why;
        }
      } else {
        ++extra;
      }
      ++piece;
    }
    // Must come before the next line: npos + 1 is 0, so the text would not shrink and the loop
    // would not end.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (extra > 0) {
    if (!damage.empty()) damage += "; ";
    damage += "it has " + std::to_string(piece) + " pieces for " + std::to_string(fields.size()) + " entries";
  }
  if (!damage.empty()) LogDamaged(name, *text, damage, "the good pieces only");
}

}  // namespace Korvel::Info
