/*
 * Runs the game's client connection: a logic step, on its own thread or inside physicsStep, drives
 * the link, login, heartbeat and position uploads, and puts what it receives in an inbox. The main
 * thread empties that inbox in physicsStep, changes the entity table and fires events. NetSide has
 * its own mutex and the client state another. Where both are needed, NetSide's is taken first;
 * code that starts from the state copies the NetSide pointer and unlocks before locking it. Entity
 * callbacks and destructors run with the state unlocked, because they may call back into App.
 */
#include "net/app.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>

#include "engine/log.h"
#include "engine/reset.h"
#include "net/event.h"
#include "net/tcp.h"

namespace net {
namespace {

constexpr std::string_view kChannel = "net";
// Seconds between two Ticks while logged in.
constexpr double kTickSeconds = 2;
// Shared limit, in seconds, for three waits: for the link to open, for the login answer, and for
// any message once logged in.
constexpr double kSilentSeconds = 10;
// In milliseconds: a measured delay is reported when it differs from the known one by more than
// this.
constexpr double kDelayStep = 200;
// Stands for "nothing reported yet". Any measured delay is at least 1 ms, so it lies more than
// kDelayStep away and the first one is reported.
constexpr double kNoDelay = -1000;

// What the logic step hands the main thread, in the order it happened.
struct SessionOpened {
  std::uint64_t uuid;
  bool relogin;
};
struct LoginRefused {
  std::int32_t code;
  bool relogin;
};
// `session` tells whether the link ended while logged in. Without it the main thread fires no
// "onDisableConnect", so a failed connection attempt is not announced as a lost session.
struct LinkClosed {
  bool session;
};
using Inbound = std::variant<msg::ServerMessage, SessionOpened, LoginRefused, LinkClosed>;

// Steady time does not jump when the wall clock is set. The logic uses differences between
// readings, so the starting point does not matter.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The network side: the link, the login and the tick. Touched only by the logic step and the
// network-side handlers, under `mutex` (recursive: the handlers run inside the step).
struct NetSide {
  std::recursive_mutex mutex;
  // Shared so that the client thread can pump a copy with the mutex released while a handler
  // replaces the link.
  std::shared_ptr<ClientLink> link;
  LinkState state = LinkState::None;
  std::optional<msg::ClientMessage> pending;  // the Login or Relogin to send once the link is open
  // Which kind of login the current link was opened for; it decides which events the main thread
  // fires about the outcome.
  bool relogin = false;
  // Clock reading taken before the messages are handled, so the timeouts in one pass compare
  // against the same moment.
  double now = 0;
  double since = 0;          // when `state` was entered
  double last_received = 0;  // any frame
  // The session's one-time re-login ticket: kept in memory only, never logged.
  std::uint64_t uuid = 0;
  // 0 means there is none: no login accepted yet, or the last ticket already spent.
  std::uint64_t ticket = 0;
  std::uint32_t tick_seq = 0;
  double tick_sent = 0;
  // The Tick whose answer is awaited. A newer Tick overwrites it, so a late answer to an older one
  // is not measured.
  std::optional<std::uint32_t> tick_waiting;
  // Milliseconds, 0 when nothing is measured. Atomic because replyDelay reads it without holding
  // this struct's mutex.
  std::atomic<int> reply_delay{0};
  double reported_delay = kNoDelay;
  // Position and direction last sent, by entity id. Emptied when a login is accepted, so a new
  // session gets every place again.
  std::map<std::int32_t, std::pair<engine::Vector3, engine::Vector3>> uploaded;
  std::vector<msg::Move> moves;  // the upload's buffer, kept between steps
  std::string last_close;
};

// All that exists between Create and Destroy, reached through AppState under its mutex. The
// network side hangs off a shared pointer, so the client thread, or a function that copied the
// pointer, keeps it alive when the client goes.
struct Client {
  App::Settings settings;
  std::shared_ptr<Transport> transport;
  bool fixed_transport = false;  // set through setTransport: no connector of its own
  Connector connector;
  std::function<double()> delay_reference;
  std::map<std::int32_t, std::shared_ptr<Entity>> entities;
  // 0 means no player, so an entity with id 0 is never returned as one.
  std::int32_t player_id = 0;
  std::uint64_t player_uuid = 0;
  // Filled by the logic step and emptied by ApplyReceived, in order, up to settings.inbox_limit
  // items.
  std::deque<Inbound> inbox;
  // Destroyed by the server in this physics step: still found by id until the main-thread
  // events fired before their end have been delivered.
  std::vector<std::shared_ptr<Entity>> leaving;
  // The main thread's view: LoginOk applied, its close not yet.
  bool session_open = false;
  std::shared_ptr<NetSide> net = std::make_shared<NetSide>();
};

// The client thread.
struct Runner {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable cv;
  bool stop = false;
};

struct AppState {
  // Guards `client`; entities themselves belong to the main thread.
  mutable std::mutex mutex;
  std::optional<Client> client;
  std::unique_ptr<Runner> runner;
  // Lets Destroy notice that it was called on the client thread, which would otherwise have to
  // join itself.
  std::thread::id runner_id;
};

// Moves on (under the state's mutex) whenever the entity table or the player id changes or the
// client comes or goes: a lookup remembered at one value is still the answer while it stands.
// Apart from the state so that a remembered lookup reads it without reaching the state.
constinit std::atomic<std::uint64_t> g_version{1};
// The client exists: set with it under the state's mutex, read without.
constinit std::atomic<bool> g_present{false};

// Built on first use, so code that runs during static initialisation finds it ready.
AppState& State() {
  static AppState state;
  return state;
}

// Called with the state's mutex held. The release half pairs with the acquire loads in findEntity,
// entityRef and player, which then see that their remembered answer is stale.
void Changed() { g_version.fetch_add(1, std::memory_order_acq_rel); }

// The last lookups of this thread, with the version they were made at. The game looks up the
// same few entities every frame; a remembered answer skips the lock and the table.
struct Remembered {
  std::uint64_t version = 0;  // none: versions start at 1
  std::int32_t id = 0;
  Entity* entity = nullptr;
};
constexpr std::size_t kRemembered = 16;
thread_local std::array<Remembered, kRemembered> t_found;
thread_local Remembered t_player;
// entityRef's, held weakly: a remembered entity lives no longer than the table keeps it.
struct RememberedRef {
  std::uint64_t version = 0;
  std::int32_t id = 0;
  std::weak_ptr<Entity> entity;
};
thread_local std::array<RememberedRef, kRemembered> t_refs;

std::map<std::string, App::EntityFactory, std::less<>>& Types() {
  static std::map<std::string, App::EntityFactory, std::less<>> types;
  return types;
}

engine::StaticResetter g_reset("net::App", [] { App::Reset(); });

// Narrowing loses nothing here, because Take closes the link on codes outside 0 to 0xFFFF; 70000
// would otherwise turn into 4464.
engine::Value Code16(std::int32_t code) { return engine::Value(static_cast<std::uint16_t>(code)); }

// --- The logic step (client thread, or the main thread in single-thread mode) ---

class Logic {
 public:
  explicit Logic(NetSide& net) : net_(net) {}

