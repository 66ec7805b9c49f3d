/*
 * Runs the game headless from launch to quit and writes a transcript of what happens. PlayMain
 * parses the command line and RunPlay then drives one Session from a script file, from lines typed
 * in the shell, or from the built-in route in Autoplay. A Session boots the engine, the preference
 * store, the scenes and, when asked, a server in the same process, then moves forward frame by
 * frame through HostLoop. After Start sets it as the loop's observer, Observe compares the game's
 * state with what it saw last and writes a line for each difference. Input goes in through
 * Session::Input or the UI harness, and Stop takes the process-wide state down in a fixed order.
 */
#include "app/play.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "analytics/agent.h"
#include "analytics/event.h"
#include "app/game_run.h"
#include "app/host_loop.h"
#include "app/options.h"
#include "app/script.h"
#include "assets/scenes/battle_scenes.h"
#include "assets/scenes/menu_scenes.h"
#include "assets/scenes/online_scenes.h"
#include "battle/game_controller.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/level_info.h"
#include "core/ngui_click.h"
#include "core/num_scroll.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/local_clock.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "host/activity.h"
#include "lobby/main_button.h"
#include "battle/ngui_helpers.h"
#include "net/app.h"
#include "net/in_process.h"
#include "online/entity_types.h"
#include "server/clock.h"
#include "server/server.h"
#include "server/settings.h"
#include "ui/harness.h"
#include "ui/keyboard.h"
#include "ui/label.h"

#ifndef NAVAL_SOURCE_DIR
// Must expand to a string literal, because it is joined to the script path below at compile time.
// With the default the path is relative to the working directory.
#define NAVAL_SOURCE_DIR "."
#endif

namespace naval::app {
namespace {

using Korvel::Constant::MyEnvironment;

// Start passes this device model to the engine settings for the low tier; nothing else in Start
// tells the game which tier to run.
constexpr const char* kLowTierModel = "HUAWEI MediaPad 10 FHD";
constexpr const char* kTutorialScript = NAVAL_SOURCE_DIR "/app/scripts/tutorial.txt";

// Accepts the text only when the whole of it is one number: "60" passes, while "60x", " 60", "+60"
// and an empty string fail. It ignores the locale.
template <class T>
bool Parse(const std::string& text, T& out) {
  // On failure from_chars leaves `out` as it was, so the caller's default survives a bad value.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars accepts "nan" and "inf" for floating types. They must be refused here, since a NaN
  // would slip through range tests such as `o.fps < 10.f || o.fps > 240.f`.
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(out)) return false;
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The rest of the line after the first `n` words, as typed.
std::string Rest(std::string_view line, std::size_t n) {
  // Walks the raw line instead of joining split words, so spacing inside the text survives: for
  // "type  Old  Sailor " and n = 1 the result is "Old  Sailor".
  std::size_t i = 0;
  for (std::size_t w = 0; w < n; ++w) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // When the line has n words or fewer, i has reached line.size(), for which substr gives an empty
  // string rather than throwing.
  std::string rest(line.substr(i));
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

// Formats with a fixed number of decimals, so Fixed(2.5, 2) is "2.50". snprintf cuts a result that
// would not fit the buffer.
std::string Fixed(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Gives "[a,b]" for two entries and "[]" for none. Observe also compares this text to notice that
// a list has changed.
std::string Join(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += (out.empty() ? "" : ",") + s;
  return "[" + out + "]";
}

std::string ArgsText(const std::vector<engine::Value>& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : ", ") + a.ToString();
  return "(" + out + ")";
}

std::string JsonEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    // The cast below matters where char is signed: bytes from 0x80 up would be negative, count as
    // less than 0x20 and be escaped as control characters.
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else out += c;
  }
  return out;
}

// Decides whether Observe runs Menu or Battle for a scene; a name not listed here is treated as a
// battle. "Loading" counts as a menu, so a caller that needs a real menu page must exclude it, as
// PlayBattle does at its end.
bool IsMenuScene(const std::string& s) { return s == "test" || s == "low_main" || s == "Loading"; }

// Gives nullopt when the file cannot be opened and an empty string when it is merely empty, so
// callers can tell the two apart.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// --- Command line ---

std::string PlayUsage() {
  // The exit codes listed at the end are produced in RunPlay and PlayMain; change them together.
  return "usage: naval play [SCRIPT] [options]   play the game from launch (SCRIPT: steps, one a line)\n"
         "       naval shell [options]           the same steps typed one at a time ('help' lists them)\n"
         "options:\n"
         "  --tier high|low      device tier (default high)\n"
         "  --seed N             random seed (default 1)\n"
         "  --fps N              frames per second of the simulated clock (default 60)\n"
         "  --data-dir DIR       folder of the preference store (default under the user's data home)\n"
         "  --fresh              a new player in an in-memory store (nothing is kept)\n"
         "  --online             the development server in this process\n"
         "  --max-seconds N      give up after N seconds of game time (default 3600)\n"
         "  --trace FILE         also write the transcript as JSON lines\n"
         "Without a script, play takes the main road: the tutorial when due, the highest unlocked\n"
         "mission and its result, back to the main page, and quit.\n"
         "Exit codes: 0 done, 4 an expectation failed, 3 gave up, 1 cannot start, 2 bad command line.\n";
}

// Gives either options or an error, never both. An empty error without options stands for a
// request for help, which PlayMain turns into the usage text and exit code 0.
PlayParse ParsePlayOptions(const std::vector<std::string>& args) {
  PlayParse r;
  PlayOptions o;
  // Leaves r.options unset, which is how the caller knows that parsing stopped, whatever the error
  // text is.
  auto fail = [&](std::string why) {
    r.error = std::move(why);
    return r;
  };
  if (args.empty() || (args[0] != "play" && args[0] != "shell")) return fail("expected 'play' or 'shell'");
  o.shell = args[0] == "shell";
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value, whatever it looks like, and moves i past it so that
    // the loop does not read it again as an option. Gives null when the option is the last
    // argument.
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)what;
      return &args[++i];
    };
    if (a == "--tier") {
      const std::string* v = value("tier");
      if (!v || (*v != "high" && *v != "low")) return fail("--tier takes high or low");
      o.low_tier = *v == "low";
    } else if (a == "--seed") {
      const std::string* v = value("seed");
      if (!v || !Parse(*v, o.seed)) return fail("--seed takes a whole number from 0 to 4294967295");
    } else if (a == "--fps") {
      const std::string* v = value("fps");
      // Both ends of the range are allowed. HostLoop is later built with this rate.
      if (!v || !Parse(*v, o.fps) || o.fps < 10.f || o.fps > 240.f) return fail("--fps takes a number from 10 to 240");
    } else if (a == "--data-dir") {
      const std::string* v = value("data-dir");
      if (!v || v->empty()) return fail("--data-dir takes a folder");
      o.data_dir = *v;
    } else if (a == "--fresh") {
      o.fresh = true;
    } else if (a == "--online") {
      o.online = true;
    } else if (a == "--max-seconds") {
      const std::string* v = value("max-seconds");
      if (!v || !Parse(*v, o.max_seconds) || o.max_seconds <= 0.f) return fail("--max-seconds takes a positive number");
    } else if (a == "--trace") {
      const std::string* v = value("trace");
      if (!v || v->empty()) return fail("--trace takes a file");
      o.trace_file = *v;
    } else if (a == "--help" || a == "-h") {
      // The empty error is deliberate: it marks help rather than a bad command line.
      return fail("");
    } else if (!a.empty() && a[0] == '-') {
      return fail("unknown option " + a);
    } else if (!o.shell && o.script_file.empty()) {
      // Reached by a plain word: play takes one as its script, while a second one, or one given to
      // shell, falls through to the error below.
      o.script_file = a;
    } else {
      return fail("unexpected argument " + a);
    }
  }
  // These pairs are checked after the loop so that the order of the options does not matter.
  if (o.fresh && !o.data_dir.empty()) return fail("--fresh and --data-dir exclude each other");
  if (o.online && o.low_tier) return fail("the low tier has no online play (--online with --tier low)");
  r.options = o;
  return r;
}

