#include "library/zb_thread_handler.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

#include "core/dev.h"
#include "engine/reset.h"

namespace {

void LogError(const std::exception& e) { Dev::Log::E("ThreadHandler:" + Dev::detail::ErrorText(e)); }

struct Worker {
  std::thread thread;
  bool done = false;  // under Results::workersLock
};

struct Results {
  // Re-entrant: a callback runs under the lock and may start more work.
  std::recursive_mutex lock;
  std::condition_variable_any changed;
  std::deque<ZbThreadHandler::CallbackResult> callbackResults;

  std::mutex workersLock;
  std::list<Worker> workers;

  // Workers reach this object until they end: they are joined before it goes.
  ~Results() { JoinWorkers(); }

  // Joins every worker, also those that start meanwhile (work may start more work).
  void JoinWorkers() {
    for (;;) {
      std::list<Worker> taken;
      {
        std::lock_guard guard(workersLock);
        if (workers.empty()) return;
        taken.swap(workers);
      }
      for (auto& w : taken)
        if (w.thread.joinable() && w.thread.get_id() != std::this_thread::get_id()) w.thread.join();
    }
  }

  // Joins the workers that have ended, so that handles do not pile up.
  void JoinEnded() {
    std::list<Worker> ended;
    {
      std::lock_guard guard(workersLock);
      for (auto it = workers.begin(); it != workers.end();) {
        auto next = std::next(it);
        if (it->done) ended.splice(ended.end(), workers, it);
        it = next;
      }
    }
    for (auto& w : ended) w.thread.join();
  }
};

Results& Queue() {
  static Results results;
  return results;
}

// Workers still running belong to the run being reset: wait for them, then drop what they left.
const engine::StaticResetter kReset("ZbThreadHandler.callbackResults", [] {
  Queue().JoinWorkers();
  std::lock_guard guard(Queue().lock);
  Queue().callbackResults.clear();
});

}  // namespace

bool ResultOwner::Gone() const {
  switch (kind_) {
    case Kind::Engine: return engine::detail::Resolve(handle_) == nullptr;
    case Kind::Shared: return weak_.expired();
    case Kind::None: break;
  }
  return false;
}

void ZbThreadHandler::Run(std::shared_ptr<RunInThread> runInThread, std::shared_ptr<ThreadCallback> callback,
                          ResultOwner owner) {
  if (!runInThread) throw std::invalid_argument("ZbThreadHandler.Run: no work given");
  if (!callback) throw std::invalid_argument("ZbThreadHandler.Run: no callback given");
  StartWorker(std::move(runInThread), std::move(callback), std::move(owner));
}

void ZbThreadHandler::StartWorker(std::shared_ptr<RunInThread> work, std::shared_ptr<ThreadCallback> callback,
                                  ResultOwner owner) {
  Results& q = Queue();
  q.JoinEnded();
  std::lock_guard guard(q.workersLock);
  Worker& self = q.workers.emplace_back();
  // The thread starts under the lock, so it cannot mark itself done before it is listed.
  self.thread = std::thread([&q, &self, work = std::move(work), callback = std::move(callback),
                             owner = std::move(owner)]() mutable {
    std::any result;
    try {
      result = work->Run();
    } catch (const std::exception& e) {
      LogError(e);
      result.reset();
    } catch (...) {
      LogError(std::runtime_error("unknown error"));
      result.reset();
    }
    if (callback) {
      try {
        AddCallback(std::move(callback), std::move(result), std::move(owner));
      } catch (const std::exception& e) {
        LogError(e);
      }
    }
    std::lock_guard done(q.workersLock);
    self.done = true;
  });
}

void ZbThreadHandler::AddCallback(std::shared_ptr<ThreadCallback> callback, std::any result, ResultOwner owner) {
  Results& q = Queue();
  {
    std::lock_guard guard(q.lock);
    q.callbackResults.push_back(CallbackResult{std::move(callback), std::move(result), std::move(owner)});
  }
  q.changed.notify_all();
}

void ZbThreadHandler::Update() {
  bool waiting = false;
  {
    std::lock_guard guard(Queue().lock);
    waiting = !Queue().callbackResults.empty();
  }
  // Only the main thread removes entries, so they are still there.
  if (waiting) StartCoroutine(Drain());
}

engine::Coroutine ZbThreadHandler::Drain() {
  Results& q = Queue();
  for (;;) {
    {
      std::lock_guard guard(q.lock);
      if (q.callbackResults.empty()) co_return;
      CallbackResult entry = std::move(q.callbackResults.front());
      q.callbackResults.pop_front();
      // A callback into an owner that is gone would reach freed memory: the result is dropped.
      if (!entry.owner.Gone()) {
        try {
          entry.threadCallback->Callback(entry.result);
        } catch (const std::exception& e) {
          LogError(e);
        } catch (...) {
          LogError(std::runtime_error("unknown error"));
        }
      }
    }
    co_yield nullptr;
  }
}

std::size_t ZbThreadHandler::Pending() {
  std::lock_guard guard(Queue().lock);
  return Queue().callbackResults.size();
}

void ZbThreadHandler::WaitForPending(std::size_t count) {
  Results& q = Queue();
  std::unique_lock guard(q.lock);
  q.changed.wait(guard, [&] { return q.callbackResults.size() >= count; });
}

std::size_t ZbThreadHandler::Workers() {
  Results& q = Queue();
  std::lock_guard guard(q.workersLock);
  std::size_t live = 0;
  for (const auto& w : q.workers)
    if (!w.done) ++live;
  return live;
}
