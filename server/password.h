#pragma once
// Salted scrypt password hashes, OS-random tokens, and the worker pool that checks passwords
// away from the game loop so that a flood of logins cannot stall a battle.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace server {

struct PasswordHash {
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
  std::uint64_t n = 0, r = 0, p = 0;
};

struct ScryptParams {
  std::uint64_t n, r, p;
};

// A fresh 16-byte salt from the OS random source. Throws std::runtime_error when OpenSSL fails.
PasswordHash HashPassword(std::string_view password, ScryptParams params);
// Recomputes with the stored salt and parameters; compares in constant time.
bool VerifyPassword(std::string_view password, const PasswordHash& stored);
// From the OS random source; never 0.
std::uint64_t RandomToken();

// Runs jobs on its own threads and hands their completions back to the loop thread, which
// runs them in poll(). With no threads, poll() runs the jobs itself.
class WorkerPool {
 public:
  // A job does the slow part and returns what the loop runs afterwards.
  using Job = std::function<std::function<void()>()>;

  WorkerPool(std::size_t threads, std::size_t capacity);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False (and the job dropped) when `capacity` jobs are queued or running.
  bool submit(Job job);
  // Completions ready now, run on the caller's thread, in completion order.
  void poll();
  // Jobs queued or running whose completion has not yet run.
  std::size_t pending() const;
  // Waits for the running jobs, drops the queued ones; poll() still runs what completed.
  void stop();

 private:
  void run();

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<std::function<void()>> done_;
  std::size_t in_flight_ = 0;  // queued + running + completed-not-polled
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace server
