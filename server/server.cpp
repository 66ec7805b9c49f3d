/*
 * Runs the game loop: each step() takes in new connections, runs finished password checks, handles
 * messages, then does lobby timers, matching and battle ticks, and last forgets what is over. A
 * login goes from login() to a worker, comes back through loginChecked() and ends in attach(),
 * which relogin() reaches directly. A Session lives as long as its connection, while an Account
 * stays in memory through its battle and re-login window. incoming_ has its own mutex because
 * accept() may run on other threads; sessions, accounts and battles are used without a lock on the
 * loop thread.
 */
#include "server/server.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log.h"
#include "server/login_codes.h"

namespace server {
namespace msg = net::msg;
using engine::Value;

namespace {

constexpr std::size_t kMaxLogin = 64;
constexpr std::size_t kMaxPassword = 256;
// A battle that has fallen behind catches up by at most this many ticks in one step and carries
// the rest over, so that it cannot hold up the loop.
constexpr int kMaxBattleTicksPerStep = 5;

bool PrintableName(std::string_view s) {
  if (s.empty() || s.size() > kMaxLogin) return false;
  // Bytes of 128 and up fail whether char is signed or not: they are either negative or above 126.
  return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 127; });
}

const char* const kBotNames[] = {"Kestrel", "Marlin", "Osprey", "Tern", "Gannet", "Petrel", "Skua", "Heron",
                                 "Puffin", "Cormorant", "Albatross", "Shearwater"};

}  // namespace

// ctx_ keeps references to settings_ and store_, so both must be declared, and thus built, before
// it.
Server::Server(Settings settings, const std::string& db_path, Clock& clock)
    : settings_(std::move(settings)),
      store_(db_path, settings_.durable_sync),
      ctx_(settings_, clock, store_),
      workers_(settings_.hash_threads, settings_.max_pending_logins) {
  const double now = clock.now();
  const auto season = store_.meta("season");
  const auto season_end = store_.meta("season_end");
  // Stored values win over the settings, so a restart continues the running season. With no end
  // stored and settings_.season_end at 0, a start at 1000 with season_seconds 3600 gives an end of
  // 4600.
  ctx_.season = season ? std::stoll(*season) : 1;
  ctx_.season_end = season_end ? std::stod(*season_end)
                               : (settings_.season_end > 0 ? settings_.season_end : now + settings_.season_seconds);
  if (!season || !season_end)
    store_.atomically([&] {
      char end[64];
      std::snprintf(end, sizeof end, "%.3f", ctx_.season_end);
      store_.setMeta("season", std::to_string(ctx_.season));
      store_.setMeta("season_end", end);
    });
  next_lobby_ = now;
}

Server::~Server() {
  workers_.stop();
}

// Only queues the endpoint, as sessions_ belongs to the loop thread. The limit here covers waiting
// connections alone; takeNewConnections() applies it again to open sessions.
void Server::accept(std::shared_ptr<net::ServerEndpoint> endpoint) {
  if (!endpoint) return;
  std::lock_guard lock(incoming_mutex_);
  if (incoming_.size() >= settings_.max_connections) {
    endpoint->close("too many connections");
    return;
  }
  incoming_.push_back(std::move(endpoint));
}

void Server::takeNewConnections() {
  std::vector<std::shared_ptr<net::ServerEndpoint>> fresh;
  {
    std::lock_guard lock(incoming_mutex_);
    fresh.swap(incoming_);
  }
  const double now = ctx_.now();
  for (auto& ep : fresh) {
    if (stopping_ || sessions_.size() >= settings_.max_connections) {
      ep->close(stopping_ ? "server stopping" : "too many connections");
      continue;
    }
    auto s = std::make_unique<Session>();
    s->id = RandomToken();
    s->endpoint = std::move(ep);
    s->opened = s->last_seen = now;
    sessions_.emplace(s->id, std::move(s));
  }
}

