#include "content/progress.h"

#include <cstddef>
#include <string_view>

#include "core/file_utils.h"
#include "engine/log.h"

namespace Korvel::Info {

void LoadProgress(const FileUtils& file, const std::string& name, int& field) {
  std::optional<std::string> text = file.ReadFile(name);
  if (!text) return;
  try {
    field = FileUtils::ParseInt(*text);
  } catch (const FileUtils::FormatError&) {
    engine::Log::Warning("content", "stored progress " + name + " = \"" + *text +
                                        "\" is not an integer; kept " + std::to_string(field));
  }
}

void LoadProgressList(const FileUtils& file, const std::string& name, std::span<int> fields) {
  std::optional<std::string> text = file.ReadFile(name);
  if (!text) return;
  std::string_view rest(*text);
  std::size_t piece = 0;
  std::size_t extra = 0;
  while (true) {
    std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    if (!part.empty()) {
      if (piece < fields.size()) {
        try {
          fields[piece] = FileUtils::ParseInt(part);
        } catch (const FileUtils::FormatError&) {
          engine::Log::Warning("content", "stored progress " + name + " = \"" + *text + "\": piece " +
                                              std::to_string(piece + 1) + " \"" + std::string(part) +
                                              "\" is not an integer; kept " + std::to_string(fields[piece]));
        }
      } else {
        ++extra;
      }
      ++piece;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (extra > 0) {
    engine::Log::Warning("content", "stored progress " + name + " = \"" + *text + "\" has " +
                                        std::to_string(piece) + " pieces; ignored the last " +
                                        std::to_string(extra));
  }
}

}  // namespace Korvel::Info
