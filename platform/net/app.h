#pragma once
// net::App: the process's network client. Absent until the online client object creates it
// (never on the low device tier); while present it holds the connection settings, the link to
// the server, the known entities and which of them is the player entity.
// Main thread only, except where a member says otherwise.
//
// The client's logic step (every 1/updates_per_second s: network-side events, login, upload of
// the player's and controlled entities' places, a tick every 2 s, closing a link silent for
// 10 s) runs on a client thread of its own, which also runs the socket I/O, or, in single-thread
// mode, inside physicsStep. Either way only the main thread creates, changes or destroys
// entities: the logic step hands what the server sent to physicsStep, which applies it. The
// logic step reads of entities only the position, direction and controlled flag, under the
// entity's lock.
//
// Events it fires (out lane unless "both" is said): "onLoginFailed"(uint16 code, both) when a
// login is refused; "onReLoginBaseappFailed"(uint16) and "onReLoginBaseappSuccessfully"() for a
// re-login; "onKicked"(uint16 code, both); "onDisableConnect"() (both) when a connection that
// had logged in closes, for whatever reason; "xintiao"(int32 ms) when the tick's reply delay
// moved more than 200 ms from the delay reference; "onEnterWorld"(entity) and
// "onLeaveWorld"(entity) after the entity's own hooks; "onControlled"(entity, bool) when the
// server hands an entity's simulation to this client or takes it back; "set_position"(entity) for a jump or
// "updatePosition"(entity) for a move, and "set_direction"(entity) when the heading changed.
// Network-side events it handles: "login"(text name, text or none password, bytes) and
// "reLoginBaseapp"().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/client_link.h"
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

  // The default connector's TLS: the certificate must chain to the CA (the system's trusted CAs
  // when no file is given) and name tls_server_name (server_address when empty). Without TLS
  // the connection is plain TCP, which only loopback addresses (127.0.0.0/8, ::1) take.
  bool tls = false;
  std::string tls_ca_file;
  std::string tls_server_name;

  // Seconds on a monotonic clock for the logic step's timing; empty: the steady clock.
  std::function<double()> clock;
  // Server messages applied per physics step; the rest wait for the next one.
  std::size_t messages_per_step = 1000;
  // Received messages waiting for the main thread; more closes the connection.
  std::size_t inbox_limit = 16384;
};

// Where the logic step's connection is.
enum class LinkState : std::uint8_t { None, Connecting, LoggingIn, LoggedIn };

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

  // How the logic step makes a link when it logs in: by default TCP (or TLS) to the settings'
  // address, unless a fixed transport was set, which then stays the only one.
  static void setConnector(Connector connector);
  // Main thread, at each physics step: in single-thread mode runs the logic step (in threaded
  // mode the first call starts the client thread), then applies up to messages_per_step
  // received messages, then delivers the out lane.
  static void physicsStep();
  // The game's copy of the reply delay it last took from "xintiao" (ms), read on the client
  // thread; without one the client compares with the delay it last reported.
  static void setDelayReference(std::function<double()> reference);
  // Safe from any thread.
  static LinkState linkState();
  // Reply delay of the last answered tick in ms; 0 before the first answer of a connection.
  static int replyDelay();
  // Why the last link closed; empty when none has.
  static std::string lastCloseReason();
  static bool threadRunning();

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
  // nullptr when no entity has the id. One the server destroyed is still found until the end
  // of the physics step that applied it, so that the events fired before its end reach it.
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

 private:
  static void ApplyReceived();
};

}  // namespace net