// --- Steps ---

std::string PlayHelp() {
  // Kept by hand beside ParsePlayStep; a new verb has to be added in both places.
  return "steps (one a line; '#' starts a comment):\n"
         "  wait 2.5                     let 2.5 s of game time pass\n"
         "  frames 10                    let 10 frames pass\n"
         "  click main_battle_button     press and release a widget (name or path)\n"
         "  click #3                     the third widget of the last 'ls'\n"
         "  tap level_item_2/level_button  press and release within one frame\n"
         "  press W | release W          keep a finger on a widget, lift it\n"
         "  drag ship_scroll_all -200 0  move the finger on a widget by DX DY pixels\n"
         "  key down Escape | key up Escape\n"
         "  type Admiral                 type into the open keyboard\n"
         "  done                         the keyboard's done key\n"
         "  finger -120 0                a finger drag where no widget is\n"
         "  pinch 80                     two fingers moving apart (negative: together)\n"
         "  autopilot                    the battle's own AI (the tutorial's shipped script) to its end\n"
         "  host video on|off            whether the host has a rewarded video ready\n"
         "  host purchase ok|fail        how the host's store answers purchases\n"
         "  until state MainPage 30      play on until it holds (scene|state NAME, at most S seconds)\n"
         "  expect scene test            fail (exit 4) unless the scene is loaded\n"
         "  expect state AloneEnd        ... unless the menu is in that state\n"
         "  expect text money1_txt 100   ... unless the widget shows that text\n"
         "  expect shown main_panel      ... unless the widget shows (hidden: does not)\n"
         "  expect pop Fuel is already filled!   ... unless the short message shows that text\n"
         "  ls                           the widgets a touch reaches now, numbered\n"
         "  look                         state, back stack, balances, queues, open panels\n"
         "  help                         this list\n"
         "  quit                         end the session\n";
}

// Turns one line into a step. There are three outcomes: a step, an error, or neither for a blank
// or comment line, so callers must test the error and the step separately.
PlayStepParse ParsePlayStep(std::string_view raw, int line_no) {
  PlayStepParse r;
  std::string line(raw);
  if (auto hash = line.find('#'); hash != std::string::npos) {
    // "click #3" keeps its number; elsewhere '#' starts a comment.
    const auto w = SplitWords(line.substr(0, hash));
    // In "click #3" the text before '#' is the single word "click" and a character other than a
    // space follows, so the line is kept whole. In "click # later" a space follows, so the rest is
    // cut as a comment.
    const bool numbered = w.size() == 1 && w[0] == "click" && hash + 1 < line.size() && line[hash + 1] != ' ';
    if (!numbered) line.resize(hash);
  }
  const auto w = SplitWords(line);
  if (w.empty()) return r;
  PlayStep s;
  s.line = line_no;
  auto fail = [&](const std::string& why) {
    r.error = why;
    return r;
  };
  const std::string& verb = w[0];
  // Tested before the other verbs, since a click on a named widget has to fall through to
  // ParseScript at the end of the chain.
  if (verb == "click" && w.size() == 2 && w[1].size() > 1 && w[1][0] == '#') {
    s.kind = PlayStep::Kind::ClickNumber;
    // Numbers start at 1. Session::Apply relies on this lower bound when it indexes the list with
    // number - 1, and checks the upper bound itself.
    if (!Parse(w[1].substr(1), s.number) || s.number < 1) return fail("click #N takes a number from 'ls'");
  } else if (verb == "type") {
    s.kind = PlayStep::Kind::Type;
    // Taken from the line rather than from the words, to keep the inner spaces of the text. A '#'
    // has already been cut off with what follows it.
    s.name = Rest(line, 1);
    if (s.name.empty()) return fail("type takes a text, e.g. 'type Admiral'");
  } else if (verb == "done") {
    s.kind = PlayStep::Kind::Done;
  } else if (verb == "finger") {
    s.kind = PlayStep::Kind::Finger;
    if (w.size() != 3 || !Parse(w[1], s.dx) || !Parse(w[2], s.dy)) return fail("finger takes DX DY, e.g. 'finger -120 0'");
  } else if (verb == "pinch") {
    s.kind = PlayStep::Kind::Pinch;
    if (w.size() != 2 || !Parse(w[1], s.dx)) return fail("pinch takes a distance, e.g. 'pinch 80'");
  } else if (verb == "autopilot") {
    s.kind = PlayStep::Kind::Autopilot;
    if (w.size() != 1) return fail("autopilot takes nothing");
  } else if (verb == "host") {
    s.kind = PlayStep::Kind::Host;
    if (w.size() != 3 || (w[1] != "video" && w[1] != "purchase")) return fail("host takes 'video on|off' or 'purchase ok|fail'");
    s.subject = w[1];
    const bool video = w[1] == "video";
    if (video ? (w[2] != "on" && w[2] != "off") : (w[2] != "ok" && w[2] != "fail"))
      return fail(video ? "host video takes on or off" : "host purchase takes ok or fail");
    // One flag serves both forms: "on" and "ok" give true, "off" and "fail" give false. The check
    // above has already refused a word from the wrong pair.
    s.on = w[2] == "on" || w[2] == "ok";
  } else if (verb == "until") {
    s.kind = PlayStep::Kind::Until;
    if ((w.size() != 3 && w.size() != 4) || (w[1] != "scene" && w[1] != "state"))
      return fail("until takes scene|state NAME [SECONDS], e.g. 'until state MainPage 30'");
    s.subject = w[1];
    s.name = w[2];
    // State names are checked while parsing, so a misspelt one stops a script before the game
    // boots instead of running out its time. Scene names get no such check.
    if (w[1] == "state" && !StatusByName(s.name)) return fail("no menu state '" + s.name + "'");
    if (w.size() == 4 && (!Parse(w[3], s.seconds) || s.seconds <= 0.f)) return fail("until's seconds must be positive");
  } else if (verb == "expect") {
    s.kind = PlayStep::Kind::Expect;
    if (w.size() < 2) return fail("expect takes scene|state|text|shown|hidden|pop ...");
    s.subject = w[1];
    if (s.subject == "scene" || s.subject == "state" || s.subject == "shown" || s.subject == "hidden") {
      if (w.size() != 3) return fail("expect " + s.subject + " takes one name");
      s.name = w[2];
      if (s.subject == "state" && !StatusByName(s.name)) return fail("no menu state '" + s.name + "'");
    } else if (s.subject == "text") {
      if (w.size() < 3) return fail("expect text takes a widget and the text");
      s.name = w[2];
      // May be empty: "expect text money1_txt" with nothing after it holds when the widget shows
      // no text.
      s.text = Rest(line, 3);
    } else if (s.subject == "pop") {
      s.text = Rest(line, 2);
      if (s.text.empty()) return fail("expect pop takes the text");
    } else {
      return fail("expect takes scene|state|text|shown|hidden|pop, not '" + s.subject + "'");
    }
  } else if (verb == "ls" || verb == "look" || verb == "help" || verb == "quit" || verb == "exit") {
    if (w.size() != 1) return fail(verb + " takes nothing");
    s.kind = verb == "ls" ? PlayStep::Kind::Ls : verb == "look" ? PlayStep::Kind::Look
             : verb == "help" ? PlayStep::Kind::Help : PlayStep::Kind::Quit;
  } else {
    // Verbs not known here go to the input script's own parser, as a script of one line.
    ScriptParse one = ParseScript(line);
    if (!one.script) {
      std::string why = one.error;
      if (why.rfind("line 1: ", 0) == 0) why = why.substr(8);
      return fail(why + " ('help' lists the steps)");
    }
    s.kind = PlayStep::Kind::Input;
    s.input = one.script->steps.at(0);
    // The inner step was numbered within its one-line script; this gives it its place in the whole
    // one.
    s.input.line = line_no;
  }
  r.step = std::move(s);
  return r;
}

