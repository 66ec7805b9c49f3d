#include "net/event.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/log.h"
#include "engine/reset.h"

namespace net {
namespace {

constexpr std::string_view kChannel = "net";

struct Handler {
  std::string event;
  Owner owner;
  std::string method;
  Bound bound;
  // Set under the bus lock; read by a delivery that runs outside it.
  std::atomic<bool> removed{false};
};
using HandlerPtr = std::shared_ptr<Handler>;

struct Call {
  HandlerPtr handler;
  std::shared_ptr<const Args> args;  // one list per firing, shared by its calls
};

struct LaneState {
  explicit LaneState(const char* n) : name(n) {}
  const char* name;
  std::map<std::string, std::vector<HandlerPtr>, std::less<>> handlers;
  std::vector<Call> queue;
  bool delivering = false;
};

struct Bus {
  std::mutex mutex;
  LaneState out{"out"};
  LaneState in{"in"};
};

Bus& TheBus() {
  static Bus bus;
  return bus;
}

std::string Describe(const Handler& h) {
  return "\"" + h.event + "\" -> " + h.owner.name + "." + h.method + h.bound.signature;
}

void Fire(LaneState& lane, std::string_view event, Args args) {
  auto shared = std::make_shared<const Args>(std::move(args));
  std::size_t queued = 0;
  {
    std::lock_guard lock(TheBus().mutex);
    auto it = lane.handlers.find(event);
    if (it != lane.handlers.end()) {
      for (const HandlerPtr& h : it->second) lane.queue.push_back(Call{h, shared});
      queued = it->second.size();
    }
  }
  if (queued == 0) {
    engine::Log::Debug(kChannel, std::string("Event: no ") + lane.name + " handler for \"" + std::string(event) +
                                     "\"; dropped");
  }
}

void Deliver(LaneState& lane) {
  std::vector<Call> batch;
  bool nested = false;
  {
    std::lock_guard lock(TheBus().mutex);
    if (lane.delivering) {
      nested = true;
    } else {
      lane.delivering = true;
      batch.swap(lane.queue);
    }
  }
  if (nested) {
    engine::Log::Warning(kChannel, std::string("Event: ") + lane.name +
                                       " delivery asked for while one runs; ignored (queued calls wait for the "
                                       "next delivery)");
    return;
  }
  struct Done {
    LaneState& lane;
    ~Done() {
      std::lock_guard lock(TheBus().mutex);
      lane.delivering = false;
    }
  } done{lane};
  for (const Call& call : batch) {
    const Handler& h = *call.handler;
    if (h.removed.load(std::memory_order_acquire)) continue;
    try {
      h.bound.fn(*call.args);
    } catch (const ArgumentError& e) {
      engine::Log::Error(kChannel, "Event: " + Describe(h) + ": " + e.what());
    } catch (const std::exception& e) {
      engine::Log::Error(kChannel, "Event: " + Describe(h) + " threw: " + e.what());
    } catch (...) {
      engine::Log::Error(kChannel, "Event: " + Describe(h) + " threw a non-standard exception");
    }
  }
}

// Moves out the owner's handlers and queued calls; the caller destroys them outside the lock.
void RemoveOwner(LaneState& lane, const void* owner, std::vector<HandlerPtr>& removed) {
  for (auto it = lane.handlers.begin(); it != lane.handlers.end();) {
    auto& list = it->second;
    for (HandlerPtr& h : list) {
      if (h->owner.key == owner) {
        h->removed.store(true, std::memory_order_release);
        removed.push_back(h);
      }
    }
    std::erase_if(list, [owner](const HandlerPtr& h) { return h->owner.key == owner; });
    it = list.empty() ? lane.handlers.erase(it) : std::next(it);
  }
  std::erase_if(lane.queue, [owner](const Call& c) { return c.handler->owner.key == owner; });
}

void ClearLane(LaneState& lane, std::vector<HandlerPtr>& removed) {
  for (auto& [name, list] : lane.handlers) {
    for (HandlerPtr& h : list) {
      h->removed.store(true, std::memory_order_release);
      removed.push_back(h);
    }
  }
  lane.handlers.clear();
  lane.queue.clear();
}

engine::StaticResetter g_reset("net::Event", [] { Event::Reset(); });

}  // namespace

void Event::Register(Lane lane, std::string_view event, Owner owner, std::string_view method, Bound bound) {
  auto h = std::make_shared<Handler>();
  h->event = std::string(event);
  h->owner = std::move(owner);
  h->method = std::string(method);
  h->bound = std::move(bound);
  Bus& bus = TheBus();
  std::lock_guard lock(bus.mutex);
  LaneState& state = lane == Lane::Out ? bus.out : bus.in;
  state.handlers[h->event].push_back(std::move(h));
}

void Event::deregisterOut(const void* owner) {
  std::vector<HandlerPtr> removed;
  std::lock_guard lock(TheBus().mutex);
  RemoveOwner(TheBus().out, owner, removed);
}

void Event::deregisterIn(const void* owner) {
  std::vector<HandlerPtr> removed;
  std::lock_guard lock(TheBus().mutex);
  RemoveOwner(TheBus().in, owner, removed);
}

void Event::fireOut(std::string_view event, Args args) { Fire(TheBus().out, event, std::move(args)); }

void Event::fireIn(std::string_view event, Args args) { Fire(TheBus().in, event, std::move(args)); }

void Event::fireAll(std::string_view event, Args args) {
  Fire(TheBus().out, event, args);
  Fire(TheBus().in, event, std::move(args));
}

void Event::ProcessOutEvents() { Deliver(TheBus().out); }

void Event::ProcessInEvents() { Deliver(TheBus().in); }

std::size_t Event::pendingOut() {
  std::lock_guard lock(TheBus().mutex);
  return TheBus().out.queue.size();
}

std::size_t Event::pendingIn() {
  std::lock_guard lock(TheBus().mutex);
  return TheBus().in.queue.size();
}

std::size_t Event::outHandlerCount(std::string_view event) {
  std::lock_guard lock(TheBus().mutex);
  auto it = TheBus().out.handlers.find(event);
  return it == TheBus().out.handlers.end() ? 0 : it->second.size();
}

std::size_t Event::inHandlerCount(std::string_view event) {
  std::lock_guard lock(TheBus().mutex);
  auto it = TheBus().in.handlers.find(event);
  return it == TheBus().in.handlers.end() ? 0 : it->second.size();
}

void Event::Reset() {
  std::vector<HandlerPtr> removed;
  std::lock_guard lock(TheBus().mutex);
  ClearLane(TheBus().out, removed);
  ClearLane(TheBus().in, removed);
}

}  // namespace net
