#include "library/net/download_delivery.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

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
  // The batch a frame is handing out (main thread only, so Forget can drop from it unlocked).
  std::deque<Report> delivering;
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
  // Workers report after every read; while one progress waits, later ones only change the values
  // it will show, so they cost no lock.
  if (!finish && target->progressQueued_.exchange(true, std::memory_order_acq_rel)) return;
  Mailbox& m = M();
  {
    std::lock_guard lock(m.mutex);
    m.reports.push_back({target, finish, run});
  }
  m.posted.notify_all();
}

void DownloadDelivery::Attach() { engine::Current().Extension<DeliveryHook>(); }

void DownloadDelivery::Forget(Target* target) {
  Mailbox& m = M();
  auto drop = [&](std::deque<Report>& q) {
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Report& r) { return r.target == target; }), q.end());
  };
  drop(m.delivering);
  std::lock_guard lock(m.mutex);
  drop(m.reports);
}

void DownloadDelivery::DeliverPending() {
  Mailbox& m = M();
  const std::size_t from = m.delivering.size();
  {
    // One short lock per frame: the workers post while the frame runs.
    std::lock_guard lock(m.mutex);
    m.delivering.insert(m.delivering.end(), m.reports.begin(), m.reports.end());
    m.reports.clear();
  }
  // Only now may the workers queue newer progress, so none of them waits for the lock above.
  for (std::size_t i = from; i < m.delivering.size(); ++i)
    if (!m.delivering[i].finish) m.delivering[i].target->progressQueued_.store(false, std::memory_order_release);
  // One at a time: a handler may post, forget or destroy downloads.
  while (!m.delivering.empty()) {
    const Report r = m.delivering.front();
    m.delivering.pop_front();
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
  M().delivering.clear();
  std::lock_guard lock(M().mutex);
  for (const Report& r : M().reports)
    if (!r.finish) r.target->progressQueued_ = false;
  M().reports.clear();
}

}  // namespace zB::Net
