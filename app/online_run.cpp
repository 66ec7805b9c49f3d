#include "app/online_run.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "app/game_run.h"
#include "app/host_loop.h"
#include "app/online_tap.h"
#include "assets/scenes/battle_scenes.h"
#include "assets/scenes/menu_scenes.h"
#include "assets/scenes/online_scenes.h"
#include "battle/game_controller.h"
#include "battle/ngui_helpers.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/level_info.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "content/ship_info.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "lobby/lobby_link.h"
#include "lobby/main_button.h"
#include "lobby/main_ui_status.h"
#include "net/app.h"
#include "net/in_process.h"
#include "net/tcp.h"
#include "online/account.h"
#include "server/clock.h"
#include "server/loop.h"
#include "server/server.h"
#include "ui/harness.h"
#include "ui/keyboard.h"
#include "ui/label.h"

namespace naval::app {
namespace {

using Korvel::Constant::MyEnvironment;

constexpr const char* kBattleScene = "ri";
constexpr const char* kMenuScene = "test";
// Online play opens once this mission is won.
constexpr int kOnlineMission = 4;
constexpr const char* kDestroyer = "ship_dd_01";

bool ParsePort(std::string_view text, int& port) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && ptr == text.data() + text.size() && port >= 1 && port <= 65535;
}

// "127.0.0.1:20013", "localhost:20013", "[::1]:20013".
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || host.find_first_of("[]") != std::string::npos) return false;
  return ParsePort(std::string_view(text).substr(colon + 1), port);
}

std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

bool Shown(const engine::Ref<engine::GameObject>& g) { return g && g->activeInHierarchy(); }

// --- The server ---

class ServerSide {
 public:
  virtual ~ServerSide() = default;
  // Makes the client's links, each through the tap.
  virtual net::Connector connector(std::shared_ptr<WireNotes> notes) = 0;
  // At the end of every frame, with the frame's unscaled time.
  virtual void afterFrame(double /*now*/) {}
  // The client's logic runs on a thread of its own and frames follow the wall clock.
  virtual bool threaded() const { return true; }
  virtual std::string describe() const = 0;
};

// On the game's clock: the server steps after every frame, by the frame's time.
class InProcessServer final : public ServerSide {
 public:
  explicit InProcessServer(server::Settings settings)
      : server_(Deterministic(std::move(settings)), ":memory:", clock_),
        network_([this](std::shared_ptr<net::ServerEndpoint> e) { server_.accept(std::move(e)); }) {}
  ~InProcessServer() override { server_.shutdown(); }

  net::Connector connector(std::shared_ptr<WireNotes> notes) override {
    return [this, notes]() -> std::shared_ptr<net::ClientLink> { return TapLink(network_.connect(), notes); };
  }
  void afterFrame(double now) override {
    if (now > last_) server_.advance(clock_, now - last_);
    last_ = now;
  }
  bool threaded() const override { return false; }
  std::string describe() const override { return "in the process, on the game's clock"; }

 private:
  // Password checks inside the server's step: nothing runs off the game's clock.
  static server::Settings Deterministic(server::Settings s) {
    s.hash_threads = 0;
    return s;
  }

  server::SimClock clock_;
  server::Server server_;
  net::InProcessNetwork network_;
  double last_ = 0;
};

net::Connector TcpConnector(std::string host, int port, std::shared_ptr<WireNotes> notes) {
  return [host = std::move(host), port, notes]() -> std::shared_ptr<net::ClientLink> {
    net::TcpClientSettings tcp;
    tcp.host = host;
    tcp.port = port;
    return TapLink(net::ConnectTcp(tcp), notes);
  };
}

// On loopback TCP with a free port, on the wall clock and a thread of its own.
class LoopbackServer final : public ServerSide {
 public:
  LoopbackServer(server::Settings settings, const std::string& db_path) {
    net::TcpListenerSettings listen;
    listen.address = "127.0.0.1";
    listen.port = 0;
    loop_ = std::make_unique<server::ServerLoop>(std::move(settings), db_path, listen);
    loop_->start();
  }
  ~LoopbackServer() override { loop_->stop(); }

  net::Connector connector(std::shared_ptr<WireNotes> notes) override {
    return TcpConnector("127.0.0.1", loop_->port(), std::move(notes));
  }
  std::string describe() const override { return "in the process, on 127.0.0.1:" + std::to_string(loop_->port()); }

 private:
  std::unique_ptr<server::ServerLoop> loop_;
};

