/*
 * Passes each log entry to stderr, if enabled, and then to the registered sinks, all under one
 * process-wide lock. LogCapture is such a sink: it registers itself on construction, gathers
 * entries under its own mutex and unregisters on destruction.
 */
#include "engine/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {

struct LogState {
  // Recursive because sinks run with the lock held, and one that logs again on the same thread
  // would otherwise deadlock.
  std::recursive_mutex mutex;
  std::vector<std::pair<int, Log::Sink>> sinks;
  int next_id = 1;
  bool to_stderr = false;
  LogLevel stderr_min = LogLevel::Info;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view channel, std::string_view message) {
  LogState& s = State();
  LogEntry entry{level, std::string(channel), std::string(message)};
  std::lock_guard lock(s.mutex);
  // The comparison relies on LogLevel being declared in rising severity. The threshold affects
  // stderr alone; sinks get every level.
  if (s.to_stderr && level >= s.stderr_min) {
    std::fprintf(stderr, "[%s] %s: %s\n", LevelName(level), entry.channel.c_str(), entry.message.c_str());
  }
  for (auto& [id, sink] : s.sinks) sink(entry);
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Ids count up and are not list positions, so removing one sink leaves the others' ids valid.
  int id = s.next_id++;
  s.sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetStderr(bool on, LogLevel min) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.to_stderr = on;
  s.stderr_min = min;
}

LogCapture::LogCapture() {
  // The sink holds a pointer to this object, so the capture must stay at one address.
  id_ = Log::AddSink([this](const LogEntry& e) {
    std::lock_guard lock(mutex_);
    entries_.push_back(e);
  });
}

// Runs before the members are destroyed, and waits for the log's lock, so no entry arrives at a
// dead capture.
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : entries_)
    if (e.message.find(text) != std::string::npos) ++n;
  return n;
}

std::size_t LogCapture::CountLevel(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : entries_)
    if (e.level == level) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
