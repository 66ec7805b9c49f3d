#pragma once
// The development game server: accounts in SQLite, logins checked off the game loop, the lobby
// account's base calls priced from the content rows, matching three against three with bots,
// and the battles. It speaks only net::msg messages over net::ServerEndpoints, so it runs the
// same in process (simulated clock, stepped by its caller) and behind the TCP listener
// (ServerLoop). Every request is checked against what its connection owns or steers; one that
// fails a check changes nothing.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/server_endpoint.h"
#include "server/battle.h"
#include "server/clock.h"
#include "server/password.h"
#include "server/session.h"
#include "server/settings.h"
#include "server/store.h"

namespace server {

class Server {
 public:
  // Opens (creating) the store at `db_path` (":memory:" for a private one). Throws sql::Error
  // when the store cannot be opened.
  Server(Settings settings, const std::string& db_path, Clock& clock);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // A new connection. Safe from any thread (the transport's).
  void accept(std::shared_ptr<net::ServerEndpoint> endpoint);
  // One pass at the clock's time: new and closed connections, received messages, finished
  // password checks, lobby timers, due battle steps. Only on the loop thread.
  void step();
  // Simulated time: advances `clock` by `seconds` in steps of at most `dt`, stepping each time.
  void advance(SimClock& clock, double seconds, double dt = 0.05);
  // Refuses new logins, kicks every session, closes every connection and stops the workers.
  void shutdown();
  bool stopping() const { return stopping_; }
  // The next time step() has timed work to do (battle steps, lobby timers).
  double nextDue() const;

  // --- For tests and the executable ---
  std::size_t sessionCount() const { return sessions_.size(); }
  std::size_t battleCount() const { return battles_.size(); }
  std::size_t pendingLogins() const { return workers_.pending(); }
  std::uint64_t refusals() const { return ctx_.refusals; }
  const std::string& lastRefusal() const { return ctx_.last_refusal; }
  // One line per connection that has closed (and, after shutdown, every one); the latest
  // kKeptSummaries of them are kept here, and each goes to the sink as its connection closes.
  static constexpr std::size_t kKeptSummaries = 1000;
  const std::deque<std::string>& connectionSummaries() const { return summaries_; }
  void onSummary(std::function<void(const std::string&)> sink) { summary_sink_ = std::move(sink); }
  const Account* findAccount(std::string_view login) const;
  const Battle* battleOf(std::string_view login) const;
  Store& store() { return store_; }
  const Context& context() const { return ctx_; }

 private:
  using Sessions = std::map<std::uint64_t, std::unique_ptr<Session>>;

  void takeNewConnections();
  void closeSession(Sessions::iterator it, const std::string& reason);
  void handle(Session& session, net::msg::ClientMessage&& message);
  void login(Session& session, const net::msg::Login& login);
  void relogin(Session& session, const net::msg::Relogin& relogin);
  void loginChecked(std::uint64_t session_id, std::string login, bool ok, std::optional<AccountRow> created);
  void attach(Session& session, Account& account);
  void entityCall(Session& session, const net::RemoteCall& call);

  // Lobby (lobby.cpp)
  void accountCall(Session& session, Account& account, const net::RemoteCall& call);
  void showAccount(Account& account);
  engine::ValueMap accountProperties(const Account& account) const;
  void sendBalances(Account& account);
  void lobbyTimers(Account& account);
  bool save(Account& account, const AccountRow& next);
  void avatarCall(Session& session, Account& account, const net::RemoteCall& call);
  void backToLobby(Account& account, bool tell);
  void seasonTimer();

  // Matching
  void match();

  Settings settings_;
  Store store_;
  Context ctx_;
  WorkerPool workers_;
  std::mutex incoming_mutex_;
  std::vector<std::shared_ptr<net::ServerEndpoint>> incoming_;
  Sessions sessions_;
  std::map<std::int64_t, std::unique_ptr<Account>> accounts_;  // by account id
  std::vector<std::unique_ptr<Battle>> battles_;
  std::deque<std::string> summaries_;
  std::function<void(const std::string&)> summary_sink_;
  double next_lobby_ = 0;
  bool stopping_ = false;
};

}  // namespace server
