#include "library/net/download_delivery.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "engine/engine.h"

namespace zB::Net {
namespace {

struct Report {
  DownloadDelivery::Target* target;
  bool finish;
  std::uint64_t run;
};

struct Mailbox {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<Report> reports;
  // Targets with a progress report waiting: a newer progress is not queued again.
  std::unordered_set<DownloadDelivery::Target*> progressWaiting;
};

Mailbox& M() {
  static Mailbox m;
  return m;
}

// Per engine: the frame hook that delivers.
struct DeliveryHook {
  explicit DeliveryHook(engine::Engine& e) { e.AddHook(engine::FramePhase::BeginFrame, [] { DownloadDelivery::DeliverPending(); }); }
};

}  // namespace

void DownloadDelivery::Post(Target* target, bool finish, std::uint64_t run) {
  Mailbox& m = M();
  {
    std::lock_guard lock(m.mutex);
    if (!finish && !m.progressWaiting.insert(target).second) return;
    m.reports.push_back({target, finish, run});
  }
  m.posted.notify_all();
}

void DownloadDelivery::Attach() { engine::Current().Extension<DeliveryHook>(); }

void DownloadDelivery::Forget(Target* target) {
  Mailbox& m = M();
  std::lock_guard lock(m.mutex);
  m.progressWaiting.erase(target);
  m.reports.erase(std::remove_if(m.reports.begin(), m.reports.end(), [&](const Report& r) { return r.target == target; }),
                  m.reports.end());
}

void DownloadDelivery::DeliverPending() {
  Mailbox& m = M();
  std::size_t count;
  {
    std::lock_guard lock(m.mutex);
    count = m.reports.size();
  }
  // One at a time, outside the lock: a handler may post, forget or destroy downloads.
  for (; count > 0; --count) {
    Report r;
    {
      std::lock_guard lock(m.mutex);
      if (m.reports.empty()) return;
      r = m.reports.front();
      m.reports.pop_front();
      if (!r.finish) m.progressWaiting.erase(r.target);
    }
    r.target->OnDelivered(r.finish, r.run);
  }
}

std::size_t DownloadDelivery::Pending() {
  std::lock_guard lock(M().mutex);
  return M().reports.size();
}

bool DownloadDelivery::WaitPending(std::chrono::steady_clock::time_point deadline) {
  Mailbox& m = M();
  std::unique_lock lock(m.mutex);
  return m.posted.wait_until(lock, deadline, [&] { return !m.reports.empty(); });
}

void DownloadDelivery::Clear() {
  std::lock_guard lock(M().mutex);
  M().reports.clear();
  M().progressWaiting.clear();
}

}  // namespace zB::Net
