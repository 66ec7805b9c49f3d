#pragma once
// File sink for the CLI: one JSON object per line, {"name": ..., "params": {...}}, keys in the
// order logged. An event logged without a table has no "params" member; an empty table gives
// "params": {}. Each line is flushed as it is written, so a crash keeps every earlier event.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "analytics/agent.h"

namespace analytics {

class JsonLinesSink : public Sink {
 public:
  // Opens `path` for appending (creating missing parent folders); throws std::runtime_error
  // naming the path when it cannot be opened.
  explicit JsonLinesSink(const std::filesystem::path& path);

  void Write(const Event& event) override;

  // The line written for `event`, without the line break. Invalid UTF-8 in a text is replaced by
  // U+FFFD (a JSON file cannot carry it); a repeated key keeps its first place and its last value.
  static std::string Line(const Event& event);

  const std::filesystem::path& path() const { return path_; }
  std::size_t linesWritten() const { return lines_; }
  // Writes that failed (disk full, file gone): logged once, counted here.
  std::size_t failedWrites() const { return failed_; }

 private:
  std::filesystem::path path_;
  std::ofstream out_;
  std::size_t lines_ = 0;
  std::size_t failed_ = 0;
};

}  // namespace analytics
