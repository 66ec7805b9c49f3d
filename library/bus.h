#pragma once
// Zb.Events.Bus: the type-keyed bus. A type's lists are made on first use and kept.
//
// Immediate Post of a T: every handler of T is asked in registration order (the list's length is
// read afresh before each, so a handler added meanwhile is asked too; handler errors leave Post);
// when none returned true, the listeners of T are told newest first (the count taken before the
// first), each under a guard that logs an error with Dev.Log.E and goes on.
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "library/i_bus.h"
#include "library/i_bus_handler.h"

namespace Zb::Events {

class Bus : public IBus, public IBusHandler {
 public:
  Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  ~Bus() override;

  using IBus::Clear;
  using IBus::Post;
  using IBus::Register;
  using IBus::Unregister;
  using IBusHandler::ClearHandler;
  using IBusHandler::OnHandle;
  using IBusHandler::RegisterHandler;
  using IBusHandler::UnregisterHandler;

  void Register(std::type_index type, const ErasedListener& listener) override;
  void Unregister(std::type_index type, const ErasedListener& listener) override;
  void Post(std::type_index type, const IEvent& theEvent) override;
  void Post(std::type_index type, std::shared_ptr<const IEvent> theEvent, float delaySec,
            engine::Ref<engine::Component> component) override;
  void Clear(std::type_index type) override;
  void ClearAll() override;

  void RegisterHandler(std::type_index type, const ErasedHandler& handler) override;
  void UnregisterHandler(std::type_index type, const ErasedHandler& handler) override;
  bool OnHandle(std::type_index type, const IEvent& theEvent) override;
  void ClearHandler(std::type_index type) override;
  void ClearHandlerAll() override;

  // The type's lists, made (empty) and stored when the table has none.
  template <EventType T>
  std::vector<ErasedListener>& GetEventListeners() {
    return *GetEventListeners(typeid(T));
  }
  template <EventType T>
  std::vector<ErasedHandler>& GetHandlers() {
    return *GetHandlers(typeid(T));
  }
  // Types that have lists (tests).
  std::size_t listenerTypes() const { return eventsTable.size(); }
  std::size_t handlerTypes() const { return handlersTable.size(); }

 private:
  // Lists are shared so that one being walked survives a ClearAll from a subscriber.
  using Listeners = std::shared_ptr<std::vector<ErasedListener>>;
  using Handlers = std::shared_ptr<std::vector<ErasedHandler>>;

  Listeners GetEventListeners(std::type_index type);
  Handlers GetHandlers(std::type_index type);

  std::unordered_map<std::type_index, Listeners> eventsTable;
  std::unordered_map<std::type_index, Handlers> handlersTable;
  // Delayed posts check it, so that a bus gone before the delay ends posts nothing.
  std::shared_ptr<int> alive_;
};

}  // namespace Zb::Events
