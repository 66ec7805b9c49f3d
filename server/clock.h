#pragma once
// The server's clock in seconds. Account times ("limited_offer_time", "energy_time", the season's
// end) are read from it and stored, so the executable uses the wall clock (seconds since the
// epoch); in-process runs and tests use a simulated clock that only moves when told.
#include <atomic>

namespace server {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;
};

class WallClock : public Clock {
 public:
  double now() const override;
};

class SimClock : public Clock {
 public:
  // A fixed, plausible epoch, so that stored times look like real ones.
  static constexpr double kStart = 1'700'000'000.0;

  explicit SimClock(double start = kStart) : now_(start) {}
  double now() const override { return now_.load(std::memory_order_relaxed); }
  void set(double t) { now_.store(t, std::memory_order_relaxed); }
  void advance(double seconds) { set(now() + seconds); }

 private:
  std::atomic<double> now_;
};

}  // namespace server
