// The online road headless, end to end: the game boots, logs in, signs up, does the menu's
// online start, is matched with bots, plays a match by the autopilot, comes back to the menu with
// the result and ends with the account back. In process on the game's clock (one ordered log; a
// drop mid-battle) and over loopback TCP with the client threaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/online_run.h"
#include "battle/game_controller.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "net/app.h"
#include "server/child_line.h"
#include "server/settings.h"

namespace naval::app {
namespace {

struct Played {
  OnlineRunResult result;
  std::string transcript;
};

class OnlineRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "naval-online-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Every timed event of the match within a couple of minutes of play.
  static server::Settings QuickMatch(double battle_seconds) {
    server::Settings s = server::FastSettings();
    s.battle_seconds = battle_seconds;
    s.start_delay = 3.0;
    s.respawn_delay = 3.0;
    s.crate_interval = 4.0;
    s.crate_area = 0.2;
    s.linger_seconds = 20.0;
    // Enough gold for the autopilot to buy a destroyer: torpedoes, and bots up to its level.
    s.start_cash_2 = 100;
    return s;
  }

  OnlineOptions Options(bool in_process) const {
    OnlineOptions o;
    o.in_process = in_process;
    o.game.autopilot = true;
    o.game.seed = 3;
    o.game.fps = 30.f;
    o.game.data_dir = dir.string();
    o.game.max_seconds = 600.f;
    return o;
  }

  Played Play(const OnlineOptions& o, server::Settings settings, std::function<void()> on_frame = {},
              const Script* script = nullptr) {
    std::ostringstream out;
    auto memory = engine::PrefStore::OpenMemory();
    Played p;
    p.result = RunOnline(o, out, {.store = memory.get(), .script = script, .server_settings = settings,
                                  .on_frame = std::move(on_frame)});
    p.transcript = out.str();
    return p;
  }

