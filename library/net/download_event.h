#pragma once
// A manager-wide event of downloads: handlers are added and removed from any thread and called,
// in the order added, outside the event's lock (a handler may subscribe or unsubscribe).
#include <algorithm>
#include <mutex>
#include <vector>

#include "library/delegate.h"
#include "library/net/i_downloader.h"

namespace zB::Net {

class DownloadEvent {
 public:
  using Handler = Zb::Delegate<void(IDownloader&)>;

  void Add(const Handler& handler) {
    if (!handler) return;
    std::lock_guard lock(mutex_);
    handlers_.push_back(handler);
  }
  // Takes out the last subscription equal to `handler`.
  void Remove(const Handler& handler) {
    std::lock_guard lock(mutex_);
    auto it = std::find(handlers_.rbegin(), handlers_.rend(), handler);
    if (it != handlers_.rend()) handlers_.erase(std::next(it).base());
  }
  bool HasSubscribers() const {
    std::lock_guard lock(mutex_);
    return !handlers_.empty();
  }
  void Raise(IDownloader& downloader) const {
    std::vector<Handler> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = handlers_;
    }
    for (const auto& h : snapshot) h(downloader);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace zB::Net
