#pragma once
// Zb::Event<Args...>: an ordered list of delegates, raised over the list as it was when raising
// began. Raising an event without subscribers does nothing; an error of a subscriber leaves the
// raise (the later subscribers are not called). The same delegate may be added more than once;
// remove takes out its last occurrence.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "library/delegate.h"

namespace Zb {

template <class... Args>
class Event {
 public:
  using Handler = Delegate<void(Args...)>;

  void add(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
  }
  void remove(const Handler& handler) {
    auto it = std::find(handlers_.rbegin(), handlers_.rend(), handler);
    if (it != handlers_.rend()) handlers_.erase(std::next(it).base());
  }
  Event& operator+=(Handler handler) {
    add(std::move(handler));
    return *this;
  }
  Event& operator-=(const Handler& handler) {
    remove(handler);
    return *this;
  }
  void clear() { handlers_.clear(); }

  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }

  void operator()(Args... args) const {
    if (handlers_.empty()) return;
    const std::vector<Handler> snapshot = handlers_;
    for (const Handler& h : snapshot) h(args...);
  }

 private:
  std::vector<Handler> handlers_;
};

}  // namespace Zb
