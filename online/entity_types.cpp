/*
 * Ties each server type name to a factory that builds its game class from an entity id.
 */
#include "online/entity_types.h"

#include <memory>

#include "net/app.h"
#include "online/account.h"
#include "online/avatar.h"
#include "online/battle_entities.h"

namespace online {

namespace {

template <class T>
void Register(const char* type) {
  net::App::RegisterEntityType(type, [](std::int32_t id) -> std::unique_ptr<net::Entity> { return std::make_unique<T>(id); });
}

}  // namespace

void RegisterEntityTypes() {
  Register<Account>("Account");
  Register<Avatar>("Avatar");
  Register<Box>("Box");
  Register<Paodan>("Paodan");
  Register<Paota>("Paota");
  Register<Torpedo>("Torpedo");
  // Registered by hand because this constructor also wants the class name, while the template
  // passes only the id.
  net::App::RegisterEntityType("EGameObject", [](std::int32_t id) -> std::unique_ptr<net::Entity> {
    return std::make_unique<EGameObject>(id, "EGameObject");
  });
}

}  // namespace online