  std::filesystem::path dir;
};

// The line numbers at which each part first appears, in the order given; fails at the first
// part missing or out of order.
void ExpectInOrder(const std::string& transcript, const std::vector<std::string>& parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    const std::size_t found = transcript.find(part, at);
    ASSERT_NE(found, std::string::npos) << "\"" << part << "\" missing after offset " << at << "\n" << transcript;
    at = found + part.size();
  }
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::string After(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  return at == std::string::npos ? std::string() : text.substr(at);
}

TEST_F(OnlineRoad, InProcessFromTheLoginThroughAMatchToTheAccountBack) {
  const Played p = Play(Options(true), QuickMatch(150.0));
  ASSERT_TRUE(p.result.account_back) << p.transcript;
  ExpectInOrder(p.transcript, {"login sent", "login accepted", "account: the player entity", "account: ship list ship_",
                               "menu: MainPage", "autopilot: opens the shop", "menu: Shop_2",
                               "request: buyShip(\"ship_dd_01\", 1)", "menu: Register",
                               "request: firstTimePvp(", "account: registered for online play",
                               "request: selectAvatarGame(", "battle: the player's ship", "scene \"ri\"",
                               "request: paidui()", "battle: queued for a match", "battle: map ",
                               "control: this client steers", "battle: all six ships are in the scene",
                               "fire: first report sent", "hit: ", "kill: ", "respawn: ", "game over: ",
                               "scene \"Loading\": {\"Scene\": \"test\", \"Data\": {", "request: QuitShip()",
                               "account back in the lobby", "scene \"test\"", "menu: Statement", "result: "});
  // Five bots, all steered by this client, the only one in the match.
  EXPECT_EQ(Count(p.transcript, "control: this client steers"), 5u) << p.transcript;
  const std::string battle = After(p.transcript, "battle: all six ships are in the scene");
  for (const char* event : {"crate: one of type", "crate: ", "torpedo: running", "scores: team 0 "})
    EXPECT_NE(battle.find(event), std::string::npos) << event << "\n" << p.transcript;
  // The battle's result came back to the menu with the keys the result page reads.
  ASSERT_TRUE(p.result.result.Is<engine::ValueMap>()) << p.transcript;
  for (const char* key : {"win", "mvp", "pvp_score", "cash", "damage", "kills", "hit_time", "death"})
    EXPECT_TRUE(p.result.result.Map().Contains(key)) << key;
}

TEST_F(OnlineRoad, ADropMidBattleGoesBackToTheMenuAndEndsWithTheAccountBack) {
  bool dropped = false;
  float matched_at = -1.f;
  const Played p = Play(Options(true), QuickMatch(150.0), [&] {
    GameController* g = GameController::instance.get();
    if (dropped || !g || g->ship_count < 6) return;
    // Well into the battle: shots are flying.
    if (matched_at < 0.f) matched_at = engine::Time::unscaledTime();
    if (engine::Time::unscaledTime() < matched_at + 30.f) return;
    if (auto link = net::App::transport()) {
      link->close();
      dropped = true;
    }
  });
  ASSERT_TRUE(dropped) << p.transcript;
  ASSERT_TRUE(p.result.account_back) << p.transcript;
  // The lost connection leaves the battle at once; the client logs in again and the server,
  // which still holds the battle's avatar, is asked to hand the account back.
  const std::string after = After(p.transcript, "battle: all six ships are in the scene");
  ExpectInOrder(after, {"re-login sent", "scene \"Loading\": {\"Scene\": \"test\"}", "login accepted",
                        "request: QuitShip()", "account back in the lobby", "scene \"test\""});
  EXPECT_EQ(after.find("game over: "), std::string::npos) << p.transcript;
  EXPECT_TRUE(p.result.result.IsNone());
}

// The menus by a script, as a person would take them: the typed name reaches the server.
TEST_F(OnlineRoad, AScriptSignsUpAndLeavesTheScoreboard) {
  const ScriptParse script = ParseScript(
      "wait 6\nkey down Escape\nkey up Escape\nwait 1\nclick main_pvp_button\nwait 1\nclick name_input\n"
      "type Old Salt\nkeyboard done\nwait 1\nclick flag_select_button\nwait 1\nclick flag_item_7\nwait 1\n"
      "click confirm_button\nwait 40\nkey down Escape\nkey up Escape\n");
  ASSERT_TRUE(script.script) << script.error;
  OnlineOptions o = Options(true);
  o.game.autopilot = false;
  const Played p = Play(o, QuickMatch(30.0), {}, &*script.script);
  ASSERT_TRUE(p.result.account_back) << p.transcript;
  ExpectInOrder(p.transcript, {"request: firstTimePvp(\"Old Salt\", 7)", "scene \"ri\"", "game over: ",
                               "scene \"Loading\": {\"Scene\": \"test\", \"Data\": {", "account back in the lobby"});
  EXPECT_EQ(p.transcript.find("autopilot:"), std::string::npos) << p.transcript;
}

TEST_F(OnlineRoad, OneSeedGivesOneTranscriptInProcess) {
  server::Settings s = QuickMatch(40.0);
  const Played a = Play(Options(true), s);
  TearDown();
  SetUp();
  const Played b = Play(Options(true), s);
  ASSERT_TRUE(a.result.account_back) << a.transcript;
  EXPECT_EQ(a.transcript, b.transcript);
}

// Loopback TCP, the client's logic and the server on threads of their own, frames on the wall
// clock. Also run under ThreadSanitizer.
TEST_F(OnlineRoad, OverLoopbackTcpWithTheClientThreaded) {
  server::Settings s = QuickMatch(15.0);
  s.match_wait = 0.5;
  s.start_delay = 1.0;
  const Played p = Play(Options(false), s);
  ASSERT_TRUE(p.result.account_back) << p.transcript;
  ExpectInOrder(p.transcript, {"server in the process, on 127.0.0.1:", "login accepted", "account: ship list ship_",
                               "account: registered for online play", "scene \"ri\"", "battle: queued for a match",
                               "control: this client steers", "fire: first report sent", "game over: ",
                               "scene \"Loading\": {\"Scene\": \"test\", \"Data\": {", "account back in the lobby"});
  EXPECT_EQ(Count(p.transcript, "control: this client steers"), 5u) << p.transcript;
  EXPECT_TRUE(p.result.result.Is<engine::ValueMap>());
}

// --- The executables ---

struct Child {
  pid_t pid = -1;
  int out = -1;  // the read end of its stdout, when not sent to a file
};

// Runs `exe` with `args`; its stdout goes to `out_file` when given, else to a pipe; stderr to
// `err_file` when given.
Child Spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& out_file = {},
            const std::string& err_file = {}) {
  int fds[2] = {-1, -1};
  if (out_file.empty() && pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = out_file.empty() ? fds[1] : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    if (!err_file.empty()) dup2(open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    if (fds[0] >= 0) close(fds[0]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  if (fds[1] >= 0) close(fds[1]);
  return {pid, fds[0]};
}

// The exit status, or -1 (the child killed) when it runs past the deadline.
int WaitExit(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two players' `naval online` against one `naval-server` on a free loopback port: both play
// their match to the end and get their account back; the server then stops on SIGTERM with a
// line for each connection.
TEST_F(OnlineRoad, TwoNavalOnlineAgainstOneNavalServer) {
  Child server = Spawn(NAVAL_SERVER_EXE, {"--listen", "127.0.0.1:0", "--db", (dir / "server.db").string(), "--fast",
                                          "--battle-seconds", "15"},
                        {}, (dir / "server.err").string());
  ASSERT_GT(server.pid, 0);
  const auto banner = server::testing::ReadChildLine(server.out, 30);
  ASSERT_TRUE(banner) << "no banner";
  int port = 0;
  ASSERT_EQ(std::sscanf(banner->c_str(), "naval-server: listening on 127.0.0.1:%d", &port), 1) << *banner;

  std::vector<Child> players;
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i + 1);
    players.push_back(Spawn(NAVAL_EXE,
                            {"online", "--server", "127.0.0.1:" + std::to_string(port), "--autopilot", "--seed", n,
                             "--fps", "30", "--data-dir", (dir / ("player" + n)).string(), "--max-seconds", "240"},
                            (dir / ("player" + n + ".txt")).string(), (dir / ("player" + n + ".err")).string()));
    ASSERT_GT(players.back().pid, 0);
  }
  for (std::size_t i = 0; i < players.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    const int status = WaitExit(players[i].pid, 270);
    const std::string transcript = ReadFile(dir / ("player" + n + ".txt"));
    EXPECT_EQ(status, 0) << transcript << ReadFile(dir / ("player" + n + ".err"));
    ExpectInOrder(transcript, {"naval online: server 127.0.0.1:", "login accepted", "account: registered for online play",
                               "battle: queued for a match", "game over: ", "account back in the lobby",
                               "naval online: back in the lobby with the account; result {"});
  }

  kill(server.pid, SIGTERM);
  std::vector<std::string> out;
  while (auto line = server::testing::ReadChildLine(server.out, 30)) out.push_back(*line);
  close(server.out);
  EXPECT_EQ(WaitExit(server.pid, 30), 0);
  ASSERT_FALSE(out.empty());
  int connections = 0;
  EXPECT_EQ(std::sscanf(out.back().c_str(), "naval-server: stopped (connections: %d)", &connections), 1) << out.back();
  EXPECT_GE(connections, 2);
}

}  // namespace
}  // namespace naval::app