// Ends a session and erases it, so `it` and references to the session are dead afterwards. A
// session whose account was taken over in attach() has no account left and skips that part.
void Server::closeSession(Sessions::iterator it, const std::string& reason) {
  Session& s = *it->second;
  const double now = ctx_.now();
  if (s.endpoint && s.endpoint->isOpen()) s.endpoint->close(reason);
  if (s.credited) store_.atomically([&] { store_.endCredits(s.id, now); });
  if (Account* a = s.account) {
    a->session = nullptr;
    a->detached_at = now;
    // Opens the re-login window; step() keeps the account in memory until it has passed.
    a->ticket_until = now + settings_.relogin_window;
    s.account = nullptr;
    if (a->battle) {
      if (a->battle->phase() == Battle::Phase::Over)
        backToLobby(*a, false);
      else
        a->battle->dropSession(s);
    } else if (a->mode == Account::Mode::Avatar) {
      a->mode = Account::Mode::Lobby;  // a player who drops while queued is not matched
      a->queued = false;
    }
  }
  char line[256];
  // A line longer than 255 characters is cut to fit the buffer.
  std::snprintf(line, sizeof line, "connection %s %s: %.1f s, %llu in, %llu out, %llu refused; %s",
                s.endpoint ? s.endpoint->peer().c_str() : "?", s.who.empty() ? "(no login)" : s.who.c_str(),
                now - s.opened, static_cast<unsigned long long>(s.received), static_cast<unsigned long long>(s.sent),
                static_cast<unsigned long long>(s.refused), reason.c_str());
  summaries_.emplace_back(line);
  if (summaries_.size() > kKeptSummaries) summaries_.pop_front();
  if (summary_sink_)
    summary_sink_(summaries_.back());
  else
    engine::Log::Info("server", line);
  sessions_.erase(it);
}

void Server::step() {
  const double now = ctx_.now();
  takeNewConnections();
  workers_.poll();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    Session& s = *it->second;
    if (!s.endpoint->isOpen()) {
      const std::string reason = s.endpoint->closeReason();
      // Taken first because closeSession() erases `it`; the other iterators of a map stay valid.
      auto next = std::next(it);
      closeSession(it, reason.empty() ? "closed" : reason);
      it = next;
      continue;
    }
    std::vector<msg::ClientMessage> messages = s.endpoint->receive(settings_.max_messages_per_step);
    // A message counts as a sign of life even if it is then refused.
    if (!messages.empty()) s.last_seen = now;
    for (msg::ClientMessage& m : messages) {
      ++s.received;
      handle(s, std::move(m));
      // Handling a message can close the connection; the rest of its batch is then dropped.
      if (!s.endpoint->isOpen()) break;
    }
    if (s.endpoint->isOpen() && now - s.last_seen > settings_.idle_timeout) {
      s.send(msg::Kicked{codes::kIdle, "nothing received for too long"});
      s.endpoint->close("idle");
    }
    ++it;
  }
  if (now >= next_lobby_) {
    // Counted from now, not from the old due time, so a long pause brings one round of timers
    // instead of a burst.
    next_lobby_ = now + 1.0;
    seasonTimer();
    for (auto& [id, a] : accounts_)
      if (a->session && a->mode == Account::Mode::Lobby) lobbyTimers(*a);
  }
  match();
  for (auto& b : battles_)
    for (int i = 0; i < kMaxBattleTicksPerStep && now >= b->nextTick(); ++i) b->tick();
  std::erase_if(battles_, [](const std::unique_ptr<Battle>& b) {
    if (b->phase() != Battle::Phase::Finished) return false;
    return true;
  });
  // An account leaves memory only with no session, no battle and its window passed; its next login
  // loads it from the store.
  std::erase_if(accounts_, [&](const auto& entry) {
    const Account& a = *entry.second;
    return !a.session && !a.battle && now > a.ticket_until;
  });
}

void Server::advance(SimClock& clock, double seconds, double dt) {
  double left = seconds;
  // The tolerance keeps rounding leftovers from adding a tiny extra step. With seconds 0.12 and dt
  // 0.05 the steps are 0.05, 0.05 and 0.02.
  while (left > 1e-9) {
    const double d = std::min(dt, left);
    clock.advance(d);
    left -= d;
    step();
  }
}

// Waiting messages and finished password checks do not move this time; it covers timed work alone.
double Server::nextDue() const {
  double due = next_lobby_;
  for (const auto& b : battles_) due = std::min(due, b->nextTick());
  return due;
}

void Server::shutdown() {
  // Set first so that takeNewConnections() closes the waiting endpoints instead of opening
  // sessions for them.
  stopping_ = true;
  takeNewConnections();
  for (auto& [id, s] : sessions_) {
    s->send(msg::Kicked{codes::kServerStopping, "server stopping"});
    s->endpoint->close("server stopping");
  }
  while (!sessions_.empty()) closeSession(sessions_.begin(), "server stopping");
  workers_.stop();
  // Completions of jobs that finished before the stop run here, find their session gone in
  // loginChecked() and do nothing.
  workers_.poll();
}

