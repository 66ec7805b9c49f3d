#pragma once
// The named-event bus of the network client, shared with the game: one process-wide bus with
// two lanes.
//   out: results for the game. Fired from any thread, delivered on the main thread by
//        ProcessOutEvents (the online client calls it at each physics step).
//   in:  requests for the network side. Fired by the game, delivered by ProcessInEvents (the
//        client's logic step, on its own thread or at each physics step).
// Firing queues one call per handler registered under the name at that moment, in registration
// order; a handler registered later misses it, and a firing that finds no handler is dropped.
// Delivery takes the whole queue under the lock and runs it outside the lock, so what handlers
// fire or register while it runs waits for the next delivery. A handler removed meanwhile is
// skipped. A call whose arguments do not fit the handler, or whose handler throws, is logged
// (event, owner, method) and delivery goes on with the next call.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/value.h"
#include "net/bind.h"

namespace net {

// Who registered a handler: any object's address as the key, and a readable name for logs.
struct Owner {
  const void* key = nullptr;
  std::string name;
};

class Event {
 public:
  // Main-thread handler. `method` names it in logs (it may differ from the event name). The
  // callable's parameters are the event's arguments, checked on every call: int, std::string,
  // bool, float, engine::Vector3, engine::ValueMap, engine::EntityId, ... exactly, and
  // engine::Value for an argument of any kind.
  template <class F>
  static void registerOut(std::string_view event, Owner owner, std::string_view method, F fn) {
    Register(Lane::Out, event, std::move(owner), method, Bind(std::move(fn)));
  }
  // Main-thread handler that takes the argument list as it came and checks it itself.
  static void registerOutRaw(std::string_view event, Owner owner, std::string_view method, RawFn fn) {
    Register(Lane::Out, event, std::move(owner), method, BindRaw(std::move(fn)));
  }
  // Network-side handlers, likewise.
  template <class F>
  static void registerIn(std::string_view event, Owner owner, std::string_view method, F fn) {
    Register(Lane::In, event, std::move(owner), method, Bind(std::move(fn)));
  }
  static void registerInRaw(std::string_view event, Owner owner, std::string_view method, RawFn fn) {
    Register(Lane::In, event, std::move(owner), method, BindRaw(std::move(fn)));
  }

  // Removes every handler of `owner` from one lane and drops its calls still queued there
  // (also those of a delivery in progress that have not run yet). When a delivery on another
  // thread is running one of them, waits until it has returned, so that the owner can be
  // destroyed right after (from inside its own handler it does not wait).
  static void deregisterOut(const void* owner);
  static void deregisterIn(const void* owner);

  // Each lane holds at most this many queued calls; a firing that finds its lane full is
  // dropped, the first drop is logged and the count of drops with the next delivery.
  static constexpr std::size_t kDefaultLaneCap = 32768;
  static void laneCap(std::size_t calls);
  static std::size_t laneCap();
  // Out calls are queued only while something will deliver them: the online client switches
  // this off where it never runs (low tier), which also drops what is queued. On by default.
  static void outDelivery(bool on);
  static bool outDelivery();

  // Safe from any thread.
  static void fireOut(std::string_view event, Args args = {});
  static void fireIn(std::string_view event, Args args = {});
  static void fireAll(std::string_view event, Args args = {});

  // Runs every call queued so far, in firing order. A nested call (from inside a handler, or a
  // second thread while one delivery runs) is refused and logged.
  static void ProcessOutEvents();
  static void ProcessInEvents();

  // Calls waiting for the next delivery.
  static std::size_t pendingOut();
  static std::size_t pendingIn();
  static std::size_t outHandlerCount(std::string_view event);
  static std::size_t inHandlerCount(std::string_view event);

  // Drops every handler and queued call of both lanes, restores the cap and out delivery
  // (registered with engine::StaticReset).
  static void Reset();

 private:
  enum class Lane { Out, In };
  static void Register(Lane lane, std::string_view event, Owner owner, std::string_view method, Bound bound);
};

}  // namespace net
