/*
 * Puts the listener side and the handler side of one Bus behind a single object. Typed calls enter
 * through the base class templates, which erase the event type and call the virtual overrides
 * here; those pass the call on unchanged through one of two interface pointers.
 */
#pragma once
// Zb.Events.EventManager: the process-wide type-keyed bus. Made on first use and kept for the rest
// of the process (subscriptions survive scene changes); every operation goes to its one Bus.
#include <memory>
#include <typeindex>

#include "library/bus.h"

namespace Zb::Events {

class EventManager : public IBus, public IBusHandler {
 public:
  static EventManager& Instance();

  EventManager();
  // The two raw pointers refer to this object's own Bus, so a copy would be left pointing into
  // another manager.
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;
  ~EventManager() override;

  using IBus::Clear;
  using IBus::Post;
  using IBus::Register;
  using IBus::Unregister;
  using IBusHandler::ClearHandler;
  using IBusHandler::OnHandle;
  using IBusHandler::RegisterHandler;
  using IBusHandler::UnregisterHandler;

  // Overrides hide base overloads of the same name, so the using-declarations above are needed to
  // keep the typed templates callable on an EventManager.
  void Register(std::type_index type, const ErasedListener& listener) override { bus->Register(type, listener); }
  void Unregister(std::type_index type, const ErasedListener& listener) override { bus->Unregister(type, listener); }
  void Post(std::type_index type, const IEvent& theEvent) override { bus->Post(type, theEvent); }
  void Post(std::type_index type, std::shared_ptr<const IEvent> theEvent, float delaySec,
            engine::Ref<engine::Component> component) override {
    bus->Post(type, std::move(theEvent), delaySec, component);
  }
  void Clear(std::type_index type) override { bus->Clear(type); }
  void ClearAll() override { bus->ClearAll(); }

  void RegisterHandler(std::type_index type, const ErasedHandler& handler) override {
    busHandler->RegisterHandler(type, handler);
  }
  void UnregisterHandler(std::type_index type, const ErasedHandler& handler) override {
    busHandler->UnregisterHandler(type, handler);
  }
  bool OnHandle(std::type_index type, const IEvent& theEvent) override { return busHandler->OnHandle(type, theEvent); }
  void ClearHandler(std::type_index type) override { busHandler->ClearHandler(type); }
  void ClearHandlerAll() override { busHandler->ClearHandlerAll(); }

 private:
  // Must stay declared before the two pointers: members are initialised in declaration order, and
  // both are taken from it.
  std::unique_ptr<Bus> owned_;
  IBus* bus;
  IBusHandler* busHandler;
};

}  // namespace Zb::Events