  // Takes in what has arrived before running the queued in-events, so a login handler acts on the
  // current link state. The second round gives the link a turn after this step's sends and handles
  // whatever has arrived by then.
  void Step(double now) {
    net_.now = now;
    Poll();
    Drain();
    Event::ProcessInEvents();
    Progress();
    // Being logged in on the network side is not enough. Until the main thread applies
    // SessionOpened, the entity table may still hold the previous session's entities, whose places
    // must not be sent into the new one.
    if (net_.state == LinkState::LoggedIn && SessionApplied()) {
      Upload();
      Heartbeat();
    }
    Poll();
    Drain();
    Progress();
  }

  // Moves what the link received to the inbox, handling the network-side messages.
  void Drain() {
    if (!net_.link) return;
    for (;;) {
      std::vector<msg::ServerMessage> got = net_.link->receive(256);
      if (got.empty()) break;
      net_.last_received = net_.now;
      for (msg::ServerMessage& m : got) {
        // Take returns false once it has closed the link or could not queue the message; the rest
        // of the batch is then discarded.
        if (!Take(std::move(m))) return;
      }
    }
  }

  // A new login always wins: an open or opening link is finished first, and its LinkClosed goes
  // into the inbox ahead of anything from the new one.
  void Login(msg::Login login) {
    Replace("a new login replaces it");
    if (!Open(false)) return;
    net_.pending = std::move(login);
  }

  void Relogin() {
    // Unlike Login, this never replaces a link, so a repeated request while one is opening does
    // nothing.
    if (net_.state != LinkState::None) {
      engine::Log::Debug(kChannel, "App: re-login asked for while a connection is open or opening; ignored");
      return;
    }
    if (net_.ticket == 0) {
      engine::Log::Info(kChannel, "App: no earlier session to re-login to");
      return;
    }
    if (!Open(true)) return;
    // The ticket is spent once the Relogin is sent; a link that never opens keeps it.
    net_.pending = msg::Relogin{net_.uuid, net_.ticket};
  }

  // Closes the link and hands its end to the main thread (the client's own close, or after the
  // link closed itself).
  void Finish(std::string_view why) {
    if (!net_.link) return;
    if (!net_.link->isClosed()) net_.link->close(why);
    // Drained before `session` is read and before LinkClosed is queued. A LoginOk waiting in the
    // link can still change the state, and messages that came before the end are applied before
    // it.
    Drain();
    const bool session = net_.state == LinkState::LoggedIn;
    net_.last_close = net_.link->closeReason();
    engine::Log::Info(kChannel, "App: connection to " + net_.link->peer() + " closed: " + net_.last_close);
    net_.link.reset();
    net_.state = LinkState::None;
    net_.tick_waiting.reset();
    net_.reply_delay = 0;
    net_.reported_delay = kNoDelay;
    // The link is already gone here, which works because Push takes LinkClosed whatever the inbox
    // size and so never reaches its own close call.
    Push(LinkClosed{session});
  }

