/*
 * Hashes and checks passwords with scrypt, draws random tokens, and runs slow jobs off the
 * caller's thread. submit() queues a job, run() executes it on a worker and leaves its completion
 * in done_, and poll() runs the completions on its caller's thread. The queues, the count and the
 * stop flag are shared under mutex_, which is released while jobs and completions run.
 */
#include "server/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::uint64_t kMaxMemory = 256ull * 1024 * 1024;

std::vector<std::uint8_t> Scrypt(std::string_view password, const std::vector<std::uint8_t>& salt, std::uint64_t n,
                                 std::uint64_t r, std::uint64_t p) {
  std::vector<std::uint8_t> out(kHashBytes);
  if (EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p, kMaxMemory, out.data(),
                     out.size()) != 1)
    throw std::runtime_error("scrypt failed (parameters N=" + std::to_string(n) + " r=" + std::to_string(r) +
                             " p=" + std::to_string(p) + ")");
  return out;
}

// A job that throws completes with nothing; the pool keeps its count right.
std::function<void()> RunGuarded(WorkerPool::Job& job) {
  try {
    return job();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

PasswordHash HashPassword(std::string_view password, ScryptParams params) {
  PasswordHash h;
  h.salt.resize(kSaltBytes);
  if (RAND_bytes(h.salt.data(), static_cast<int>(h.salt.size())) != 1) throw std::runtime_error("no random salt");
  h.n = params.n;
  h.r = params.r;
  h.p = params.p;
  h.hash = Scrypt(password, h.salt, h.n, h.r, h.p);
  return h;
}

bool VerifyPassword(std::string_view password, const PasswordHash& stored) {
  // CRYPTO_memcmp below reads exactly kHashBytes from both sides, so a stored hash of another
  // length must be turned away first.
  if (stored.hash.size() != kHashBytes || stored.salt.empty()) return false;
  std::vector<std::uint8_t> again;
  try {
    again = Scrypt(password, stored.salt, stored.n, stored.r, stored.p);
  } catch (const std::runtime_error&) {
    return false;
  }
  return CRYPTO_memcmp(again.data(), stored.hash.data(), kHashBytes) == 0;
}

std::uint64_t RandomToken() {
  for (;;) {
    std::uint64_t v = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) throw std::runtime_error("no random token");
    // Zero is drawn again because relogin() treats a ticket of 0 as none.
    if (v != 0) return v;
  }
}

WorkerPool::WorkerPool(std::size_t threads, std::size_t capacity) : capacity_(capacity) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    // in_flight_ also counts finished jobs that poll() has not collected: with capacity 2, two
    // such jobs still block a third.
    if (stopping_ || in_flight_ >= capacity_) return false;
    jobs_.push_back(std::move(job));
    ++in_flight_;
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::poll() {
  std::vector<std::function<void()>> ready;
  if (threads_.empty()) {
    std::deque<Job> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (Job& job : jobs) ready.push_back(RunGuarded(job));
  }
  {
    std::lock_guard lock(mutex_);
    for (auto& d : done_) ready.push_back(std::move(d));
    done_.clear();
    // Jobs that threw left an empty completion, so ready.size() counts them too. The completions
    // run after this without the lock, so one of them may call submit().
    in_flight_ -= ready.size();
  }
  for (auto& completion : ready)
    if (completion) completion();
}

std::size_t WorkerPool::pending() const {
  std::lock_guard lock(mutex_);
  return in_flight_;
}

void WorkerPool::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    // Dropped jobs will never reach poll(), so they leave the count here: 5 in flight with 3
    // queued becomes 2.
    in_flight_ -= jobs_.size();
    jobs_.clear();
  }
  wake_.notify_all();
  // Joined without the lock, since a worker finishing its job needs mutex_ to store the
  // completion.
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void WorkerPool::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    std::function<void()> completion = RunGuarded(job);
    {
      std::lock_guard lock(mutex_);
      done_.push_back(std::move(completion));
    }
  }
}

}  // namespace server