// Searches loaded accounts only: nullptr does not mean that the login is absent from the store.
const Account* Server::findAccount(std::string_view login) const {
  for (const auto& [id, a] : accounts_)
    if (a->row.login == login) return a.get();
  return nullptr;
}

const Battle* Server::battleOf(std::string_view login) const {
  const Account* a = findAccount(login);
  return a ? a->battle : nullptr;
}

// --- Messages ---

void Server::handle(Session& s, msg::ClientMessage&& m) {
  // Tick is answered in every phase, while Move and remote calls need a logged-in session. Both
  // phase and account are checked because a session whose account was taken over stays in Playing
  // with a null account.
  std::visit(
      [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, msg::Login>) {
          login(s, value);
        } else if constexpr (std::is_same_v<T, msg::Relogin>) {
          relogin(s, value);
        } else if constexpr (std::is_same_v<T, msg::Tick>) {
          s.send(msg::TickAck{value.seq});
        } else if constexpr (std::is_same_v<T, msg::Move>) {
          if (s.phase != Session::Phase::Playing || !s.account || !s.account->battle)
            return ctx_.refuse(s, "Move", "not in a battle");
          s.account->battle->onMove(s, value);
        } else {
          if (s.phase != Session::Phase::Playing || !s.account) return ctx_.refuse(s, value.method, "not logged in");
          entityCall(s, value);
        }
      },
      m);
}

// Starts a login; the result comes later, when poll() runs loginChecked(). A name found neither in
// memory nor in the store registers a new account with the given password.
void Server::login(Session& s, const msg::Login& l) {
  if (s.phase != Session::Phase::Fresh) return ctx_.refuse(s, "Login", "this connection already logged in");
  auto fail = [&](std::int32_t code) { s.send(msg::LoginFailed{code}); };
  if (stopping_) return fail(codes::kShuttingDown);
  if (l.version != settings_.client_version) return fail(codes::kVersion);
  if (!PrintableName(l.name) || l.password.size() > kMaxPassword) return fail(codes::kMalformed);
  if (l.password.empty()) return fail(codes::kWrongPassword);
  // Turns logins away before the store lookup when the pool is full; submit() still has the last
  // word.
  if (workers_.pending() >= settings_.max_pending_logins) return fail(codes::kBusy);

  std::optional<PasswordHash> known;
  if (const Account* a = findAccount(l.name)) {
    known = a->row.password;
  } else {
    try {
      if (auto row = store_.findByLogin(l.name)) known = row->password;
    } catch (const sql::Error& e) {
      engine::Log::Error("server", std::string("login lookup failed: ") + e.what());
      return fail(codes::kStoreFailed);
    }
  }
  // The jobs get copies and the session's id, because the session may be gone by the time the
  // completion runs. Only the completion, back on the loop thread, touches server state.
  const std::uint64_t sid = s.id;
  std::string name = l.name, password = l.password;
  const ScryptParams params{settings_.scrypt_n, settings_.scrypt_r, settings_.scrypt_p};
  WorkerPool::Job job;
  if (known) {
    job = [this, sid, name, password, hash = *known]() -> std::function<void()> {
      const bool ok = VerifyPassword(password, hash);
      return [this, sid, name, ok] { loginChecked(sid, name, ok, std::nullopt); };
    };
  } else {
    job = [this, sid, name, password, params]() -> std::function<void()> {
      AccountRow row;
      row.login = name;
      row.password = HashPassword(password, params);
      return [this, sid, row = std::move(row)]() mutable { loginChecked(sid, row.login, true, std::move(row)); };
    };
  }
  if (!workers_.submit(std::move(job))) return fail(codes::kBusy);
  // Setting this after submit() is in time, since completions run only in poll() on the loop
  // thread. Until then, further Login and Relogin messages on this connection are refused.
  s.phase = Session::Phase::Checking;
  s.who = l.name;
}

