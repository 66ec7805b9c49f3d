#include "net/event.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <thread>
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
  // Set under the bus lock; read by a delivery that runs outside it (see Deliver).
  std::atomic<bool> removed{false};
};
using HandlerPtr = std::shared_ptr<Handler>;

struct Call {
  HandlerPtr handler;
  // A firing that reaches one handler hands it the list itself; one that reaches several shares
  // one list among its calls.
  Args own;
  std::shared_ptr<const Args> shared;
  const Args& args() const { return shared ? *shared : own; }
};

// `running` when no call runs (an owner key may be nullptr).
constexpr char kNoCall = 0;

// Handlers are looked up by name at every firing; no order among names is needed.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct LaneState {
  explicit LaneState(const char* n) : name(n) {}
  const char* name;
  std::unordered_map<std::string, std::vector<HandlerPtr>, NameHash, std::equal_to<>> handlers;
  std::vector<Call> queue;
  // The last delivered batch, emptied: the next delivery's queue, so that steady traffic
  // queues without reallocating.
  std::vector<Call> spare;
  bool delivering = false;
  // The owner of the call a delivery is running now (&kNoCall when none), and the delivering
  // thread: removing that owner waits for the call. Written by the delivery without the lock (see
  // Deliver); the thread is set under it.
  std::atomic<const void*> running{&kNoCall};
  std::thread::id runner;
  // Calls refused because the queue was full, not yet reported.
  std::size_t dropped = 0;
};

struct Bus {
  std::mutex mutex;
  std::condition_variable call_done;
  std::atomic<std::size_t> waiting{0};  // threads in RemoveOwner waiting on call_done
  LaneState out{"out"};
  LaneState in{"in"};
  std::size_t cap = Event::kDefaultLaneCap;
  bool out_delivery = true;
};

Bus& TheBus() {
  static Bus bus;
  return bus;
}

std::string Describe(const Handler& h) {
  return "\"" + h.event + "\" -> " + h.owner.name + "." + h.method + h.bound.signature;
}

void Fire(LaneState& lane, std::string_view event, Args args) {
  std::shared_ptr<const Args> shared;
  std::size_t queued = 0;
  bool undelivered = false;
  bool first_drop = false;
  std::size_t cap = 0;
  {
    Bus& bus = TheBus();
    std::lock_guard lock(bus.mutex);
    if (&lane == &bus.out && !bus.out_delivery) {
      undelivered = true;
    } else if (auto it = lane.handlers.find(event); it != lane.handlers.end()) {
      const std::vector<HandlerPtr>& list = it->second;
      for (const HandlerPtr& h : list) {
        if (lane.queue.size() >= bus.cap) {
          first_drop = lane.dropped == 0;
          lane.dropped += list.size() - queued;
          cap = bus.cap;
          break;
        }
        if (list.size() == 1) {
          lane.queue.push_back(Call{h, std::move(args), nullptr});
        } else {
          if (!shared) shared = std::make_shared<const Args>(std::move(args));
          lane.queue.push_back(Call{h, {}, shared});
        }
        ++queued;
      }
    }
  }
  if (cap != 0) {
    if (first_drop) {
      engine::Log::Warning(kChannel, std::string("Event: the ") + lane.name + " lane holds " + std::to_string(cap) +
                                         " calls; \"" + std::string(event) +
                                         "\" and what follows are dropped until it is delivered");
    }
  } else if (undelivered) {
    engine::Log::Debug(kChannel, "Event: out delivery is off; \"" + std::string(event) + "\" dropped");
  } else if (queued == 0) {
    engine::Log::Debug(kChannel, std::string("Event: no ") + lane.name + " handler for \"" + std::string(event) +
                                     "\"; dropped");
  }
}

// Under the bus lock.
void NotifyWaiters(Bus& bus) {
  if (bus.waiting.load() > 0) bus.call_done.notify_all();
}

// A call has returned (or was skipped): wakes a deregistration waiting for it. The wake is sent
// under the lock, so that a waiter that counted itself in cannot miss it.
void EndCall(Bus& bus, LaneState& lane) {
  lane.running.store(&kNoCall);
  if (bus.waiting.load() > 0) {
    std::lock_guard lock(bus.mutex);
    bus.call_done.notify_all();
  }
}

