#pragma once
// The one log sink of the process. Channels name the writer ("engine", "prefs", "Dev", ...).
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string channel;
  std::string message;
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Write(LogLevel level, std::string_view channel, std::string_view message);
  static void Debug(std::string_view channel, std::string_view message) { Write(LogLevel::Debug, channel, message); }
  static void Info(std::string_view channel, std::string_view message) { Write(LogLevel::Info, channel, message); }
  static void Warning(std::string_view channel, std::string_view message) { Write(LogLevel::Warning, channel, message); }
  static void Error(std::string_view channel, std::string_view message) { Write(LogLevel::Error, channel, message); }

  // Sinks are called under the log's lock, in the order added; returns an id for RemoveSink.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  // Echo every entry at or above `min` to stderr (the CLI's default); off in tests.
  static void SetStderr(bool on, LogLevel min = LogLevel::Info);

  static const char* LevelName(LogLevel level);
};

// Collects every entry written while it lives; tests read it back.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  // Entries whose message contains `text` (any level and channel).
  std::size_t Count(std::string_view text) const;
  std::size_t CountLevel(LogLevel level) const;
  bool Contains(std::string_view text) const { return Count(text) > 0; }
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  int id_;
};

}  // namespace engine