 private:
  void Poll() {
    // The deadline is already past, so the link handles what is ready without holding up the step.
    if (net_.link) net_.link->pump(ClientLink::Clock::now() - std::chrono::seconds(1));
  }

  bool SessionApplied() {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    return s.client && s.client->session_open;
  }

  // False when the inbox is full, which closes the link.
  bool Push(Inbound item) {
    {
      std::lock_guard lock(State().mutex);
      if (!State().client) return false;
      Client& c = *State().client;
      // LinkClosed ignores the limit: the main thread must learn of the end even when a full inbox
      // is what caused it.
      if (c.inbox.size() < c.settings.inbox_limit || std::holds_alternative<LinkClosed>(item)) {
        c.inbox.push_back(std::move(item));
        return true;
      }
    }
    net_.link->close("too many received messages wait for the main thread");
    return false;
  }

  // Sorts one message: tick answers are used up here, login results change the state, and entity
  // messages go on to the inbox. Returning false tells Drain to stop.
  bool Take(msg::ServerMessage m) {
    if (auto* ack = std::get_if<msg::TickAck>(&m)) {
      if (net_.tick_waiting && ack->seq == *net_.tick_waiting) {
        // Example: a Tick sent at 10.000 and answered at 10.084 gives 84.
        net_.reply_delay = static_cast<int>(std::lround((net_.now - net_.tick_sent) * 1000.0));
        net_.tick_waiting.reset();
      }
      return true;
    }
    if (auto* ok = std::get_if<msg::LoginOk>(&m)) {
      if (net_.state != LinkState::LoggingIn) return Protocol("a LoginOk that answers no login");
      net_.state = LinkState::LoggedIn;
      net_.since = net_.now;
      net_.uuid = ok->uuid;
      net_.ticket = ok->ticket;
      // Counts as if a Tick had just gone out, so the first real one follows kTickSeconds after
      // the login.
      net_.tick_sent = net_.now;
      net_.uploaded.clear();
      engine::Log::Info(
          kChannel, std::string("App: ") + (net_.relogin ? "re-login" : "login") + " accepted by " + net_.link->peer());
      return Push(SessionOpened{ok->uuid, net_.relogin});
    }
    if (auto* failed = std::get_if<msg::LoginFailed>(&m)) {
      if (net_.state != LinkState::LoggingIn) return Protocol("a LoginFailed that answers no login");
      if (failed->code < 0 || failed->code > 0xFFFF) return Protocol("a login failure code out of range");
      engine::Log::Info(kChannel, std::string("App: ") + (net_.relogin ? "re-login" : "login") + " refused with code " +
                                      std::to_string(failed->code));
      // Queued before the link closes, so the main thread sees the refusal before LinkClosed.
      Push(LoginRefused{failed->code, net_.relogin});
      net_.link->close("login refused");
      return false;
    }
    if (auto* kicked = std::get_if<msg::Kicked>(&m)) {
      if (kicked->code < 0 || kicked->code > 0xFFFF) return Protocol("a kick code out of range");
      engine::Log::Info(kChannel, "App: kicked with code " + std::to_string(kicked->code) + ": " + kicked->reason);
      Push(std::move(m));
      net_.link->close("kicked by the server");
      return false;
    }
    if (net_.state != LinkState::LoggedIn) return Protocol("entity messages before the login was accepted");
    return Push(std::move(m));
  }

  bool Protocol(const char* what) {
    engine::Log::Warning(kChannel, std::string("App: ") + net_.link->peer() + " sent " + what);
    net_.link->close(std::string("protocol error: ") + what);
    return false;
  }

  void Replace(std::string_view why) {
    if (net_.link) Finish(why);
  }

  bool Open(bool relogin) {
    Connector connector;
    {
      std::lock_guard lock(State().mutex);
      if (!State().client) return false;
      if (State().client->fixed_transport && !State().client->connector) {
        engine::Log::Warning(kChannel, "App: login asked for, but a fixed transport is set and no connector");
        return false;
      }
      // Copied out and called after unlocking, because making a link may take time or call back
      // into App.
      connector = State().client->connector;
    }
    std::shared_ptr<ClientLink> link = connector ? connector() : nullptr;
    if (!link) {
      engine::Log::Error(kChannel, "App: the connector made no link");
      return false;
    }
    net_.link = link;
    net_.state = LinkState::Connecting;
    net_.since = net_.now;
    net_.last_received = net_.now;
    net_.relogin = relogin;
    {
      std::lock_guard lock(State().mutex);
      // Publishes the link as the transport, so App::send goes through it. valid() still waits for
      // the session to be applied.
      if (State().client) State().client->transport = link;
    }
    return true;
  }