void Deliver(LaneState& lane) {
  std::vector<Call> batch;
  bool nested = false;
  std::size_t dropped = 0;
  Bus& bus = TheBus();
  {
    std::lock_guard lock(bus.mutex);
    if (lane.delivering) {
      nested = true;
    } else {
      lane.delivering = true;
      lane.runner = std::this_thread::get_id();
      batch.swap(lane.queue);
      lane.queue.swap(lane.spare);
      dropped = std::exchange(lane.dropped, 0);
    }
  }
  if (dropped > 0) {
    engine::Log::Warning(kChannel, std::string("Event: ") + std::to_string(dropped) + " " + lane.name +
                                       " calls were dropped while the lane was full");
  }
  if (nested) {
    engine::Log::Warning(kChannel, std::string("Event: ") + lane.name +
                                       " delivery asked for while one runs; ignored (queued calls wait for the "
                                       "next delivery)");
    return;
  }
  struct Done {
    LaneState& lane;
    std::vector<Call>& batch;
    ~Done() {
      Bus& bus = TheBus();
      {
        std::lock_guard lock(bus.mutex);
        lane.delivering = false;
        lane.running = &kNoCall;
        NotifyWaiters(bus);
      }
      if (batch.capacity() == 0) return;
      // The calls (and a removed handler they held last) go outside the lock.
      batch.clear();
      std::lock_guard lock(bus.mutex);
      if (lane.spare.capacity() < batch.capacity()) lane.spare.swap(batch);
    }
  } done{lane, batch};
  // No lock per call. Both sides of a removal use sequentially consistent atomics in mirrored
  // order: the delivery marks the call running and then looks at `removed`; RemoveOwner sets
  // `removed` and then looks at `running` (after counting itself among the waiters, which the
  // delivery looks at once the call is over). So either the delivery sees the removal and skips
  // the call, or the removal sees the call running and waits for its end.
  for (const Call& call : batch) {
    const Handler& h = *call.handler;
    lane.running.store(h.owner.key);
    if (h.removed.load()) {
      EndCall(bus, lane);
      continue;
    }
    try {
      h.bound.fn(call.args());
    } catch (const ArgumentError& e) {
      engine::Log::Error(kChannel, "Event: " + Describe(h) + ": " + e.what());
    } catch (const std::exception& e) {
      engine::Log::Error(kChannel, "Event: " + Describe(h) + " threw: " + e.what());
    } catch (...) {
      engine::Log::Error(kChannel, "Event: " + Describe(h) + " threw a non-standard exception");
    }
    EndCall(bus, lane);
  }
}

// Moves out the owner's handlers and queued calls; the caller destroys them outside the lock.
// When another thread is running one of them, waits until that call has returned, so that the
// owner may be destroyed right after; a handler removing its own owner does not wait for itself.
void RemoveOwner(std::unique_lock<std::mutex>& lock, LaneState& lane, const void* owner,
                 std::vector<HandlerPtr>& removed) {
  for (auto it = lane.handlers.begin(); it != lane.handlers.end();) {
    auto& list = it->second;
    for (HandlerPtr& h : list) {
      if (h->owner.key == owner) {
        h->removed.store(true);
        removed.push_back(h);
      }
    }
    std::erase_if(list, [owner](const HandlerPtr& h) { return h->owner.key == owner; });
    it = list.empty() ? lane.handlers.erase(it) : std::next(it);
  }
  std::erase_if(lane.queue, [owner](const Call& c) { return c.handler->owner.key == owner; });
  ++TheBus().waiting;
  TheBus().call_done.wait(lock, [&] {
    const void* running = lane.running.load();
    return running != owner || lane.runner == std::this_thread::get_id();
  });
  --TheBus().waiting;
}

void ClearLane(LaneState& lane, std::vector<HandlerPtr>& removed) {
  for (auto& [name, list] : lane.handlers) {
    for (HandlerPtr& h : list) {
      h->removed.store(true);
      removed.push_back(h);
    }
  }
  lane.handlers.clear();
  lane.queue.clear();
  lane.dropped = 0;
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
  std::unique_lock lock(TheBus().mutex);
  RemoveOwner(lock, TheBus().out, owner, removed);
}

void Event::deregisterIn(const void* owner) {
  std::vector<HandlerPtr> removed;
  std::unique_lock lock(TheBus().mutex);
  RemoveOwner(lock, TheBus().in, owner, removed);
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
  TheBus().cap = kDefaultLaneCap;
  TheBus().out_delivery = true;
}

void Event::outDelivery(bool on) {
  std::vector<Call> dropped;
  std::lock_guard lock(TheBus().mutex);
  TheBus().out_delivery = on;
  if (!on) dropped.swap(TheBus().out.queue);
}

bool Event::outDelivery() {
  std::lock_guard lock(TheBus().mutex);
  return TheBus().out_delivery;
}

void Event::laneCap(std::size_t calls) {
  std::lock_guard lock(TheBus().mutex);
  TheBus().cap = calls;
}

std::size_t Event::laneCap() {
  std::lock_guard lock(TheBus().mutex);
  return TheBus().cap;
}

}  // namespace net