class ExternalServer final : public ServerSide {
 public:
  ExternalServer(std::string host, int port) : host_(std::move(host)), port_(port) {}
  net::Connector connector(std::shared_ptr<WireNotes> notes) override {
    return TcpConnector(host_, port_, std::move(notes));
  }
  std::string describe() const override { return host_ + ":" + std::to_string(port_); }

 private:
  std::string host_;
  int port_;
};

// --- What the player would notice, besides the wire ---

class OnlineWatcher {
 public:
  OnlineWatcher(Transcript& t, std::shared_ptr<WireNotes> notes) : t_(t), notes_(std::move(notes)) {}

  void Frame() {
    for (const std::string& line : notes_->take()) t_.Line(line);
    const std::string scene = engine::SceneManager::GetActiveSceneName();
    if (scene != scene_) {
      scene_ = scene;
      if (scene == "Loading") {
        const engine::Value params = Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading");
        if (params.Is<engine::ValueMap>())
          if (const engine::Value* data = params.Map().Find("Data"); data && !data->IsNone()) result = *data;
        t_.Line("scene \"Loading\"" + (params.IsNone() ? std::string() : ": " + params.ToString()));
      } else {
        t_.Line("scene \"" + scene + "\"");
      }
      if (scene == kBattleScene) played = true;
    }
    if (MainButton* m = MainButton::instance.get()) {
      if (m->now != menu_ || m != menu_owner_) {
        menu_ = m->now;
        menu_owner_ = m;
        t_.Line(std::string("menu: ") + StatusName(menu_));
      }
      Popup(m->pop_text.get());
    } else {
      menu_owner_ = nullptr;
    }
    Battle();
    Reports();
    Closed();
    net::Entity* player = net::App::present() ? net::App::player() : nullptr;
    // The class name rules out an avatar before the dynamic_cast: Account has that one name.
    const bool account = player && player->isAccount() && dynamic_cast<Account*>(player);
    if (account != account_) {
      account_ = account;
      if (account && played) t_.Line("account back in the lobby");
    }
  }

  // Back in the main menu after the battle, with the account, and the menu has started.
  bool Done() const {
    const MainButton* m = MainButton::instance.get();
    return played && scene_ == kMenuScene && account_ && m && m->now != MainUIStatus::Start;
  }

  engine::Value result;
  bool played = false;

 private:
  void Battle() {
    GameController* g = GameController::instance.get();
    if (!g || g->ship_count == ships_) return;
    ships_ = g->ship_count;
    if (ships_ == 6) t_.Line("battle: all six ships are in the scene");
  }
  // Why the last connection ended (refused, lost, kicked), once per ending.
  void Closed() {
    const std::string why = net::App::present() ? net::App::lastCloseReason() : std::string();
    if (why == closed_) return;
    closed_ = why;
    if (!why.empty()) t_.Line("connection closed: " + why);
  }

  // The mission reports waiting for the server's confirmation.
  void Reports() {
    const std::vector<std::string>& waiting = MyEnvironment::GetInstance().wait_list;
    if (waiting == waiting_) return;
    waiting_ = waiting;
    std::string list;
    for (const std::string& n : waiting) list += (list.empty() ? "" : ", ") + n;
    t_.Line("reports: missions waiting for the server: " + (list.empty() ? std::string("none") : list));
  }

  void Popup(PopText* pop) {
    const std::string text = pop && pop->label ? pop->label->text() : std::string();
    if (text == popup_) return;
    popup_ = text;
    if (!text.empty()) t_.Line("popup: " + text);
  }

  Transcript& t_;
  std::shared_ptr<WireNotes> notes_;
  std::string popup_;
  std::string closed_;
  std::vector<std::string> waiting_;
  std::string scene_;
  MainUIStatus menu_ = MainUIStatus::Start;
  MainButton* menu_owner_ = nullptr;
  bool account_ = false;
  int ships_ = 0;
};

// --- The autopilot: the menus as a player takes them, the ship by its own computer ---

class OnlinePilot {
 public:
  OnlinePilot(Transcript& t, std::uint32_t seed) : t_(t), name_("Captain" + std::to_string(seed % 1000)) {}

  void BeforeFrame(bool played) {
    const std::string scene = engine::SceneManager::GetActiveSceneName();
    const float now = engine::Time::unscaledTime();
    if (now < next_) return;
    if (scene == kMenuScene && !played) Menu(now);
    if (scene == kBattleScene) Battle(now);
  }

