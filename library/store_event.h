#pragma once
// Zb.Stores.StoreEvent: a back end's announcement of a currency change on the event bus.
#include <optional>
#include <string>
#include <string_view>

#include "library/i_event.h"
#include "library/i_store.h"

namespace Zb::Stores {

class StoreEvent : public Events::IEvent {
 public:
  std::optional<std::string> value;
  std::optional<std::string> pid;
  StoreEventType storeEventType = StoreEventType::CurrencyUpdate;

  // Posts an event of that type (no value, no pid) at once.
  static void Post(StoreEventType storeEventType);
};

class StoreUtils {
 public:
  // A database file for a back end; nothing here opens it.
  static constexpr std::string_view DB_NAME = "pimsel_store.db";
};

}  // namespace Zb::Stores
