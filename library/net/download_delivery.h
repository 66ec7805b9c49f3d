#pragma once
// Progress and finish reports of the download workers, handed to the main thread: workers post,
// and the engine's frame (a BeginFrame hook) delivers. Progress is kept to the latest per
// download; a finish always comes after that download's earlier progress.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zB::Net {

class DownloadDelivery {
 public:
  // What receives reports (a download), on the main thread.
  class Target {
   public:
    virtual ~Target() = default;
    // `run` is the start the report belongs to, so that reports of an earlier start can be told.
    virtual void OnDelivered(bool finish, std::uint64_t run) = 0;

   private:
    friend class DownloadDelivery;
    // A progress report of this target waits: a newer one needs no lock and no queue entry.
    std::atomic<bool> progressQueued_{false};
  };

  // Any thread.
  static void Post(Target* target, bool finish, std::uint64_t run);
  // Main thread: makes sure the current engine delivers at the start of each frame.
  static void Attach();
  // Main thread: drops every report waiting for a target that is going away.
  static void Forget(Target* target);
  // Main thread: delivers what was waiting when called (the hook's work).
  static void DeliverPending();
  static std::size_t Pending();
  // Blocks until a report waits or the deadline passes; true when one waits.
  static bool WaitPending(std::chrono::steady_clock::time_point deadline);
  // Drops everything (the reset point).
  static void Clear();
};

}  // namespace zB::Net