// Parses the whole text before anything runs. The first bad line empties the list, so a caller
// never gets half a script.
PlayScriptParse ParsePlayScript(std::string_view text) {
  PlayScriptParse r;
  std::istringstream in{std::string(text)};
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines are counted too, so the number in an error matches what an editor
    // shows.
    ++n;
    PlayStepParse p = ParsePlayStep(raw, n);
    if (!p.error.empty()) {
      r.error = "line " + std::to_string(n) + ": " + p.error;
      r.steps.clear();
      return r;
    }
    if (p.step) r.steps.push_back(std::move(*p.step));
  }
  return r;
}

// --- The session ---

namespace {

// The client's end of an in-process connection that tells the transcript the game's remote calls
// and the server's calls of the game's entities (the frequent place and clock messages left out).
class TellingLink final : public net::ClientLink {
 public:
  // Both the link and the callback are kept for the life of this object. The callbacks made in
  // Session capture the session, so it must outlive the link.
  TellingLink(std::shared_ptr<net::InProcessClientLink> link, std::function<void(const std::string&)> line)
      : link_(std::move(link)), line_(std::move(line)) {}
  bool isOpen() const override { return link_->isOpen(); }
  // The line is written before the message is handed on, so a call stands in the transcript even
  // when the link refuses it. A login is told without its contents.
  bool sendMessage(const net::msg::ClientMessage& m) override {
    if (const auto* call = std::get_if<net::msg::EntityCall>(&m))
      if (call->method != "updatePlayer")
        line_("server call: " + call->method + ArgsText(call->args));
    if (std::holds_alternative<net::msg::Login>(m)) line_("server call: login");
    return link_->sendMessage(m);
  }
  // Passes on the messages unchanged and in order; the transcript is the only addition.
  std::vector<net::msg::ServerMessage> receive(std::size_t max) override {
    std::vector<net::msg::ServerMessage> got = link_->receive(max);
    for (const auto& m : got) {
      if (const auto* call = std::get_if<net::msg::Call>(&m)) {
        std::string args = ArgsText(call->args);
        // Long arguments are cut to 117 characters plus three dots, 120 in all. The message itself
        // keeps its full arguments.
        if (args.size() > 120) args = args.substr(0, 117) + "...";
        line_("server event: " + call->method + args);
      } else if (std::holds_alternative<net::msg::LoginOk>(m)) {
        line_("server event: login accepted");
      } else if (const auto* f = std::get_if<net::msg::LoginFailed>(&m)) {
        line_("server event: login failed, code " + std::to_string(f->code));
      }
    }
    return got;
  }
  bool isClosed() const override { return link_->isClosed(); }
  std::string closeReason() const override { return link_->closeReason(); }
  void close(std::string_view reason) override { link_->close(reason); }
  std::string peer() const override { return link_->peer(); }
  void pump(Clock::time_point deadline) override { link_->pump(deadline); }
  void interrupt() override { link_->interrupt(); }
  void setWake(std::function<void()> wake) override { link_->setWake(std::move(wake)); }

 private:
  std::shared_ptr<net::InProcessClientLink> link_;
  std::function<void(const std::string&)> line_;
};

// The development server in this process, on the run's own simulated clock.
class LocalServer {
 public:
  // The server is given clock_, so clock_ is declared before server_: members are built in that
  // order and destroyed in reverse.
  LocalServer() : server_(std::make_unique<server::Server>(PlaySettings(), ":memory:", clock_)) {}
  ~LocalServer() { server_->shutdown(); }

  // Every timed event within seconds (matching, the battle's end, a season of two minutes with
  // its rank reward), and the password checks in the server's own step, so a run repeats.
  static server::Settings PlaySettings() { return server::FastSettings(); }

  // Joins the network client to the server by an in-process connection.
  void Attach(std::function<void(const std::string&)> line) {
    // The connector captures this object, so the network client must be gone before the server is.
    // Session::Stop keeps that order. Each connection gets a new pair, one end accepted by the
    // server and the other wrapped for the transcript.
    net::App::setConnector([this, line]() -> std::shared_ptr<net::ClientLink> {
      net::InProcessPair pair = net::MakeInProcessPair();
      server_->accept(pair.server);
      return std::make_shared<TellingLink>(pair.client, line);
    });
  }
  // Moves the server's clock by the given game time; without this call the server's time stands
  // still. Observe makes it with each frame's unscaled delta.
  void Advance(double seconds) { server_->advance(clock_, seconds, 0.05); }
  server::Server& server() { return *server_; }

 private:
  server::SimClock clock_;
  std::unique_ptr<server::Server> server_;
};

// Analytics events as transcript lines.
class AnalyticsLines : public analytics::Sink {
 public:
  explicit AnalyticsLines(std::function<void(const std::string&)> line) : line_(std::move(line)) {}
  void Write(const analytics::Event& e) override { line_("analytics: " + analytics::ToString(e)); }

