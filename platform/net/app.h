#pragma once
// net::App: the process's network client. Absent until the online client object creates it
// (never on the low device tier); while present it holds the connection settings, the link to
// the server, the known entities and which of them is the player entity.
// Main thread only, except where a member says otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/entity.h"
#include "net/transport.h"

namespace net {

// The client's connection settings (the online client object's scene fields).
struct AppSettings {
  std::string server_address = "127.0.0.1";
  int port = 20013;
  // The client's logic step on a thread of its own, or at each physics step.
  bool own_thread = true;
  int updates_per_second = 10;
  // Upload the player's (and controlled entities') position and direction.
  bool upload_player = true;
};

class App {
 public:
  using Settings = AppSettings;
  using EntityFactory = std::function<std::unique_ptr<Entity>(std::int32_t id)>;

  // Creates the client (replacing one already present, with all its entities).
  static void Create(Settings settings = {});
  // Drops the client, its entities and its link to the server.
  static void Destroy();
  // A client exists.
  static bool present();
  // The present client's settings; the defaults when none is present.
  static Settings settings();

  // --- Connection ---
  static void setTransport(std::shared_ptr<Transport> transport);
  static std::shared_ptr<Transport> transport();
  // A client is present and its link reports the connection open. Safe from any thread.
  static bool valid();
  // Valid and a player entity exists: the game's test before it talks to the server.
  static bool connected();
  // Hands a remote call to the link; false, logged with the call, when not valid.
  static bool send(const RemoteCall& call);

  // --- Entities ---
  // Server type names the client may create, each with its game class. Kept across resets,
  // like the engine's scene builders: registered once by the code that defines the class.
  static void RegisterEntityType(std::string class_name, EntityFactory factory);
  static bool HasEntityType(std::string_view class_name);
  // Makes an entity of a registered type; nullptr (logged) for an unknown type, an id already
  // in use, or when no client is present.
  static Entity* createEntity(std::string_view class_name, std::int32_t id);
  // Takes an entity made elsewhere; nullptr (logged) as above.
  static Entity* addEntity(std::unique_ptr<Entity> entity);
  // Forgets the entity; one kept through entityRef lives on until released. Clears the player
  // when it was the player entity.
  static void removeEntity(std::int32_t id);
  // nullptr when no entity has the id.
  static Entity* findEntity(std::int32_t id);
  static Entity* findEntity(engine::EntityId id) { return findEntity(id.id); }
  // Shares ownership: for holders that keep an entity across frames.
  static std::shared_ptr<Entity> entityRef(std::int32_t id);
  // In id order.
  static std::vector<Entity*> entities();

  // --- The player entity ---
  // The account in the lobby, the avatar in a battle; 0 clears it.
  static void setPlayer(std::int32_t id);
  static std::int32_t playerId();
  // nullptr when none (no client, not logged in, or the entity is unknown).
  static Entity* player();
  static std::uint64_t playerUuid();
  static void playerUuid(std::uint64_t uuid);

  // Drops the client (registered with engine::StaticReset); entity types stay.
  static void Reset() { Destroy(); }
};

}  // namespace net