 private:
  void Menu(float now) {
    MainButton* m = MainButton::instance.get();
    if (!m || m->start_time < 1.f || Shown(m->juhua)) return;
    net::Entity* account = lobby::LobbyAccount();
    switch (m->now) {
      case MainUIStatus::MainPage:
        if (!account || !lobby::AccountHasShips(*account)) return;
        if (WantsDestroyer(*account)) {
          Act("opens the shop", ui::harness::Click("main_shop_button"));
        } else {
          Act("clicks the online button", ui::harness::Click("main_pvp_button"));
          next_ = now + 3.f;
          return;
        }
        next_ = now + 0.7f;
        return;
      case MainUIStatus::Shop_1:
        if (account && WantsDestroyer(*account))
          Act("picks " + std::string(kDestroyer), ui::harness::Click(kDestroyer));
        else
          Escape();
        next_ = now + 0.7f;
        return;
      case MainUIStatus::Shop_2:
        if (account && WantsDestroyer(*account)) {
          Act("buys it with gold", ui::harness::Click("ship_jinbi_button"));
          bought_ = true;
        } else {
          Escape();
        }
        next_ = now + 0.7f;
        return;
      case MainUIStatus::Register:
        SignUp();
        // Clicks closer than the menu's debounce would be dropped.
        next_ = now + 0.7f;
        return;
      case MainUIStatus::Start:
      case MainUIStatus::Playing:
        return;
      default:
        // A page or popup that opened by itself (daily bonus, offers): back to the main page.
        t_.Line(std::string("autopilot: closes ") + StatusName(m->now));
        Escape();
        next_ = now + 1.f;
        return;
    }
  }

  // A destroyer brings torpedoes (and bots of its level) to the match: bought with gold once
  // there is enough (silver buys it only after the cruiser it follows), selected by the purchase.
  bool WantsDestroyer(net::Entity& account) const {
    const auto* a = dynamic_cast<const Account*>(&account);
    const Korvel::Info::ShipInfo* dd = MyEnvironment::GetInstance().getShip(kDestroyer);
    return !bought_ && a && dd && !a->avatar_array.count(kDestroyer) &&
           MyEnvironment::GetInstance().Cash_2() >= dd->cost_diamond;
  }

  // One step at a time: the name, the flag, then the confirmation (again from the name when the
  // panel is still up a while later).
  void SignUp() {
    switch (signup_step_++ % 4) {
      case 0:
        Act("opens the name field", ui::harness::Click("name_input"));
        // The field opens on its placeholder text; the player clears it first.
        if (auto kb = ui::Keyboard::Current())
          while (!kb->text().empty()) kb->Backspace();
        Act("types the name " + name_, ui::harness::Type(name_) && ui::harness::KeyboardDone());
        break;
      case 1: Act("opens the flags", ui::harness::Click("flag_select_button")); break;
      case 2: Act("picks flag " + std::to_string(flag_), ui::harness::Click("flag_item_" + std::to_string(flag_))); break;
      default: Act("confirms the sign-up", ui::harness::Click("confirm_button")); break;
    }
  }

  void Battle(float now) {
    GameController* g = GameController::instance.get();
    if (!g) return;
    PlayingButton* hud = g->ui.get();
    if (hud && hud->over) {
      if (over_at_ < 0.f) over_at_ = now;
      // A moment on the scoreboard, then back to the menu with the result.
      if (now - over_at_ > 3.f && hud->start) {
        t_.Line("autopilot: leaves the scoreboard");
        Escape();
        next_ = now + 2.f;
      }
      return;
    }
    ShipController* s = g->ship.get();
    if (!s || s->ai) return;
    s->ai = true;
    t_.Line("autopilot: takes the helm of " + s->gameObject().name());
  }

  void Escape() {
    engine::Engine& e = engine::Engine::Current();
    e.input().QueueKeyDown(engine::KeyCode::Escape);
    e.Step(ui::harness::FrameTime());
    e.input().QueueKeyUp(engine::KeyCode::Escape);
  }

  void Act(const std::string& what, bool ok) {
    t_.Line("autopilot: " + what + (ok ? "" : " (refused: " + ui::harness::LastError() + ")"));
  }

  Transcript& t_;
  std::string name_;
  int flag_ = 11;
  int signup_step_ = 0;
  bool bought_ = false;
  float next_ = 0.f;
  float over_at_ = -1.f;
};

// --- The run ---

// A run's scope that also ends the online client before the engine goes.
struct OnlineScope {
  OnlineScope(engine::PrefStore* store, const engine::EngineSettings& settings) : run(store, settings) {}
  ~OnlineScope() { net::App::Destroy(); }
  RunScope run;
};

