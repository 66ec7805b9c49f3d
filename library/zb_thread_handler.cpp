#include "library/zb_thread_handler.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/dev.h"
#include "engine/reset.h"

namespace {

struct Results {
  // Re-entrant: a callback runs under the lock and may start more work.
  std::recursive_mutex lock;
  std::condition_variable_any changed;
  std::deque<ZbThreadHandler::CallbackResult> callbackResults;
};

Results& Queue() {
  static Results results;
  return results;
}

const engine::StaticResetter kReset("ZbThreadHandler.callbackResults", [] {
  std::lock_guard guard(Queue().lock);
  Queue().callbackResults.clear();
});

void LogError(const std::exception& e) { Dev::Log::E("ThreadHandler:" + Dev::detail::ErrorText(e)); }

}  // namespace

void ZbThreadHandler::Run(std::shared_ptr<RunInThread> runInThread, std::shared_ptr<ThreadCallback> callback) {
  if (!runInThread) throw std::invalid_argument("ZbThreadHandler.Run: no work given");
  if (!callback) throw std::invalid_argument("ZbThreadHandler.Run: no callback given");
  StartWorker(std::move(runInThread), std::move(callback));
}

void ZbThreadHandler::StartWorker(std::shared_ptr<RunInThread> work, std::shared_ptr<ThreadCallback> callback) {
  std::thread([work = std::move(work), callback = std::move(callback)]() mutable {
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
    if (!callback) return;
    try {
      AddCallback(std::move(callback), std::move(result));
    } catch (const std::exception& e) {
      LogError(e);
    }
  }).detach();
}

void ZbThreadHandler::AddCallback(std::shared_ptr<ThreadCallback> callback, std::any result) {
  Results& q = Queue();
  {
    std::lock_guard guard(q.lock);
    q.callbackResults.push_back(CallbackResult{std::move(callback), std::move(result)});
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
      try {
        entry.threadCallback->Callback(entry.result);
      } catch (const std::exception& e) {
        LogError(e);
      } catch (...) {
        LogError(std::runtime_error("unknown error"));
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
