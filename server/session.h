#pragma once
// The server's inner state shared by the session code, the lobby and the battles: one Session
// per connection, one Account per logged-in (or still-fighting) account, and the Context that
// gives all of them the settings, the clock, the store, the random stream and the entity ids.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "engine/random.h"
#include "engine/value.h"
#include "net/messages.h"
#include "net/server_endpoint.h"
#include "server/account_row.h"
#include "server/clock.h"
#include "server/settings.h"
#include "server/store.h"

namespace server {

class Battle;
struct Account;

struct Session {
  enum class Phase { Fresh, Checking, Playing };

  std::uint64_t id = 0;  // also the session stamp of pack credits
  std::shared_ptr<net::ServerEndpoint> endpoint;
  Phase phase = Phase::Fresh;
  Account* account = nullptr;
  double opened = 0, last_seen = 0;
  std::uint64_t received = 0, sent = 0, refused = 0;
  std::string who;  // the login name once known, for the connection summary
  bool credited = false;  // a pack was credited on it (its end is stored with the credit)

  bool send(const net::msg::ServerMessage& message);
  void call(std::int32_t entity, std::string method, net::Args args = {});
  void property(std::int32_t entity, std::string name, engine::Value value);
};

struct Account {
  enum class Mode { Lobby, Avatar };

  AccountRow row;
  Session* session = nullptr;  // the connection playing it, if any
  std::int32_t entity = 0;     // the current player entity (an Account or an Avatar)
  Mode mode = Mode::Lobby;
  std::uint64_t avatar_ship = 0;  // the ship taken into battle (Avatar mode)
  bool queued = false;
  double queued_at = 0;
  Battle* battle = nullptr;
  std::uint64_t ticket = 0;  // the one-time re-login ticket
  double ticket_until = 0;   // while no session plays the account
  std::int64_t announced_day = std::numeric_limits<std::int64_t>::min();
  double last_video_request = -std::numeric_limits<double>::infinity();
  double detached_at = 0;
};

struct Context {
  Context(const Settings& s, Clock& c, Store& st) : settings(s), clock(c), store(st), rng(s.seed) {}

  const Settings& settings;
  Clock& clock;
  Store& store;
  engine::RandomStream rng;
  std::int32_t next_entity = 0;
  std::int64_t season = 1;  // the running season and when it ends
  double season_end = 0;
  std::uint64_t refusals = 0;
  std::string last_refusal;

  double now() const { return clock.now(); }
  std::int32_t newEntityId();
  // A request that changes nothing: counted, logged without its content.
  void refuse(Session& session, std::string_view request, std::string_view why);
};

}  // namespace server