  void Progress() {
    if (!net_.link) return;
    // The link ended by itself. Finish then skips its own close and keeps the link's reason, so
    // the empty text is not used.
    if (net_.link->isClosed()) {
      Finish("");
      return;
    }
    const double waited = net_.now - net_.since;
    switch (net_.state) {
      case LinkState::Connecting:
        if (net_.link->isOpen()) {
          net_.state = LinkState::LoggingIn;
          net_.since = net_.now;
          net_.last_received = net_.now;
          // Cleared just before sending, since the ticket is good for one try; the pending message
          // has its own copy. An accepted re-login brings a new one.
          if (net_.pending && std::holds_alternative<msg::Relogin>(*net_.pending)) net_.ticket = 0;
          if (net_.pending) net_.link->sendMessage(*net_.pending);
          net_.pending.reset();
        } else if (waited > kSilentSeconds) {
          Finish("no connection within 10 s");
        }
        break;
      case LinkState::LoggingIn:
        if (waited > kSilentSeconds) Finish("no answer to the login within 10 s");
        break;
      case LinkState::LoggedIn:
        if (net_.now - net_.last_received > kSilentSeconds) Finish("nothing received for 10 s");
        break;
      case LinkState::None: break;
    }
  }

  // The player's and every controlled entity's place, when it changed since it was last sent.
  void Upload() {
    std::vector<msg::Move>& moves = net_.moves;
    moves.clear();
    {
      AppState& s = State();
      std::lock_guard lock(s.mutex);
      if (!s.client || !s.client->settings.upload_player) return;
      const Client& c = *s.client;
      for (const auto& [id, e] : c.entities) {
        if (id != c.player_id && !e->isControlled()) continue;
        const Entity::Place place = e->place();
        msg::Move m{id, place.position, place.direction};
        // The first sight of an id stores its place and sends it. After that an entity standing
        // still sends nothing, and one that only turns is sent again because the direction
        // differs.
        auto [it, fresh] = net_.uploaded.try_emplace(id, m.position, m.direction);
        if (!fresh && it->second.first == m.position && it->second.second == m.direction) continue;
        it->second = {m.position, m.direction};
        moves.push_back(m);
      }
    }
    // Sent after the state's mutex is released, so the main thread is not kept waiting on the
    // link.
    for (const msg::Move& m : moves) net_.link->sendMessage(m);
  }

  void Heartbeat() {
    const int delay = net_.reply_delay;
    // player() locks the state's mutex, which is not recursive, so it is called before the lock
    // below is taken.
    if (delay > 0 && App::player() != nullptr) {
      std::function<double()> reference;
      {
        std::lock_guard lock(State().mutex);
        if (State().client) reference = State().client->delay_reference;
      }
      const double known = reference ? reference() : net_.reported_delay;
      // With no reference set, 350 ms is reported first (1350 away from kNoDelay), 450 is not (100
      // away from 350), and 560 is (210 away).
      if (std::abs(delay - known) > kDelayStep) {
        net_.reported_delay = delay;
        Event::fireOut("xintiao", {delay});
      }
    }
    if (net_.now - net_.tick_sent >= kTickSeconds) {
      net_.tick_sent = net_.now;
      net_.tick_waiting = ++net_.tick_seq;
      net_.link->sendMessage(msg::Tick{net_.tick_seq});
    }
  }