 private:
  std::function<void(const std::string&)> line_;
};

// Pairs a transcript name with a pointer to the MainButton field, so that Menu can watch the
// panels in one loop instead of repeating the test for each.
struct Panel {
  const char* name;
  engine::Ref<engine::GameObject> MainButton::*field;
};

// A panel missing from this table gets no "shown" or "hidden" lines and does not appear in "look".
const Panel kPanels[] = {
    {"video_reward_panel", &MainButton::video_reward_panel}, {"pvp_unlock_panel", &MainButton::pvp_unlock_panel},
    {"quit_panel", &MainButton::quit_panel},                 {"loading_panel", &MainButton::loading_panel},
    {"main_panel", &MainButton::main_panel},                 {"daily_panel", &MainButton::daily_panel},
    {"shop_1_panel", &MainButton::shop_1_panel},             {"shop_2_panel", &MainButton::shop_2_panel},
    {"settings_panel", &MainButton::settings_panel},         {"upgrade_panel", &MainButton::upgrade_panel},
    {"statement_panel", &MainButton::statement_panel},       {"limited_panel", &MainButton::limited_panel},
    {"slot_panel", &MainButton::slot_panel},                 {"recharge_1_panel", &MainButton::recharge_1_panel},
    {"recharge_2_panel", &MainButton::recharge_2_panel},     {"info_panel", &MainButton::info_panel},
    {"rank_panel", &MainButton::rank_panel},                 {"others_info_panel", &MainButton::others_info_panel},
    {"rank_dialog_1", &MainButton::rank_dialog_1},           {"rank_dialog_2", &MainButton::rank_dialog_2},
    {"register_panel", &MainButton::register_panel},         {"level_panel", &MainButton::level_panel},
    {"rank_bonus_panel", &MainButton::rank_bonus_panel},     {"alone_panel", &MainButton::alone_panel},
    {"level_choose_panel", &MainButton::level_choose_panel}, {"ship_info_panel", &MainButton::ship_info_panel},
};

// Owns one run of the game. Much of what it touches is process-wide (engine, preferences, clock,
// network client), so two sessions must not be alive at once. Copying is off because the callbacks
// hold its address.
class Session {
 public:
  // transcript_ writes into tee_, which is therefore declared, and so built, before it.
  Session(const PlayOptions& o, std::ostream& out) : o_(o), out_(out), transcript_(tee_) {}
  ~Session() { Stop(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the store and boots the game in "Loading"; false with the reason when it cannot.
  bool Start(std::string& error);
  // Applies one step; false when an expectation failed (exit 4).
  bool Apply(const PlayStep& step);
  // Plays the main road from the stored state; false when it could not finish.
  bool Autoplay();
  void Summary();
  bool exited() const { return exited_; }
  bool quit() const { return quit_; }
  // Measured in unscaled time, so a paused battle still uses up the limit.
  bool gaveUp() const { return engine::Time::unscaledTime() >= o_.max_seconds; }
  Transcript& transcript() { return transcript_; }

 private:
  // Lines go to the output and, as JSON, to the trace file.
  class Tee : public std::stringbuf {
   public:
    std::ostream* out = nullptr;
    std::ofstream* trace = nullptr;
    // Splits the buffered text into lines and passes each to Write. Line flushes after each text,
    // which is what brings it here.
    int sync() override {
      std::string s = str();
      str({});
      std::size_t start = 0;
      for (std::size_t nl = s.find('\n'); nl != std::string::npos; nl = s.find('\n', start)) {
        Write(s.substr(start, nl - start));
        start = nl + 1;
      }
      if (start < s.size()) str(s.substr(start));
      return 0;
    }
    void Write(const std::string& line) {
      *out << line << '\n';
      if (trace && *trace) {
        // "[f   740 t  12.33] text"
        int frame = 0;
        // These zeros stay when a line has no frame prefix; the whole line is then the text.
        double t = 0;
        std::string text = line;
        // Takes the prefix apart: "[f   740 t  12.33] battle over" becomes frame 740, t 12.33 and
        // the line "battle over". A change to the transcript's prefix must be matched here, or the
        // JSON falls back to zeros.
        if (std::sscanf(line.c_str(), "[f %d t %lf]", &frame, &t) == 2) {
          if (auto close = line.find("] "); close != std::string::npos) text = line.substr(close + 2);
        }
        *trace << "{\"frame\":" << frame << ",\"t\":" << Fixed(t, 2) << ",\"line\":\"" << JsonEscape(text) << "\"}\n";
      }
    }
  };
  class TeeStream : public std::ostream {
   public:
    TeeStream() : std::ostream(&buf) {}
    Tee buf;
  };

  // Flushing at once keeps transcript lines in order with the text that Ls, Look and Apply write
  // straight to out_. That direct text does not reach the trace file.
  void Line(const std::string& text) {
    transcript_.Line(text);
    tee_.flush();
  }
  void Stop();
  void Frame() { loop_->Frame(); }
  void Observe();
  void Menu();
  void Battle();
  // Frames until `done` holds, at most `seconds` of game time; false when it did not.
  bool RunUntil(const std::function<bool()>& done, float seconds);
  bool Holds(const PlayStep& s);
  bool Input(const ScriptStep& step);
  bool Click(const std::string& widget);
  bool PlayBattle();
  void Ls();
  void Look();
  std::string StateText() const;

  const PlayOptions o_;
  std::ostream& out_;
  TeeStream tee_;
  std::ofstream trace_;
  Transcript transcript_;
  // PlayerPrefs gets a plain pointer to this store, so Stop detaches it before the members are
  // destroyed.
  std::unique_ptr<engine::PrefStore> store_;
  std::unique_ptr<LocalServer> server_;
  std::unique_ptr<HostLoop> loop_;
  std::shared_ptr<host::Activity> host_;
  // Set once the engine is running. Until then Stop does nothing, so a Start that fails early
  // leaves the global state alone.
  bool started_ = false;
  bool exited_ = false;
  bool quit_ = false;
  bool attached_ = false;
  int log_sink_ = 0;
  int audio_sub_ = 0;
  // Guards pending_log_ alone.
  std::mutex log_mutex_;
  std::vector<std::string> pending_log_;
  // The widgets of the last "ls"; entry 0 is #1. They are not renewed when the page changes, so a
  // later "click #N" still means the widget listed then.
  std::vector<engine::Ref<engine::GameObject>> listed_;

  // What the observer saw last.
  std::string scene_;
  // Scenes and states pile up over the whole run for Summary, unlike the panel and popup records,
  // which start afresh with each scene.
  std::set<std::string> scenes_;
  std::set<int> states_;
  std::map<std::string, bool> panels_;
  std::string pop_;
  bool spinner_ = false;
  std::string balances_;
  std::string wait_list_, chongzhi_list_;
  // How many of the host's records have been told so far; Observe carries on from here, so the two
  // lists must only grow.
  std::size_t host_calls_ = 0, host_deliveries_ = 0;
  int missions_won_ = 0;
  bool battle_told_ = false;
  bool menu_started_ = false;
  std::int64_t menu_id_ = 0;
  // The title bar's two rolling balances, as the player sees them.
  struct Counter {
    const char* name;
    const char* label;
    engine::Ref<NumScroll> scroll;
    int target = 0;
    bool rolling = false;
  };
  Counter counters_[2] = {{"silver", "title_bar/money1_txt", {}, 0, false}, {"gold", "title_bar/money2_txt", {}, 0, false}};
  void TitleBar(bool new_menu);
};

// Undoes Start. The order matters: the sinks that call back into this session go first, then the
// loop, then the network client before the server its connector points to, and last the store and
// the clock. Clearing started_ first makes a second call harmless.
void Session::Stop() {
  if (!started_) return;
  started_ = false;
  if (log_sink_) engine::Log::RemoveSink(log_sink_);
  if (audio_sub_) engine::AudioLog::Current().Unsubscribe(audio_sub_);
  loop_.reset();
  engine::Engine::Reset();
  net::App::Destroy();
  server_.reset();
  engine::StaticReset::ResetAll();
  engine::PlayerPrefs::SetStore(nullptr);
  engine::LocalClock::Set(nullptr);
}

// Failures that can be reported, the trace file and the store, come before the engine is touched.
// The steps after that build on each other: store, engine, host, scenes, loop, first scene.
bool Session::Start(std::string& error) {
  tee_.buf.out = &out_;
  if (!o_.trace_file.empty()) {
    trace_.open(o_.trace_file);
    if (!trace_) {
      error = "cannot write the trace file " + o_.trace_file;
      return false;
    }
    tee_.buf.trace = &trace_;
  }
  const std::string dir = o_.data_dir.empty() ? DefaultDataDir() : o_.data_dir;
  if (o_.fresh) {
    store_ = engine::PrefStore::OpenMemory();
  } else {
    store_ = OpenStore(dir, error);
    if (!store_) {
      return false;
    }
  }
  // Clears static state left by an earlier run in this process, before this run's clock and store
  // are put in place.
  engine::StaticReset::ResetAll();
  // A fresh run is the same run every time: its calendar is fixed too.
  if (o_.fresh) engine::LocalClock::SetFixed(639'159'120'000'000'000);
  engine::PlayerPrefs::SetStore(store_.get());
  engine::EngineSettings settings;
  settings.data_path = o_.fresh ? std::string(".") : dir;
  settings.random_seed = o_.seed;
  if (o_.low_tier) settings.device_model = kLowTierModel;
  engine::Engine::Reset(settings);
  engine::Random::Seed(o_.seed);
  // From here on Stop has something to undo.
  started_ = true;

  host_ = std::make_shared<host::Activity>();
  host::Activity::SetCurrent(host_);
  analytics::Agent::Current().AddSink(std::make_shared<AnalyticsLines>([this](const std::string& l) { Line(l); }));
  if (o_.online) server_ = std::make_unique<LocalServer>();
  net::AppSettings client;
  // The client gets no thread of its own, so its work stays in step with the simulated frames and
  // a run can be repeated.
  client.own_thread = false;
  // The client's timing follows the game's simulated clock.
  client.clock = [] { return static_cast<double>(engine::Time::unscaledTime()); };
  assets::SetClientSettings(client);
  assets::RegisterMenuScenes();
  assets::RegisterBattleScenes();
  assets::RegisterOnlineScenes();
  online::RegisterEntityTypes();

  // Only the "menu" channel is told. The entries are queued under the lock instead of written
  // here, and Observe writes them out, so the transcript is not touched from inside the logger.
  log_sink_ = engine::Log::AddSink([this](const engine::LogEntry& e) {
    if (e.channel != "menu") return;
    std::lock_guard lock(log_mutex_);
    pending_log_.push_back("refused: " + e.message);
  });
  // Sounds are told in menu scenes only; those of a battle are left out.
  audio_sub_ = engine::AudioLog::Current().Subscribe([this](const engine::AudioLogEntry& a) {
    if (IsMenuScene(engine::SceneManager::GetActiveSceneName())) Line("sound: " + a.clip);
  });

  loop_ = std::make_unique<HostLoop>(o_.fps, transcript_);
  // Set before the first frame, so that the loading scene is observed from the start.
  loop_->observer = [this] { Observe(); };
  Line(std::string("naval play: seed ") + std::to_string(o_.seed) + ", " + Fixed(o_.fps, 0) + " fps, " +
       (o_.low_tier ? "low" : "high") + " tier, " + (o_.fresh ? "fresh store" : "store in " + dir) +
       (o_.online ? ", development server in process" : ", offline"));
  engine::SceneManager::LoadScene("Loading");
  Frame();
  return true;
}

// Writes down what changed since the last call. A fixed order of checks (server, log, scene, host,
// balances, lists, then menu or battle) keeps the lines of one frame in the same order from run to
// run.
void Session::Observe() {
  if (server_) {
    // The client appears some time after boot, so attaching waits until it is present and is done
    // once.
    if (!attached_ && net::App::present()) {
      server_->Attach([this](const std::string& l) { Line(l); });
      attached_ = true;
    }
    server_->Advance(static_cast<double>(engine::Time::unscaledDeltaTime()));
  }
  {
    std::vector<std::string> lines;
    {
      std::lock_guard lock(log_mutex_);
      // Swapping takes the queue in one move, so the lock is released before Line runs.
      lines.swap(pending_log_);
    }
    for (const auto& l : lines) Line(l);
  }
  const std::string scene = engine::SceneManager::GetActiveSceneName();
  // Compares names, so loading the scene that is already active is not told as a change.
  if (scene != scene_) {
    scene_ = scene;
    scenes_.insert(scene);
    engine::Value table = Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading");
    Line("scene \"" + scene + "\" loaded" + (table.IsNone() ? std::string() : ", \"Loading\" table " + table.ToString()));
    // The records below belong to the old scene. Without clearing them, the new scene's panels
    // would be compared with those of the last one and told as changes.
    panels_.clear();
    pop_.clear();
    spinner_ = false;
    battle_told_ = false;
    menu_started_ = false;
  }
  host::Activity& h = host::Activity::Current();
  for (; host_calls_ < h.calls().size(); ++host_calls_) {
    const host::CallRecord& c = h.calls()[host_calls_];
    // These two queries are left out of the transcript but still counted, since `continue` runs
    // the loop's increment.
    if (c.method == "isFullScreenSmallIsShowing" || c.method == "CanShowVideo") continue;
    Line("host: " + c.method + ArgsText(c.args) + (c.failed() ? " failed: " + *c.failure : ""));
    // The game ends by asking its host to exit. This flag is what stops RunUntil, the shell and a
    // script.
    if (c.method == "Exit" || c.method == "quit") exited_ = true;
  }
  for (; host_deliveries_ < h.deliveries().size(); ++host_deliveries_) {
    const host::Delivery& d = h.deliveries()[host_deliveries_];
    Line("host message: " + d.message.object + "." + d.message.method + "(" + d.message.text + ")" +
         (d.delivered ? "" : " dropped"));
  }
  MyEnvironment& env = MyEnvironment::GetInstance();
  const std::string balances = "silver " + std::to_string(env.Cash_1()) + ", gold " + std::to_string(env.Cash_2()) +
                               ", energy " + std::to_string(env.Energy());
  // balances_ starts empty, so the first pass writes the opening balances.
  if (balances != balances_) {
    balances_ = balances;
    Line("balances: " + balances);
  }
  // wait_list_ starts as "" while an empty list reads "[]", so the first pass always writes a
  // line, even for an empty list.
  if (Join(env.wait_list) != wait_list_) {
    wait_list_ = Join(env.wait_list);
    Line("wait_list " + wait_list_);
  }
  if (Join(env.chongzhi_list) != chongzhi_list_) {
    chongzhi_list_ = Join(env.chongzhi_list);
    Line("chongzhi_list " + chongzhi_list_);
  }
  if (IsMenuScene(scene)) Menu();
  else Battle();
}

// Gives the current state and then the back stack, as in "name [first,second]".
std::string Session::StateText() const {
  MainButton* m = MainButton::instance.get();
  if (!m) return "no menu";
  std::string stack;
  for (MainUIStatus s : m->stack) stack += (stack.empty() ? "" : ",") + std::string(StatusName(s));
  return std::string(StatusName(m->now)) + " [" + stack + "]";
}

// Follows the menu by comparison, except for state changes, which come from a handler: two changes
// within one frame would otherwise show as one.
void Session::Menu() {
  MainButton* m = MainButton::instance.get();
  if (!m) return;
  // Every state change, Playing included (its scene change follows within the frame).
  const bool new_menu = m->GetInstanceID() != menu_id_;
  // A new instance ID means that the menu was built again. The handler has to be added to each
  // instance once; without the ID test it would be added every frame and lines would repeat.
  if (new_menu) {
    menu_id_ = m->GetInstanceID();
    if (!m->low) {
      states_.insert(static_cast<int>(m->now));
      Line("state " + StateText());
      m->onChange.Add([this](MainUIStatus, MainUIStatus to) {
        states_.insert(static_cast<int>(to));
        Line("state " + StateText());
      });
    }
  }
  // Everything is built shown; what the start sequence closes is its baseline, not news.
  const bool baseline = !m->low && !menu_started_;
  // Runs after `baseline` is taken, so the frame in which start_time reaches 1 still counts as
  // baseline and what it hides is recorded silently. The low menu has no such phase.
  if (m->low || m->start_time >= 1.f) menu_started_ = true;
  for (const Panel& p : kPanels) {
    const engine::Ref<engine::GameObject>& g = m->*p.field;
    if (!g) continue;
    const bool shown = g->activeInHierarchy();
    auto it = panels_.find(p.name);
    // A panel seen for the first time is only recorded; lines start with its next change.
    if (it == panels_.end() || baseline) {
      panels_[p.name] = shown;
    } else if (it->second != shown) {
      it->second = shown;
      Line(std::string("panel ") + p.name + (shown ? " shown" : " hidden"));
    }
  }
  if (m->pop_text) {
    const std::string text = ui::harness::StrippedText("pop_text").value_or("");
    if (text != pop_ && !text.empty()) Line("pop: " + text);
    // An empty text is remembered too, so the same message is told again if it comes back after
    // being cleared.
    pop_ = text;
  }
  const bool spinner = m->juhua && m->juhua->activeInHierarchy();
  if (spinner != spinner_) {
    spinner_ = spinner;
    Line(std::string("spinner ") + (spinner ? "on" : "off"));
  }
  if (!m->low) TitleBar(new_menu);
}

// A balance shown at once is no news; a roll is told where it starts and where it comes to rest.
void Session::TitleBar(bool new_menu) {
  for (Counter& c : counters_) {
    // A rebuilt menu has new counters. Their present targets are taken over silently, so opening
    // the menu does not look like a change of balance.
    if (new_menu) {
      auto go = ui::harness::Find(c.label);
      c.scroll = go ? go->GetComponent<NumScroll>() : engine::Ref<NumScroll>();
      c.target = c.scroll ? c.scroll->target_num : 0;
      c.rolling = false;
    }
    if (!c.scroll) continue;
    const NumScroll& n = *c.scroll;
    // A new target with time left is a roll. With silver at 100 and a target of 150 the line reads
    // "silver rolls from 100 to 150", and "silver 150" follows once time has run out. A target
    // that changes in mid-roll starts a new line from the number shown then.
    if (n.target_num != c.target) {
      c.target = n.target_num;
      c.rolling = n.time > 0.f;
      if (c.rolling)
        Line(std::string("title bar: ") + c.name + " rolls from " + std::to_string(n.now_num) + " to " +
             std::to_string(n.target_num));
    } else if (c.rolling && n.time <= 0.f) {
      c.rolling = false;
      Line(std::string("title bar: ") + c.name + " " + std::to_string(n.now_num));
    }
  }
}

// Tells the result once per battle; battle_told_ is cleared when the scene changes, and the
// controller may stay finished for many frames.
void Session::Battle() {
  GameController* g = GameController::instance.get();
  if (!g || battle_told_ || !g->Finished()) return;
  battle_told_ = true;
  const bool won = g->task.og_win;
  if (won) ++missions_won_;
  Line(std::string("battle over: ") + (won ? "win" : "loss"));
}

// The condition is tested before the first frame, so one that already holds costs no time. The
// limit is looked at between frames. Passing a condition that never holds makes this a plain wait,
// which Autoplay uses often.
bool Session::RunUntil(const std::function<bool()>& done, float seconds) {
  const double end = engine::Time::unscaledTime() + seconds;
  while (!done()) {
    // Unscaled time lets the limit run out even while the game is paused. After an exit no more
    // frames are run.
    if (engine::Time::unscaledTime() >= end || gaveUp() || exited_) return done();
    Frame();
  }
  return true;
}

// Plays one input step through the loop, which gives up when the session's time is over. False
// means that the step was not carried out; a click the game dropped for coming too soon still
// returns true and gets a line.
bool Session::Input(const ScriptStep& step) {
  const bool click = step.kind == ScriptStep::Kind::Click || step.kind == ScriptStep::Kind::Tap;
  // The game drops a click within half a second of the last one it took; say so.
  const float since = engine::Time::realtimeSinceStartup() - NGUIClick::lastTime;
  // The gap above is read before this call, because a click that is taken moves lastTime and the
  // old value would be lost.
  const bool ok = loop_->Apply(step, [this] { return gaveUp(); });
  if (ok && click && NGUIClick::lastTime > 0.f && since <= NGUIClick::kDebounce)
    Line("dropped: " + Describe(step) + " came " + Fixed(since, 2) + " s after the last click (0.5 s apart at least)");
  return ok;
}

// Waits out the gap the game wants between clicks before pressing: if the last one was 0.2 s ago,
// about 0.4 s more pass. The wait ends after 1 s at the latest and the click is then tried anyway.
bool Session::Click(const std::string& widget) {
  // A person's clicks are more than half a second apart.
  RunUntil([] { return engine::Time::realtimeSinceStartup() - NGUIClick::lastTime > 0.6f; }, 1.f);
  ScriptStep s;
  s.kind = ScriptStep::Kind::Click;
  s.widget = widget;
  Line("click " + widget);
  return Input(s);
}

// Plays the running battle to its end and waits for the menu. The tutorial follows a fixed script;
// other battles are given to the ship's own AI. False when no battle runs, when the script cannot
// be used or when no menu comes back in time.
bool Session::PlayBattle() {
  const std::string scene = engine::SceneManager::GetActiveSceneName();
  if (IsMenuScene(scene)) {
    Line("autopilot: no battle is running");
    return false;
  }
  if (scene == "freshman") {
    const std::optional<std::string> text = ReadFile(kTutorialScript);
    ScriptParse parsed = text ? ParseScript(*text) : ScriptParse{};
    if (!parsed.script) {
      Line(std::string("autopilot: the tutorial's script is missing: ") + kTutorialScript);
      return false;
    }
    Line("autopilot: the tutorial's shipped script");
    for (const ScriptStep& step : parsed.script->steps) {
      // Steps left over once the tutorial's scene is gone would land on another page, so the loop
      // stops there.
      if (engine::SceneManager::GetActiveSceneName() != "freshman" || gaveUp()) break;
      Input(step);
    }
  } else {
    Line("autopilot: takes the helm");
    RunUntil(
        [this, scene] {
          // This condition also acts: it is called before each frame, closes the mission briefing
          // and switches on the AI. It ends the wait when the scene's name changes.
          if (engine::SceneManager::GetActiveSceneName() != scene) return true;
          GameController* g = GameController::instance.get();
          if (!g) return false;
          // The briefing holds the battle at time scale 0, so nothing would move until it is
          // dismissed. The harness is called directly because Session::Click runs frames of its
          // own, which must not happen inside RunUntil's condition.
          if (PlayingButton* ui = g->ui.get())
            if (ui->start && ui->mission_info && ui->mission_info->activeInHierarchy() && engine::Time::timeScale() == 0.f)
              ui::harness::Click("back");
          // Tested every frame, since the ship may not exist yet on the first ones and the AI may
          // be off again later. A ship without hit points is left alone.
          if (ShipController* s = g->ship.get(); s && !s->ai && s->hp > 0.f) s->ai = true;
          return false;
        },
        o_.max_seconds);
  }
  // "Loading" counts as a menu scene but is only on the way, so it is excluded here.
  return RunUntil([] { return IsMenuScene(engine::SceneManager::GetActiveSceneName()) &&
                              engine::SceneManager::GetActiveSceneName() != "Loading"; },
                  30.f);
}

// Covers the two subjects that "until" can wait for; "expect" handles its others in Apply.
bool Session::Holds(const PlayStep& s) {
  if (s.subject == "scene") return engine::SceneManager::GetActiveSceneName() == s.name;
  if (s.subject == "state") {
    MainButton* m = MainButton::instance.get();
    return m && StatusName(m->now) == s.name;
  }
  return false;
}

// Numbers the widgets in the order the harness gives them and keeps them for "click #N". The list
// goes to the output only, not into the transcript.
void Session::Ls() {
  listed_.clear();
  int n = 0;
  std::string out;
  for (const ui::harness::Entry& e : ui::harness::List()) {
    listed_.push_back(e.object);
    out += "  #" + std::to_string(++n) + " " + e.name + "\n";
  }
  out_ << (n ? out : std::string("  nothing takes a touch now\n"));
}

// Shows the balances and panels as Observe last recorded them; the other values are read from the
// game now.
void Session::Look() {
  MyEnvironment& env = MyEnvironment::GetInstance();
  out_ << "  scene " << engine::SceneManager::GetActiveSceneName() << ", frame " << engine::Time::frameCount() << ", "
       << Fixed(engine::Time::time(), 2) << " s\n";
  out_ << "  state " << StateText() << "\n";
  out_ << "  balances " << balances_ << "\n";
  out_ << "  wait_list " << Join(env.wait_list) << ", chongzhi_list " << Join(env.chongzhi_list) << "\n";
  std::string open;
  for (const auto& [name, shown] : panels_)
    if (shown) open += " " + name;
  out_ << "  panels" << (open.empty() ? " none" : open) << "\n";
  out_ << "  online " << (net::App::connected() ? "connected" : "not connected") << "\n";
}

// Only "expect" can return false. A refused click, an "until" that ran out or a failed autopilot
// writes a line and carries on, so a script that must fail on these needs an "expect" after them.
bool Session::Apply(const PlayStep& s) {
  using K = PlayStep::Kind;
  switch (s.kind) {
    case K::Input:
      Input(s.input);
      return true;
    case K::ClickNumber:
      // Also covers a "click #N" before any "ls", when the list is empty.
      if (s.number > static_cast<int>(listed_.size())) {
        out_ << "  no widget #" << s.number << " ('ls' lists them)\n";
        return true;
      }
      // A listed widget may have been destroyed since; the reference then tests false and "?"
      // stands for its name.
      Line("click #" + std::to_string(s.number) + " " + (listed_[s.number - 1] ? listed_[s.number - 1]->name() : "?"));
      if (!ui::harness::Click(listed_[s.number - 1])) Line("refused: " + ui::harness::LastError());
      return true;
    case K::Type:
      // The field's own text is selected and typed over, as a person would.
      if (auto kb = ui::Keyboard::Current()) kb->text({});
      Line("type " + s.name);
      if (!ui::harness::Type(s.name)) Line("type refused: no keyboard is open");
      return true;
    case K::Done:
      if (!ui::harness::KeyboardDone()) Line("done refused: no keyboard is open");
      return true;
    case K::Finger:
      ui::harness::Finger({s.dx, s.dy});
      return true;
    case K::Pinch:
      ui::harness::Pinch(s.dx);
      return true;
    case K::Autopilot:
      PlayBattle();
      return true;
    case K::Host:
      // Changes both the setting the game can ask for and the message it waits for, so the two
      // agree.
      if (s.subject == "video") {
        host_->settings().video_ready = s.on;
        host_->Post(s.on ? "onVideoFetchCompleted" : "onVideoFetchFailed");
        Line(std::string("host video ") + (s.on ? "ready" : "not ready"));
      } else if (s.on) {
        // Removes the scripted refusal set by "host purchase fail", which otherwise stays in force
        // for later purchases.
        host_->ClearScript("purchase");
        Line("host purchases go through");
      } else {
        host_->Script("purchase", host::Answer::Failure("the store refused the purchase"));
        Line("host purchases fail");
      }
      return true;
    case K::Until:
      // Running out of time is told but is no failure; follow it with "expect" to have the exit
      // code show it.
      if (!RunUntil([&] { return Holds(s); }, s.seconds))
        Line("until " + s.subject + " " + s.name + ": not reached in " + Fixed(s.seconds, 1) + " s");
      return true;
    case K::Expect: {
      bool ok = false;
      std::string seen;
      if (s.subject == "scene" || s.subject == "state") {
        ok = Holds(s);
        seen = s.subject == "scene" ? engine::SceneManager::GetActiveSceneName() : StateText();
      } else if (s.subject == "text") {
        seen = ui::harness::StrippedText(s.name).value_or("(no such widget)");
        ok = seen == s.text;
      } else if (s.subject == "shown" || s.subject == "hidden") {
        ok = ui::harness::IsVisible(s.name) == (s.subject == "shown");
        // "found" names the opposite of what was asked when the check fails, as there are just two
        // cases.
        seen = ok ? s.subject : (s.subject == "shown" ? "hidden" : "shown");
      } else if (s.subject == "pop") {
        // This is the text from the last observed frame, and it is cleared on a change of scene.
        seen = pop_;
        ok = pop_ == s.text;
      }
      const std::string what = "expect " + s.subject + (s.name.empty() ? "" : " " + s.name) +
                               (s.text.empty() ? "" : " \"" + s.text + "\"");
      Line(what + (ok ? ": ok" : ": FAILED, found \"" + seen + "\""));
      return ok;
    }
    case K::Ls:
      Ls();
      return true;
    case K::Look:
      Look();
      return true;
    case K::Help:
      out_ << PlayHelp();
      return true;
    case K::Quit:
      quit_ = true;
      return true;
  }
  return true;
}

// Plays one fixed route by clicks, with each step waiting for the page it needs and giving up with
// a reason when it does not come. It ends through the quit popup, so success means that the game
// itself asked its host to exit.
bool Session::Autoplay() {
  auto state = [](MainUIStatus st) {
    return [st] {
      MainButton* m = MainButton::instance.get();
      // Reaching the state is not enough: the menu must also be past its start sequence and out of
      // its waiting time.
      return m && m->now == st && m->start_time >= 1.f && m->wait_time <= 0.f;
    };
  };
  auto fail = [this](const std::string& why) {
    Line("autoplay gave up: " + why);
    return false;
  };
  MyEnvironment& env = MyEnvironment::GetInstance();
  if (o_.low_tier) {
    if (!RunUntil([] { return engine::SceneManager::GetActiveSceneName() == "low_main" && MainButton::instance; }, 10.f))
      return fail("the low menu did not open");
    // Its condition never holds, so this just lets 0.2 s of game time pass.
    RunUntil([] { return false; }, 0.2f);
    if (!Click("low_battle_button")) return fail("the battle button did not take the click");
    // The result is not looked at: if the scene did not open, PlayBattle finds no battle and
    // reports it.
    RunUntil([] { return engine::SceneManager::GetActiveSceneName() == "low_play"; }, 5.f);
    if (!PlayBattle()) return fail("the battle did not end");
    if (!RunUntil([] { return engine::SceneManager::GetActiveSceneName() == "low_main" && MainButton::instance; }, 10.f))
      return fail("the low menu did not come back");
  } else {
    if (!RunUntil(state(MainUIStatus::MainPage), 10.f)) return fail("the main page did not open");
    // A new player is sent to the tutorial by the same battle button, so it is played first and
    // the main page awaited again.
    if (env.Freshman()) {
      if (!Click("main_battle_button")) return fail("the battle button did not take the click");
      RunUntil([] { return engine::SceneManager::GetActiveSceneName() == "freshman"; }, 5.f);
      if (!PlayBattle()) return fail("the tutorial did not end");
      if (!RunUntil(state(MainUIStatus::MainPage), 10.f)) return fail("the main page did not come back");
    }
    int mission = 1;
    // Keeps the last number whose `have` is 1, so the highest unlocked mission wins even if there
    // are gaps. Mission 1 is used when none is marked.
    for (int n = 1; n <= 40; ++n)
      if (const Korvel::Info::LevelInfo* l = env.getLevel(n); l && l->have == 1) mission = n;
    if (!Click("main_battle_button")) return fail("the battle button did not take the click");
    if (!RunUntil(state(MainUIStatus::level), 2.f)) return fail("the mission page did not open");
    // Missions stand four to a page and pages count from 0. Mission 7 is on page (7 - 1) / 4 = 1,
    // as item (7 - 1) % 4 + 1 = 3, so the arrows turn to page 1 and level_item_3 is clicked.
    while (env.scene < (mission - 1) / 4) {
      if (!Click("right_arrow")) return fail("the chapter arrow did not take the click");
    }
    while (env.scene > (mission - 1) / 4) {
      if (!Click("left_arrow")) return fail("the chapter arrow did not take the click");
    }
    RunUntil([] { return false; }, 0.2f);
    // The item is clicked only if the mission is not already the chosen one.
    if (env.Level() != mission && !Click("level_item_" + std::to_string((mission - 1) % 4 + 1) + "/level_button"))
      return fail("mission " + std::to_string(mission) + " did not take the click");
    RunUntil([] { return false; }, 0.2f);
    if (!Click("mission_start_button")) return fail("the start button did not take the click");
    RunUntil([] { return !IsMenuScene(engine::SceneManager::GetActiveSceneName()); }, 10.f);
    if (!PlayBattle()) return fail("the mission did not end");
    if (!RunUntil(state(MainUIStatus::AloneEnd), 10.f)) return fail("the result page did not open");
    RunUntil([] { return false; }, 1.f);
    // Back from the result page: the mission page, then the main page.
    for (int i = 0; i < 3 && !state(MainUIStatus::MainPage)(); ++i)
      if (!Click("back_button")) return fail("back did not take the click");
    if (!RunUntil(state(MainUIStatus::MainPage), 3.f)) return fail("the main page did not come back");
  }
  RunUntil([] { return false; }, 0.5f);
  Line("key Escape");
  ScriptStep esc;
  // The press and the release are two steps; together they bring up the quit popup that is clicked
  // next.
  esc.kind = ScriptStep::Kind::KeyDown;
  esc.key = engine::KeyCode::Escape;
  Input(esc);
  esc.kind = ScriptStep::Kind::KeyUp;
  Input(esc);
  RunUntil([] { return false; }, 0.5f);
  if (!Click("quit_yes")) return fail("the quit popup did not take the click");
  // exited_ is set by Observe when it reads the host's exit call, so frames may still have to run
  // after the click.
  return RunUntil([this] { return exited_; }, 1.f);
}

// Reads the live game state, so it has to run before Stop, which the destructor calls.
void Session::Summary() {
  MyEnvironment& env = MyEnvironment::GetInstance();
  std::string scenes;
  for (const auto& s : scenes_) scenes += (scenes.empty() ? "" : ", ") + s;
  std::string states;
  for (int s : states_) states += (states.empty() ? "" : ", ") + std::string(StatusName(static_cast<MainUIStatus>(s)));
  int won = 0, unlocked = 0;
  for (int n = 1; n <= 40; ++n) {
    const Korvel::Info::LevelInfo* l = env.getLevel(n);
    // Counts completed missions in the stored state, earlier runs included. missions_won_ counts
    // the battles seen won in this run, so a mission won again adds to it but not to this number.
    if (l && l->complete == 1) ++won;
    if (l && l->have == 1) unlocked = n;
  }
  Line("summary: scenes " + scenes);
  Line("summary: states reached " + std::to_string(states_.size()) + " of " + std::to_string(kMainUIStatusCount) +
       (states.empty() ? "" : ": " + states));
  Line("summary: " + balances_ + "; missions won " + std::to_string(won) + " (this run " +
       std::to_string(missions_won_) + "), unlocked up to mission " + std::to_string(unlocked));
  Line("summary: wait_list " + Join(env.wait_list) + ", chongzhi_list " + Join(env.chongzhi_list));
  Line("summary: " + std::to_string(engine::Time::frameCount()) + " frames, " + Fixed(engine::Time::time(), 2) +
       " s of game time");
}

}  // namespace

// Carries out one run and turns it into an exit code. A script is read and parsed in full before
// the session exists, so a bad one ends the run without booting the game or writing a trace.
int RunPlay(const PlayOptions& o, std::istream& in, std::ostream& out, std::ostream& err) {
  std::vector<PlayStep> steps;
  bool have_script = false;
  if (!o.shell && !o.script_file.empty()) {
    const std::optional<std::string> text = ReadFile(o.script_file);
    if (!text) {
      err << "naval: cannot read the script " << o.script_file << "\n";
      return 1;
    }
    PlayScriptParse parsed = ParsePlayScript(*text);
    if (!parsed.error.empty()) {
      err << "naval: " << o.script_file << ": " << parsed.error << "\n";
      return 2;
    }
    steps = std::move(parsed.steps);
    // Kept apart from the list of steps, since a script of comments alone has none and must still
    // not start Autoplay.
    have_script = true;
  }
  // Counts processor time, not time on the wall. The figure goes to err because it differs between
  // runs, while the transcript on out does not depend on it.
  const std::clock_t cpu_start = std::clock();
  Session session(o, out);
  std::string error;
  if (!session.Start(error)) {
    err << "naval: " << error << "\n";
    return 1;
  }
  bool expectations = true;
  bool finished = true;
  if (o.shell) {
    std::string line;
    int n = 0;
    out << "naval shell: 'help' lists the steps; end of input or 'quit' ends\n> " << std::flush;
    while (!session.quit() && !session.exited() && std::getline(in, line)) {
      PlayStepParse p = ParsePlayStep(line, ++n);
      // A mistyped line in the shell is only reported; unlike in a script file, it does not affect
      // the exit code.
      if (!p.error.empty()) out << "  " << p.error << "\n";
      else if (p.step && !session.Apply(*p.step)) expectations = false;
      // No new prompt once the session is over.
      if (!session.quit() && !session.exited()) out << "> " << std::flush;
    }
    out << "\n";
  } else if (have_script) {
    for (const PlayStep& s : steps) {
      if (session.quit() || session.exited() || session.gaveUp()) break;
      // A failed expectation does not stop the script, so one run can show several of them.
      if (!session.Apply(s)) expectations = false;
    }
    finished = !session.gaveUp();
  } else {
    finished = session.Autoplay();
  }
  session.Summary();
  const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  err << "naval: " << Fixed(cpu, 2) << " s of process time\n";
  // A failed expectation outranks running out of time: when both happen the code is 4.
  if (!expectations) return 4;
  if (!finished) return 3;
  return 0;
}

int PlayMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  PlayParse parsed = ParsePlayOptions(args);
  if (!parsed.options) {
    // An empty error means that help was asked for, so the usage goes to the normal output and
    // counts as success.
    if (parsed.error.empty()) {
      out << PlayUsage();
      return 0;
    }
    err << "naval: " << parsed.error << "\n" << PlayUsage();
    return 2;
  }
  return RunPlay(*parsed.options, in, out, err);
}

}  // namespace naval::app