void Server::loginChecked(std::uint64_t sid, std::string login_name, bool ok, std::optional<AccountRow> created) {
  auto it = sessions_.find(sid);
  if (it == sessions_.end() || !it->second->endpoint->isOpen()) return;
  Session& s = *it->second;
  // Back to Fresh so that a failed login can be tried again on the same connection.
  s.phase = Session::Phase::Fresh;
  if (!ok) {
    s.send(msg::LoginFailed{codes::kWrongPassword});
    return;
  }
  // Looked up again because another connection may have loaded or created the account during the
  // hashing.
  Account* account = nullptr;
  for (auto& [id, a] : accounts_)
    if (a->row.login == login_name) account = a.get();
  if (!account) {
    std::optional<AccountRow> row;
    const double now = ctx_.now();
    try {
      if (created) {
        AccountRow& r = *created;
        r.uuid = RandomToken();
        r.name = "player";
        r.cash_1 = settings_.start_cash_1;
        r.cash_2 = settings_.start_cash_2;
        // A start_energy of 150 with a max_energy of 100 gives 100.
        r.energy = std::clamp(settings_.start_energy, 0, settings_.max_energy);
        r.energy_time = now;
        r.pvp_score = settings_.start_pvp_score;
        r.stats_season = ctx_.season;
        for (const std::string& type : catalog::StarterShips()) r.ships.push_back(ShipRecord{0, type, {}});
        // If the transaction fails, row stays empty and the client gets LoginFailed below.
        if (store_.atomically([&] { store_.insertAccount(r); })) row = std::move(r);
      } else {
        row = store_.findByLogin(login_name);
      }
    } catch (const sql::Error& e) {
      engine::Log::Error("server", std::string("account load failed: ") + e.what());
    }
    if (!row) {
      // Most likely the same new name was taken by another connection a moment ago.
      s.send(msg::LoginFailed{created ? codes::kBusy : codes::kStoreFailed});
      return;
    }
    auto a = std::make_unique<Account>();
    a->row = std::move(*row);
    account = a.get();
    accounts_.emplace(account->row.id, std::move(a));
  } else if (created) {
    // Another connection created this name while the hash was computed.
    s.send(msg::LoginFailed{codes::kBusy});
    return;
  }
  attach(s, *account);
}

void Server::relogin(Session& s, const msg::Relogin& r) {
  if (s.phase != Session::Phase::Fresh) return ctx_.refuse(s, "Relogin", "this connection already logged in");
  if (stopping_) {
    s.send(msg::LoginFailed{codes::kShuttingDown});
    return;
  }
  const double now = ctx_.now();
  for (auto& [id, a] : accounts_) {
    if (a->row.uuid != r.uuid) continue;
    // The ticket has no time limit while a session still plays the account. After a drop at 100
    // with a relogin_window of 60 it works up to 160. A failed check ends the search and answers
    // kBadTicket.
    if (a->ticket == 0 || a->ticket != r.ticket || (!a->session && now > a->ticket_until)) break;
    s.who = a->row.login;
    attach(s, *a);
    return;
  }
  s.send(msg::LoginFailed{codes::kBadTicket});
}

void Server::attach(Session& s, Account& a) {
  if (a.session && a.session != &s) {
    Session& old = *a.session;
    old.send(msg::Kicked{codes::kLoggedInElsewhere, "logged in elsewhere"});
    // Unlinked before the close, so that the later closeSession() on the old connection does not
    // detach the account from its new one.
    old.account = nullptr;
    old.endpoint->close("logged in elsewhere");
    a.session = nullptr;
    if (a.battle) a.battle->dropSession(old);
  }
  if (!a.battle && a.mode == Account::Mode::Avatar) {
    a.mode = Account::Mode::Lobby;
    a.queued = false;
  }
  s.account = &a;
  s.phase = Session::Phase::Playing;
  s.who = a.row.login;
  a.session = &s;
  // Each attach replaces the ticket, so the one a client has just used stops working.
  a.ticket = RandomToken();
  s.send(msg::LoginOk{a.row.uuid, a.ticket});
  if (a.battle) {
    a.battle->attach(a);
    return;
  }
  showAccount(a);
}

void Server::entityCall(Session& s, const net::RemoteCall& call) {
  Account& a = *s.account;
  // Cell calls go to the battle. The others must name the account's current entity, so a call
  // meant for an earlier one is refused.
  if (call.side == net::CallSide::Cell) {
    if (!a.battle) return ctx_.refuse(s, call.method, "cell call outside a battle");
    return a.battle->onCell(s, call);
  }
  if (call.entity_id != a.entity) return ctx_.refuse(s, call.method, "not this connection's player entity");
  if (a.mode == Account::Mode::Lobby)
    accountCall(s, a, call);
  else
    avatarCall(s, a, call);
}