  NetSide& net_;
};

// The handlers hold a plain pointer to the NetSide, which is also their owner key, so Destroy must
// deregister them before letting the NetSide go. They lock its mutex again while the step that
// runs them already holds it, hence the recursive mutex.
void RegisterNetworkHandlers(NetSide* net) {
  Event::registerInRaw("login", {net, "net::App"}, "login", [net](const Args& args) {
    // The raw handler gets unchecked arguments, so it tests count and types itself. A none
    // password is sent as empty text.
    const bool fits = args.size() == 3 && args[0].Is<std::string>() &&
                      (args[1].Is<std::string>() || args[1].IsNone()) && args[2].Is<engine::Bytes>();
    if (!fits)
      throw ArgumentError("expected (text name, text or none password, bytes), got " + std::to_string(args.size()) +
                          " arguments");
    msg::Login login{msg::kProtocolVersion, args[0].AsString(), args[1].IsNone() ? std::string() : args[1].AsString(),
                     args[2].As<engine::Bytes>()};
    std::lock_guard lock(net->mutex);
    Logic(*net).Login(std::move(login));
  });
  Event::registerIn("reLoginBaseapp", {net, "net::App"}, "reLoginBaseapp", [net]() {
    std::lock_guard lock(net->mutex);
    Logic(*net).Relogin();
  });
}

void StopRunner() {
  std::unique_ptr<Runner> runner;
  std::shared_ptr<NetSide> net;
  {
    std::lock_guard lock(State().mutex);
    // Moved out under the lock but joined after it is released: the thread's own step locks the
    // state's mutex, so joining while holding it would never end.
    runner = std::move(State().runner);
    if (State().client) net = State().client->net;
  }
  if (!runner) return;
  {
    std::lock_guard lock(runner->mutex);
    // Set under the runner's mutex, so the thread cannot miss it between testing `stop` and going
    // to sleep.
    runner->stop = true;
  }
  runner->cv.notify_all();
  if (net) {
    // A link swapped meanwhile is interrupted at the next pass; the pass is short.
    std::shared_ptr<ClientLink> link;
    {
      std::unique_lock lock(net->mutex, std::try_to_lock);
      if (lock.owns_lock()) link = net->link;
    }
    if (link) link->interrupt();
  }
  runner->thread.join();
}

// Runs a full step each period and spends the time between steps waiting on the link, or on the
// condition variable when there is no link.
void RunClientThread(Runner* runner, std::shared_ptr<NetSide> net, std::function<double()> clock, double period) {
  using Steady = std::chrono::steady_clock;
  const auto step = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(period));
  auto next = Steady::now();
  for (;;) {
    {
      std::lock_guard lock(runner->mutex);
      if (runner->stop) return;
    }
    if (Steady::now() >= next) {
      {
        std::lock_guard lock(net->mutex);
        Logic(*net).Step(clock());
      }
      next += step;
      // A late pass does not lead to a burst of catch-up passes. With a period of 0.1 s, a pass
      // due at 0 that ends at 0.35 makes the next one due at 0.45.
      if (next < Steady::now()) next = Steady::now() + step;
    }
    std::shared_ptr<ClientLink> link;
    {
      std::lock_guard lock(net->mutex);
      link = net->link;
    }
    if (link) {
      // Pumped with the mutex released, so the main thread can read the link state during the
      // wait.
      link->pump(next);
      std::lock_guard lock(net->mutex);
      // Refreshes the time before draining, so a tick answer is measured when it arrives and not
      // at the next step.
      net->now = clock();
      Logic(*net).Drain();
    } else {
      std::unique_lock lock(runner->mutex);
      runner->cv.wait_until(lock, next, [&] { return runner->stop; });
    }
  }
}

}  // namespace

// Destroys any earlier client first, then publishes the new one and registers its network handlers
// once the state is unlocked.
void App::Create(Settings settings) {
  Destroy();
  std::shared_ptr<NetSide> net;
  {
    std::lock_guard lock(State().mutex);
    State().client.emplace();
    g_present.store(true, std::memory_order_release);
    Changed();
    Client& c = *State().client;
    c.settings = std::move(settings);
    if (!c.settings.clock) c.settings.clock = SteadySeconds;
    // physicsStep divides by this rate, so zero or less falls back to 10 a second, a period of 0.1
    // s.
    if (c.settings.updates_per_second <= 0) c.settings.updates_per_second = 10;
    net = c.net;
    const Settings s = c.settings;
    // Carries its own copy of the settings because Open runs it with the state unlocked.
    c.connector = [s]() -> std::shared_ptr<ClientLink> {
      TcpClientSettings tcp;
      tcp.host = s.server_address;
      tcp.port = s.port;
      tcp.tls = s.tls;
      tcp.tls_ca_file = s.tls_ca_file;
      tcp.tls_server_name = s.tls_server_name;
      return ConnectTcp(tcp);
    };
  }
  RegisterNetworkHandlers(net.get());
}

// Order matters: the client thread is stopped, the client is taken out of the state, its handlers
// are removed, and then the link is closed. Does nothing more when there is no client.
void App::Destroy() {
  {
    std::lock_guard lock(State().mutex);
    if (State().runner && std::this_thread::get_id() == State().runner_id) {
      engine::Log::Error(kChannel, "App::Destroy: called on the client thread; ignored");
      return;
    }
  }
  StopRunner();
  std::optional<Client> old;
  {
    std::lock_guard lock(State().mutex);
    old = std::move(State().client);
    // A moved-from optional still holds a value, so it has to be emptied explicitly.
    State().client.reset();
    g_present.store(false, std::memory_order_release);
    Changed();
  }
  if (!old) return;
  Event::deregisterIn(old->net.get());
  std::shared_ptr<ClientLink> link;
  {
    std::lock_guard lock(old->net->mutex);
    link = std::move(old->net->link);
  }
  if (link && !link->isClosed()) link->close("the client was destroyed");
  // Entities die here, outside the lock: their destructors may call back into the client.
}

bool App::present() { return g_present.load(std::memory_order_acquire); }

App::Settings App::settings() {
  std::lock_guard lock(State().mutex);
  return State().client ? State().client->settings : Settings{};
}

