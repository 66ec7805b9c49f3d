#include "net/app.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/log.h"
#include "engine/reset.h"

namespace net {
namespace {

constexpr std::string_view kChannel = "net";

struct Client {
  App::Settings settings;
  std::shared_ptr<Transport> transport;
  std::map<std::int32_t, std::shared_ptr<Entity>> entities;
  std::int32_t player_id = 0;
  std::uint64_t player_uuid = 0;
};

struct AppState {
  // Guards `client` and the transport pointer; entities themselves belong to the main thread.
  mutable std::mutex mutex;
  std::optional<Client> client;
};

AppState& State() {
  static AppState state;
  return state;
}

std::map<std::string, App::EntityFactory, std::less<>>& Types() {
  static std::map<std::string, App::EntityFactory, std::less<>> types;
  return types;
}

engine::StaticResetter g_reset("net::App", [] { App::Reset(); });

}  // namespace

void App::Create(Settings settings) {
  std::optional<Client> old;
  std::lock_guard lock(State().mutex);
  old = std::move(State().client);
  State().client.emplace();
  State().client->settings = std::move(settings);
}

void App::Destroy() {
  // Entities die outside the lock: their destructors may call back into the client.
  std::optional<Client> old;
  std::lock_guard lock(State().mutex);
  old = std::move(State().client);
  State().client.reset();
}

bool App::present() {
  std::lock_guard lock(State().mutex);
  return State().client.has_value();
}

App::Settings App::settings() {
  std::lock_guard lock(State().mutex);
  return State().client ? State().client->settings : Settings{};
}

void App::setTransport(std::shared_ptr<Transport> transport) {
  std::lock_guard lock(State().mutex);
  if (!State().client) {
    engine::Log::Warning(kChannel, "App::setTransport: no client present; ignored");
    return;
  }
  State().client->transport = std::move(transport);
}

std::shared_ptr<Transport> App::transport() {
  std::lock_guard lock(State().mutex);
  return State().client ? State().client->transport : nullptr;
}

bool App::valid() {
  const std::shared_ptr<Transport> t = transport();
  return t != nullptr && t->isOpen();
}

bool App::connected() { return valid() && player() != nullptr; }

bool App::send(const RemoteCall& call) {
  const std::shared_ptr<Transport> t = transport();
  if (t == nullptr || !t->isOpen()) {
    engine::Log::Warning(kChannel, "App::send: no open connection; " + ToString(call) + " dropped");
    return false;
  }
  t->send(call);
  return true;
}

void App::RegisterEntityType(std::string class_name, EntityFactory factory) {
  Types()[std::move(class_name)] = std::move(factory);
}

bool App::HasEntityType(std::string_view class_name) { return Types().find(class_name) != Types().end(); }

Entity* App::createEntity(std::string_view class_name, std::int32_t id) {
  auto it = Types().find(class_name);
  if (it == Types().end()) {
    engine::Log::Error(kChannel, "App::createEntity: unknown entity type \"" + std::string(class_name) + "\" (id " +
                                     std::to_string(id) + ")");
    return nullptr;
  }
  std::unique_ptr<Entity> entity = it->second(id);
  if (entity == nullptr || entity->id() != id || entity->className() != class_name) {
    engine::Log::Error(kChannel, "App::createEntity: the factory of \"" + std::string(class_name) +
                                     "\" did not make entity " + std::to_string(id) + " of that type");
    return nullptr;
  }
  return addEntity(std::move(entity));
}

Entity* App::addEntity(std::unique_ptr<Entity> entity) {
  if (entity == nullptr) return nullptr;
  const std::int32_t id = entity->id();
  std::shared_ptr<Entity> shared(std::move(entity));
  {
    std::lock_guard lock(State().mutex);
    if (State().client && State().client->entities.emplace(id, shared).second) return shared.get();
  }
  engine::Log::Error(kChannel, present() ? "App::addEntity: id " + std::to_string(id) + " is already in use"
                                         : "App::addEntity: no client present; entity " + std::to_string(id) +
                                               " dropped");
  return nullptr;
}

void App::removeEntity(std::int32_t id) {
  std::shared_ptr<Entity> gone;
  std::lock_guard lock(State().mutex);
  if (!State().client) return;
  auto& entities = State().client->entities;
  auto it = entities.find(id);
  if (it == entities.end()) return;
  gone = std::move(it->second);
  entities.erase(it);
  if (State().client->player_id == id) State().client->player_id = 0;
}

Entity* App::findEntity(std::int32_t id) { return entityRef(id).get(); }

std::shared_ptr<Entity> App::entityRef(std::int32_t id) {
  std::lock_guard lock(State().mutex);
  if (!State().client) return nullptr;
  auto it = State().client->entities.find(id);
  return it == State().client->entities.end() ? nullptr : it->second;
}

std::vector<Entity*> App::entities() {
  std::lock_guard lock(State().mutex);
  std::vector<Entity*> out;
  if (State().client)
    for (const auto& [id, e] : State().client->entities) out.push_back(e.get());
  return out;
}

void App::setPlayer(std::int32_t id) {
  std::lock_guard lock(State().mutex);
  if (State().client) State().client->player_id = id;
}

std::int32_t App::playerId() {
  std::lock_guard lock(State().mutex);
  return State().client ? State().client->player_id : 0;
}

Entity* App::player() {
  std::lock_guard lock(State().mutex);
  if (!State().client || State().client->player_id == 0) return nullptr;
  auto it = State().client->entities.find(State().client->player_id);
  return it == State().client->entities.end() ? nullptr : it->second.get();
}

std::uint64_t App::playerUuid() {
  std::lock_guard lock(State().mutex);
  return State().client ? State().client->player_uuid : 0;
}

void App::playerUuid(std::uint64_t uuid) {
  std::lock_guard lock(State().mutex);
  if (State().client) State().client->player_uuid = uuid;
}

}  // namespace net