// Online play opens after mission 4; a fresh player state gets the first four missions won and
// the newcomer guidance done, as a player who got this far has them.
void OpenOnlinePlay(Transcript& t) {
  MyEnvironment& env = MyEnvironment::GetInstance();
  if (env.Freshman()) env.NoviceguidanceFinish();
  int marked = 0;
  for (int n = 1; n <= kOnlineMission; ++n) {
    Korvel::Info::LevelInfo* level = env.getLevel(n);
    if (!level || level->complete == 1) continue;
    env.Level(n);
    env.LevelComplete();
    ++marked;
  }
  if (marked > 0) t.Line("campaign: missions 1 to 4 marked won (online play opens after mission 4)");
}

// The result as the result page reads it: won or lost, the score change and silver with the MVP
// bonus, damage, kills, hits and deaths.
std::string ResultText(const engine::ValueMap& r) {
  auto num = [&r](const char* key) {
    const engine::Value* v = r.Find(key);
    return v ? v->Get<std::int32_t>().value_or(0) : 0;
  };
  auto sign = [](int v) { return (v >= 0 ? "+" : "") + std::to_string(v); };
  return std::string(num("win") > 0 ? "won" : "lost") + (num("mvp") == 1 ? " as MVP" : "") + ", score " +
         sign(num("pvp_score")) + ", silver " + sign(num("cash")) + ", damage " + std::to_string(num("damage")) +
         ", kills " + std::to_string(num("kills")) + ", hits " + std::to_string(num("hit_time")) + ", deaths " +
         std::to_string(num("death"));
}

std::optional<Script> LoadScript(const std::string& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the script " + file;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  ScriptParse parsed = ParseScript(text.str());
  if (!parsed.script) error = file + ": " + parsed.error;
  return std::move(parsed.script);
}

}  // namespace

std::string OnlineUsage() {
  return "usage: naval online [--server HOST:PORT | --in-process] [options]\n"
         "  one online match: log in, sign up, queue, play, the result, the account back\n"
         "  --server HOST:PORT   play on a running naval-server (loopback only)\n"
         "  --in-process         the server in the process on the game's own clock (one transcript per seed)\n"
         "  without either, a server runs in the process on a free loopback port, on the wall clock\n"
         "  --seed, --fps, --data-dir, --script, --autopilot and --max-seconds as for missions\n";
}

OnlineParse ParseOnlineOptions(const std::vector<std::string>& args) {
  OnlineParse r;
  OnlineOptions o;
  // The options shared with missions go through the mission parser, behind a command it knows;
  // a mission's, since the tutorial's rules for its shipped script do not apply online.
  std::vector<std::string> shared = {"mission", "1"};
  auto fail = [&](std::string why) {
    r.error = std::move(why);
    return r;
  };
  for (std::size_t i = args.empty() ? 0 : 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--server") {
      if (i + 1 >= args.size() || !ParseHostPort(args[i + 1], o.server_host, o.server_port))
        return fail("--server takes HOST:PORT");
      if (!net::IsLoopbackHost(o.server_host))
        return fail("--server takes a loopback address (127.0.0.0/8, ::1, localhost): plain TCP goes nowhere else");
      ++i;
    } else if (a == "--in-process") {
      o.in_process = true;
    } else if (a == "--tier") {
      return fail("online play is on the high tier only; --tier does not apply");
    } else {
      shared.push_back(a);
      const bool takes_value = a == "--seed" || a == "--fps" || a == "--data-dir" || a == "--script" ||
                               a == "--max-seconds";
      if (takes_value && i + 1 < args.size()) shared.push_back(args[++i]);
    }
  }
  if (o.in_process && !o.server_host.empty()) return fail("--server and --in-process cannot be combined");
  ParseResult game = ParseOptions(shared);
  if (!game.options) return fail(game.error);
  o.game = *game.options;
  r.options = o;
  return r;
}