// Puts a ready-made transport in place and drops the connector. Login requests are then refused in
// Open, and valid() asks only whether the transport is open.
void App::setTransport(std::shared_ptr<Transport> transport) {
  std::lock_guard lock(State().mutex);
  if (!State().client) {
    engine::Log::Warning(kChannel, "App::setTransport: no client present; ignored");
    return;
  }
  State().client->transport = std::move(transport);
  State().client->fixed_transport = true;
  State().client->connector = nullptr;
}

std::shared_ptr<Transport> App::transport() {
  std::lock_guard lock(State().mutex);
  return State().client ? State().client->transport : nullptr;
}

bool App::valid() {
  std::shared_ptr<Transport> t;
  {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.client) return false;
    const Client& c = *s.client;
    // A link the client made counts once its login has been applied.
    if (!c.fixed_transport && !c.session_open) return false;
    t = c.transport;
  }
  return t != nullptr && t->isOpen();
}

bool App::connected() { return valid() && player() != nullptr; }

bool App::send(const RemoteCall& call) {
  const std::shared_ptr<Transport> t = valid() ? transport() : nullptr;
  // Checked again because valid() and transport() lock separately, and the transport may change or
  // close between them.
  if (t == nullptr || !t->isOpen()) {
    engine::Log::Warning(kChannel, "App::send: no open connection; " + ToString(call) + " dropped");
    return false;
  }
  t->send(call);
  return true;
}

void App::setConnector(Connector connector) {
  std::lock_guard lock(State().mutex);
  if (!State().client) {
    engine::Log::Warning(kChannel, "App::setConnector: no client present; ignored");
    return;
  }
  State().client->connector = std::move(connector);
  // From here valid() again requires an applied login. The present transport stays until Open puts
  // a new link in its place.
  State().client->fixed_transport = false;
}

void App::setDelayReference(std::function<double()> reference) {
  std::lock_guard lock(State().mutex);
  if (State().client) State().client->delay_reference = std::move(reference);
}

namespace {
void FinishLeaving();
}  // namespace

// One main-thread pass. Entities destroyed in it are dropped last, so that handlers run by
// ProcessOutEvents can still find them by id.
void App::physicsStep() {
  std::shared_ptr<NetSide> net;
  std::function<double()> clock;
  bool own_thread = false;
  double period = 0.1;
  {
    std::lock_guard lock(State().mutex);
    if (!State().client) return;
    const Client& c = *State().client;
    net = c.net;
    clock = c.settings.clock;
    own_thread = c.settings.own_thread;
    period = 1.0 / c.settings.updates_per_second;
    // The thread starts with the first step after Create, not in Create itself.
    if (own_thread && !State().runner) {
      State().runner = std::make_unique<Runner>();
      State().runner->thread = std::thread(RunClientThread, State().runner.get(), net, clock, period);
      State().runner_id = State().runner->thread.get_id();
    }
  }
  if (!own_thread) {
    std::lock_guard lock(net->mutex);
    Logic(*net).Step(clock());
  }
  ApplyReceived();
  Event::ProcessOutEvents();
  FinishLeaving();
}

LinkState App::linkState() {
  std::shared_ptr<NetSide> net;
  {
    std::lock_guard lock(State().mutex);
    if (!State().client) return LinkState::None;
    net = State().client->net;
  }
  std::lock_guard lock(net->mutex);
  return net->state;
}

int App::replyDelay() {
  std::lock_guard lock(State().mutex);
  // Reads the atomic without NetSide's mutex, so the caller does not wait for a running step.
  return State().client ? State().client->net->reply_delay.load() : 0;
}

std::string App::lastCloseReason() {
  std::shared_ptr<NetSide> net;
  {
    std::lock_guard lock(State().mutex);
    if (!State().client) return {};
    net = State().client->net;
  }
  std::lock_guard lock(net->mutex);
  return net->last_close;
}

bool App::threadRunning() {
  std::lock_guard lock(State().mutex);
  return State().runner != nullptr;
}

