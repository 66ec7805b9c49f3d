#pragma once
// Stopwatch traces in the developer log: one untagged stopwatch and one per tag. Elapsed time is
// the engine's real time (the host loop's clock), in whole milliseconds.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Zb::Devs {

class Stopwatch {
 public:
  void Reset();
  void Start();
  void Stop();
  bool IsRunning() const { return running_; }
  std::int64_t ElapsedMilliseconds() const;

 private:
  double elapsed_ = 0;  // seconds, of finished runs
  double started_ = 0;
  bool running_ = false;
};

class Profiler {
 public:
  static void StartTrace();
  static void StopTrace();
  static void StartTrace(std::string_view tag);
  static void StopTrace(std::string_view tag);

  static std::optional<Stopwatch>& stopWatch();
  static std::map<std::string, Stopwatch, std::less<>>& stopWatchs();
};

}  // namespace Zb::Devs