// --- Matching ---

void Server::match() {
  // Each pass of the loop below forms one battle from the longest-waiting players, and the passes
  // go on until the queue cannot fill another.
  const std::int32_t need = settings_.team_size * 2;
  const double now = ctx_.now();
  for (;;) {
    std::vector<Account*> queue;
    for (auto& [id, a] : accounts_)
      if (a->queued && a->session && !a->battle) queue.push_back(a.get());
    if (queue.empty()) return;
    // Equal times are ordered by account id, which keeps the order the same from run to run.
    std::sort(queue.begin(), queue.end(), [](const Account* x, const Account* y) {
      return x->queued_at != y->queued_at ? x->queued_at < y->queued_at : x->row.id < y->row.id;
    });
    const auto humans = static_cast<std::int32_t>(std::min<std::size_t>(queue.size(), static_cast<std::size_t>(need)));
    const bool full = humans == need;
    // The longest wait decides for the group. With team_size 3, need is 6: two players and a
    // bot_count of 4 can start after match_wait, but with a bot_count of 3 they wait for another
    // player.
    const bool waited = now - queue.front()->queued_at >= settings_.match_wait && humans + settings_.bot_count >= need;
    if (!full && !waited) return;
    queue.resize(static_cast<std::size_t>(humans));

    // Energy is charged on copies, which replace the rows in memory only after one transaction has
    // saved them all. If it fails, nothing has changed and the players stay queued for a later
    // step.
    std::vector<std::pair<Account*, AccountRow>> rows;
    for (Account* a : queue) {
      AccountRow next = a->row;
      if (next.energy >= settings_.max_energy) next.energy_time = now;
      // A player short of energy still gets in: 5 left with a cost of 10 becomes 0, not -5.
      next.energy = std::max(0, next.energy - settings_.battle_energy);
      rows.emplace_back(a, std::move(next));
    }
    if (!store_.atomically([&] {
          for (auto& [a, row] : rows) store_.saveAccount(row);
        }))
      return;
    std::vector<Entrant> entrants;
    // The highest ship level among the players, at least 1; it caps the ships that bots may get.
    std::int32_t top_level = 1;
    for (auto& [a, row] : rows) {
      a->row = std::move(row);
      const ShipRecord* ship = a->row.ship(a->avatar_ship);
      Entrant e;
      e.account = a;
      e.id = a->entity;
      e.ship_type = ship ? ship->ship_type : "ship_ca_01";
      e.grades = ship ? ship->grades : Grades{};
      e.name = a->row.name;
      e.flag = a->row.flag;
      if (const auto* r = catalog::Ship(e.ship_type)) top_level = std::max(top_level, r->level);
      entrants.push_back(std::move(e));
    }
    std::vector<const Korvel::Info::rows::ShipRow*> bot_ships;
    for (const auto& r : Korvel::Info::rows::Ships())
      if (r.level <= top_level && r.cost_cash != 999999) bot_ships.push_back(&r);
    // The second condition stops the filling when no ship qualifies, since there would be nothing
    // to pick from.
    while (static_cast<std::int32_t>(entrants.size()) < need && !bot_ships.empty()) {
      Entrant e;
      e.id = ctx_.newEntityId();
      e.ship_type = std::string(bot_ships[static_cast<std::size_t>(ctx_.rng.Range(0, static_cast<int>(bot_ships.size())))]->key);
      e.name = kBotNames[ctx_.rng.Range(0, static_cast<int>(std::size(kBotNames)))];
      e.flag = ctx_.rng.Range(1, 64);
      entrants.push_back(std::move(e));
    }
    // Kept at 1 or more so that the map draw below has at least map 1 to choose.
    const auto maps = static_cast<int>(std::max<std::size_t>(1, settings_.map_half_size.size()));
    auto battle = std::make_unique<Battle>(ctx_, ctx_.rng.Range(1, maps + 1), std::move(entrants));
    battle->send_back = [this](Account& a) { backToLobby(a, true); };
    // Clearing queued and setting battle takes these players out of the queue that the next pass
    // builds. The pointer stays valid when the unique_ptr moves into battles_, because the Battle
    // itself does not move.
    for (Account* a : queue) {
      a->queued = false;
      a->battle = battle.get();
    }
    battle->start();
    battles_.push_back(std::move(battle));
  }
}

}  // namespace server