namespace {

void LeaveWorld(Entity& e) {
  if (!e.inWorld()) return;
  // The flag is cleared before the callback, so a nested or repeated call returns at once and the
  // event fires once per stay in the world.
  e.inWorld(false);
  e.onLeaveWorld();
  Event::fireOut("onLeaveWorld", {e.ref()});
}

Entity* Known(std::int32_t id, const char* what) {
  Entity* e = App::findEntity(id);
  if (e == nullptr) {
    engine::Log::Warning(kChannel,
                         std::string("App: ") + what + " for unknown entity " + std::to_string(id) + "; ignored");
  }
  return e;
}

// Marks the entity as leaving but keeps it in the table; FinishLeaving takes it out at the end of
// the step.
void Retire(std::int32_t id) {
  std::lock_guard lock(State().mutex);
  if (!State().client) return;
  auto it = State().client->entities.find(id);
  if (it != State().client->entities.end()) State().client->leaving.push_back(it->second);
}

// Forgets the entities destroyed in this step, unless a new one took the id meanwhile.
void FinishLeaving() {
  // Declared before the lock so that it is destroyed after it, which lets entity destructors run
  // with the state unlocked.
  std::vector<std::shared_ptr<Entity>> gone;
  std::lock_guard lock(State().mutex);
  if (!State().client) return;
  Client& c = *State().client;
  gone.swap(c.leaving);
  for (const auto& e : gone) {
    auto it = c.entities.find(e->id());
    // Example: Destroy 7 and Create 7 in one step leave the table with the new entity under 7. It
    // differs from the one leaving, so it stays.
    if (it == c.entities.end() || it->second != e) continue;
    c.entities.erase(it);
    if (c.player_id == e->id()) c.player_id = 0;
    Changed();
  }
}

void ApplyMessage(msg::ServerMessage& message) {
  std::visit(
      [](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::Kicked>) {
          Event::fireAll("onKicked", {Code16(m.code)});
        } else if constexpr (std::is_same_v<M, msg::Create>) {
          Entity* e = App::createEntity(m.type, m.id);
          if (e == nullptr) return;
          // Properties are set first, then the player id, then onInit runs, so onInit sees its
          // values and, for the player, App::player().
          for (auto& [name, value] : m.properties) e->setProperty(name, value, false);
          if (m.player) App::setPlayer(m.id);
          e->onInit();
        } else if constexpr (std::is_same_v<M, msg::Destroy>) {
          if (Entity* e = Known(m.id, "Destroy")) {
            LeaveWorld(*e);
            Retire(m.id);
          }
        } else if constexpr (std::is_same_v<M, msg::EnterWorld>) {
          Entity* e = Known(m.id, "EnterWorld");
          if (e == nullptr || e->inWorld()) return;
          e->inWorld(true);
          e->onEnterWorld();
          Event::fireOut("onEnterWorld", {e->ref()});
        } else if constexpr (std::is_same_v<M, msg::LeaveWorld>) {
          if (Entity* e = Known(m.id, "LeaveWorld")) LeaveWorld(*e);
        } else if constexpr (std::is_same_v<M, msg::Property>) {
          if (Entity* e = Known(m.id, "Property")) e->setProperty(m.name, std::move(m.value), true);
        } else if constexpr (std::is_same_v<M, msg::Call>) {
          if (Entity* e = Known(m.id, "Call")) e->callMethod(m.method, m.args);
        } else if constexpr (std::is_same_v<M, msg::Position>) {
          Entity* e = Known(m.id, "Position");
          if (e == nullptr) return;
          // Compared before place() overwrites the old direction, or a turn would never be
          // noticed.
          const bool turned = e->direction() != m.direction;
          e->place(m.position, m.direction);
          Event::fireOut(m.jump ? "set_position" : "updatePosition", {e->ref()});
          if (turned) Event::fireOut("set_direction", {e->ref()});
        } else if constexpr (std::is_same_v<M, msg::Control>) {
          Entity* e = Known(m.id, "Control");
          // A repeat of the present state is ignored, so the callback and event mark real changes.
          if (e == nullptr || e->isControlled() == m.controlled) return;
          e->isControlled(m.controlled);
          e->onControlled(m.controlled);
          Event::fireOut("onControlled", {e->ref(), engine::Value(m.controlled)});
        }
      },
      message);
}

}  // namespace

// Applies at most messages_per_step items; the rest wait for the next step, which limits the work
// done in one frame.
void App::ApplyReceived() {
  std::size_t budget = 0;
  {
    std::lock_guard lock(State().mutex);
    if (!State().client) return;
    budget = State().client->settings.messages_per_step;
  }
  AppState& s = State();
  for (std::size_t i = 0; i < budget; ++i) {
    Inbound item;
    {
      std::lock_guard lock(s.mutex);
      // Checked again for every item, because a callback run by the previous one may have
      // destroyed the client.
      if (!s.client || s.client->inbox.empty()) return;
      item = std::move(s.client->inbox.front());
      s.client->inbox.pop_front();
    }
    if (auto* m = std::get_if<msg::ServerMessage>(&item)) {
      ApplyMessage(*m);
    } else if (auto* opened = std::get_if<SessionOpened>(&item)) {
      // A new session: what the last one knew is gone.
      for (Entity* e : entities()) LeaveWorld(*e);
      std::map<std::int32_t, std::shared_ptr<Entity>> gone;
      {
        std::lock_guard lock(State().mutex);
        if (!State().client) return;
        // Swapped out under the lock and cleared after it, so destructors run unlocked. Uuid and
        // session flag change in the same locked section, so no reader sees the new session with
        // the old entities.
        gone.swap(State().client->entities);
        State().client->player_id = 0;
        Changed();
        State().client->player_uuid = opened->uuid;
        State().client->session_open = true;
      }
      gone.clear();
      if (opened->relogin) Event::fireOut("onReLoginBaseappSuccessfully");
    } else if (auto* refused = std::get_if<LoginRefused>(&item)) {
      if (refused->relogin)
        Event::fireOut("onReLoginBaseappFailed", {Code16(refused->code)});
      else
        Event::fireAll("onLoginFailed", {Code16(refused->code)});
    } else if (auto* closed = std::get_if<LinkClosed>(&item)) {
      {
        std::lock_guard lock(State().mutex);
        // Cleared before the event is fired, so a handler that asks valid() no longer counts the
        // lost session.
        if (State().client) State().client->session_open = false;
      }
      if (closed->session) Event::fireAll("onDisableConnect");
    }
  }
}