OnlineRunResult RunOnline(const OnlineOptions& o, std::ostream& out, const OnlineWith& with) {
  OnlineRunResult result;
  const Script* script = with.script;
  std::optional<Script> from_file;
  if (!script && !o.game.script_file.empty()) {
    from_file = LoadScript(o.game.script_file, result.error);
    if (!from_file) return result;
    script = &*from_file;
  }
  const std::string data_dir = o.game.data_dir.empty() ? DefaultDataDir() : o.game.data_dir;
  std::unique_ptr<engine::PrefStore> owned;
  engine::PrefStore* store = BorrowOrOpenStore(with.store, data_dir, owned, result.error);
  if (!store) return result;

  const server::Settings server_settings = with.server_settings.value_or(server::Settings{});
  std::unique_ptr<ServerSide> server;
  try {
    if (o.in_process) {
      server = std::make_unique<InProcessServer>(server_settings);
    } else if (!o.server_host.empty()) {
      server = std::make_unique<ExternalServer>(o.server_host, o.server_port);
    } else {
      std::error_code ec;
      std::filesystem::create_directories(data_dir, ec);
      server = std::make_unique<LoopbackServer>(server_settings, (std::filesystem::path(data_dir) / "server.db").string());
    }
  } catch (const std::exception& e) {
    result.error = std::string("cannot start the server: ") + e.what();
    return result;
  }

  engine::EngineSettings settings;
  settings.data_path = data_dir;
  settings.random_seed = o.game.seed;
  OnlineScope scope(store, settings);
  engine::Random::Seed(o.game.seed);
  assets::RegisterMenuScenes();
  assets::RegisterBattleScenes();
  assets::RegisterOnlineScenes();

  Transcript transcript(out);
  const bool wall_clock = server->threaded();
  transcript.Line("naval online: server " + server->describe() + ", seed " + std::to_string(o.game.seed) + ", " +
                  Fixed(o.game.fps, 0) + " fps" + (wall_clock ? " on the wall clock" : "") +
                  (script ? ", scripted" : o.game.autopilot ? ", autopilot" : ", no input"));
  OpenOnlinePlay(transcript);

  net::AppSettings client;
  client.own_thread = wall_clock;
  if (!wall_clock) client.clock = [] { return static_cast<double>(engine::Time::realtimeSinceStartup()); };
  auto notes = std::make_shared<WireNotes>();

  HostLoop loop(o.game.fps, transcript);
  OnlineWatcher watcher(transcript, notes);
  using Wall = std::chrono::steady_clock;
  const auto frame = std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(1.0 / o.game.fps));
  Wall::time_point deadline = Wall::now() + frame;
  loop.observer = [&] {
    server->afterFrame(engine::Time::realtimeSinceStartup());
    watcher.Frame();
    if (with.on_frame) with.on_frame();
    if (wall_clock) {
      std::this_thread::sleep_until(deadline);
      deadline += frame;
      // Fallen behind by more than a moment: the game runs slower than the wall, it does not race.
      if (Wall::now() > deadline + std::chrono::milliseconds(250)) deadline = Wall::now() + frame;
    }
  };
  auto stop = [&] { return watcher.Done() || engine::Time::unscaledTime() >= o.game.max_seconds; };

  // The persistent objects of the online client come first; the loading screen's own copy of
  // the client then gives way to them.
  assets::BuildOnlineClient(client, server->connector(notes));
  engine::SceneManager::LoadScene("Loading");
  loop.Frame();

  if (script)
    for (const ScriptStep& step : script->steps) {
      if (stop()) break;
      loop.Apply(step, stop);
    }
  OnlinePilot pilot(transcript, o.game.seed);
  while (!stop()) {
    if (o.game.autopilot && !script) pilot.BeforeFrame(watcher.played);
    loop.Frame();
  }

  result.game_seconds = engine::Time::unscaledTime();
  result.frames = engine::Time::frameCount();
  result.account_back = watcher.Done();
  result.gave_up = !result.account_back;
  result.result = watcher.result;
  const WireNotes::Counts c = notes->counts();
  transcript.Line("battle record: " + std::to_string(c.fire_reports) + " fire reports, " +
                  std::to_string(c.impact_reports) + " impact reports, " + std::to_string(c.shots) + " shots, " +
                  std::to_string(c.hits) + " hits, " + std::to_string(c.torpedoes) + " torpedoes");
  if (result.account_back) {
    if (result.result.Is<engine::ValueMap>()) transcript.Line("result: " + ResultText(result.result.Map()));
    transcript.Line("naval online: back in the lobby with the account; result " +
                    (result.result.IsNone() ? std::string("none") : result.result.ToString()));
  }
  else
    transcript.Line("gave up after " + Fixed(o.game.max_seconds, 0) + " s");
  return result;
}

int OnlineMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const OnlineParse parsed = ParseOnlineOptions(args);
  if (!parsed.options) {
    err << "naval: " << parsed.error << "\n" << OnlineUsage();
    return 2;
  }
  const OnlineRunResult r = RunOnline(*parsed.options, out);
  if (!r.error.empty()) {
    err << "naval: " << r.error << "\n";
    return 1;
  }
  return r.account_back ? 0 : 3;
}

}  // namespace naval::app