void App::RegisterEntityType(std::string class_name, EntityFactory factory) {
  // Registering a name again replaces its factory.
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
  // A factory that returns nothing, or an entity with another id or class name, is refused, since
  // the table is keyed by the id the server uses.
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
    if (State().client) {
      Client& c = *State().client;
      // An id the server destroyed earlier in this step goes to its new entity.
      auto it = c.entities.find(id);
      if (it != c.entities.end() &&
          std::find(c.leaving.begin(), c.leaving.end(), it->second) != c.leaving.end()) {
        if (c.player_id == id) c.player_id = 0;
        // Erasing does not destroy the old entity under the lock, because `leaving` still holds
        // it.
        c.entities.erase(it);
        Changed();
      }
      // An id in use keeps its present entity. The newcomer is destroyed when the function
      // returns, after the lock is released.
      if (c.entities.emplace(id, shared).second) {
        Changed();
        return shared.get();
      }
    }
  }
  engine::Log::Error(kChannel, present()
                                   ? "App::addEntity: id " + std::to_string(id) + " is already in use"
                                   : "App::addEntity: no client present; entity " + std::to_string(id) + " dropped");
  return nullptr;
}

void App::removeEntity(std::int32_t id) {
  // Declared before the lock, so the entity dies after the unlock and its destructor may call App.
  std::shared_ptr<Entity> gone;
  std::lock_guard lock(State().mutex);
  if (!State().client) return;
  auto& entities = State().client->entities;
  auto it = entities.find(id);
  if (it == entities.end()) return;
  gone = std::move(it->second);
  entities.erase(it);
  if (State().client->player_id == id) State().client->player_id = 0;
  Changed();
}

Entity* App::findEntity(std::int32_t id) {
  // No shared_ptr copy: the caller holds no reference either way.
  Remembered& r = t_found[static_cast<std::uint32_t>(id) % kRemembered];
  if (r.id == id && r.version == g_version.load(std::memory_order_acquire)) return r.entity;
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  Entity* found = nullptr;
  if (s.client) {
    auto it = s.client->entities.find(id);
    if (it != s.client->entities.end()) found = it->second.get();
  }
  // Misses are remembered too, until the version moves. A relaxed load is enough because the
  // version changes under the mutex held here.
  r = Remembered{g_version.load(std::memory_order_relaxed), id, found};
  return found;
}

std::shared_ptr<Entity> App::entityRef(std::int32_t id) {
  RememberedRef& r = t_refs[static_cast<std::uint32_t>(id) % kRemembered];
  if (r.id == id && r.version == g_version.load(std::memory_order_acquire)) return r.entity.lock();
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  std::shared_ptr<Entity> found;
  if (s.client) {
    auto it = s.client->entities.find(id);
    if (it != s.client->entities.end()) found = it->second;
  }
  r = RememberedRef{g_version.load(std::memory_order_relaxed), id, found};
  return found;
}

// A snapshot in id order of plain pointers; each is good only while its entity stays in the table.
std::vector<Entity*> App::entities() {
  std::lock_guard lock(State().mutex);
  std::vector<Entity*> out;
  if (State().client)
    for (const auto& [id, e] : State().client->entities) out.push_back(e.get());
  return out;
}

void App::setPlayer(std::int32_t id) {
  std::lock_guard lock(State().mutex);
  if (State().client) {
    // The id need not be in the table yet: player() gives null until addEntity stores that entity
    // and moves the version on.
    State().client->player_id = id;
    Changed();
  }
}

std::int32_t App::playerId() {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  return s.client ? s.client->player_id : 0;
}

Entity* App::player() {
  // No id to compare: a change of player id moves the version as well.
  if (t_player.version == g_version.load(std::memory_order_acquire)) return t_player.entity;
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  Entity* found = nullptr;
  if (s.client && s.client->player_id != 0) {
    auto it = s.client->entities.find(s.client->player_id);
    if (it != s.client->entities.end()) found = it->second.get();
  }
  t_player = Remembered{g_version.load(std::memory_order_relaxed), s.client ? s.client->player_id : 0, found};
  return found;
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
