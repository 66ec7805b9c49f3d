/*
 * Plays one battle from the options to its result. RunGame settles the script and the preference
 * store first, since either can end the run before engine state is touched; then a RunScope resets
 * the engine, the scene is loaded and a HostLoop steps it. At the end of each frame a watcher
 * compares the battle with what it last saw and writes the differences to the transcript. Input
 * comes from script steps or, without a script, from an autopilot called between frames. The run
 * ends once "Loading" is the active scene or the time limit is reached.
 */
#include "app/game_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "app/host_loop.h"
#include "app/tutorial_script.h"
#include "assets/scenes/battle_scenes.h"
#include "battle/game_controller.h"
#include "battle/ngui_playing_low.h"
#include "battle/pao.h"
#include "battle/playing_button.h"
#include "battle/ship_controller.h"
#include "content/my_environment.h"
#include "content/scene_manager.h"
#include "content/task_info.h"
#include "engine/engine.h"
#include "engine/local_clock.h"
#include "engine/random.h"
#include "engine/reset.h"
#include "engine/time.h"
#include "ui/harness.h"
#include "ui/label.h"

namespace naval::app {

namespace {

// A model on the device tier's low-device list: the one way a run asks for the low tier.
constexpr const char* kLowTierModel = "HUAWEI MediaPad 10 FHD";

// An empty handle counts as hidden, so callers need no check of their own.
bool Shown(const engine::Ref<engine::GameObject>& g) { return g && g->activeInHierarchy(); }

// The low-tier HUD names the second ship of its battle.
engine::Ref<NGUIPlayingLow> LowHud() {
  // Looked up afresh on each call, so no handle outlives its scene; the result is empty when the
  // root or its component is missing.
  auto root = engine::GameObject::Find("UI Root");
  return root ? root->GetComponent<NGUIPlayingLow>() : engine::Ref<NGUIPlayingLow>();
}

// Fixed(12.34f, 1) gives "12.3". Text longer than 31 characters is cut to fit the buffer.
std::string Fixed(float v, int decimals = 0) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  return buf;
}

// Writes what a player would notice: waves, banners and counters, sinkings, the tutorial's steps,
// the tasks and the result. It polls the battle once a frame and reports changes only.
class Watcher {
 public:
  explicit Watcher(Transcript& t) : t_(t) {}

  // Runs at the end of a frame. New ships are tracked before sinkings are looked for, and the
  // result comes last, so its lines follow the sinkings and banners of the same frame.
  void Frame() {
    GameController* g = GameController::instance.get();
    if (!g) return;
    // By handle: a new battle's controller may sit where a freed one was.
    if (GameController::instance != game_) {
      game_ = GameController::instance;
      // The records belong to the battle before, whose ships must not be reported in this one.
      ships_.clear();
    }
    Track(g->ship.get());
    Track(g->teammate.get());
    if (g->enemy_ships)
      for (const auto& item : *g->enemy_ships)
        if (item) Track(item->ship.get());
    if (g->ally_ships)
      for (const auto& item : *g->ally_ships)
        if (item) Track(item->ship.get());
    if (g->low)
      if (auto low = LowHud()) Track(low->ship_2.get());
    if (g->freshman) Tutorial(*g);
    if (g->ob != wave_ && !g->freshman && !g->low) {
      wave_ = g->ob;
      // A missing list reads as zero, which takes the plural below.
      const std::size_t afloat = g->enemy_ships ? g->enemy_ships->size() : 0;
      t_.Line("wave " + std::to_string(wave_) + " of " + std::to_string(g->diren_num) + ": " +
              std::to_string(afloat) + (afloat == 1 ? " enemy afloat" : " enemies afloat"));
    }
    Sinkings();
    if (PlayingButton* ui = g->ui.get()) Hud(*ui);
    if (g->Finished() && !result_told_) {
      // Later frames may still find the battle finished; the flag keeps the report to one.
      result_told_ = true;
      Tasks(*g);
    }
  }

 private:
  // What is remembered of one ship. The flag goes from true to false once and not back, so a
  // sinking is told at most once.
  struct Seen {
    engine::Ref<ShipController> ship;
    bool afloat = true;
  };

  void Track(ShipController* s) {
    if (!s) return;
    // The same ship can be reached by more than one route, such as a side's list and a direct
    // handle; its instance id keeps it to one record.
    if (ships_.count(s->GetInstanceID())) return;
    // A ship first seen with 0 of 500 starts as sunk and is not reported. One with 0 of 0 starts
    // as afloat, and Sinkings waits for a maximum above zero before it judges it.
    Seen seen{engine::Ref<ShipController>(s), s->hp > 0.f || s->max_hp <= 0.f};
    ships_.emplace(s->GetInstanceID(), std::move(seen));
  }

  // Gives names such as "enemy Target" or "ally Protect (bb)". The player test comes first, and an
  // object without a name falls back to alone_id.
  std::string Name(const ShipController& s) const {
    std::string side = s.isPlayer ? "player" : s.friend_ ? "ally" : "enemy";
    const std::string& name = s.gameObject().name().empty() ? s.alone_id : s.gameObject().name();
    return side + " " + name + (s.type.empty() ? "" : " (" + s.type + ")");
  }

  void Sinkings() {
    for (auto& [id, seen] : ships_) {
      // A record whose handle has gone empty is passed over, as there is no ship left to read.
      if (!seen.afloat || !seen.ship) continue;
      if (seen.ship->hp <= 0.f && seen.ship->max_hp > 0.f) {
        seen.afloat = false;
        // Named when it sinks: a teammate is tracked before it registers on its side.
        t_.Line("sunk: " + Name(*seen.ship));
      }
    }
  }

  // The last seen values are passed by reference: Text and Banner compare with them and update
  // them, so each item needs just a member of its own.
  void Hud(PlayingButton& ui) {
    Text("title", ui.alone_title, title_);
    Text("counter", ui.alone_txt, counter_);
    Banner("briefing", ui.mission_info, briefing_);
    Banner("banner Mission_complete", ui.Mission_complete, complete_);
    Banner("banner Mission_failed", ui.Mission_failed, failed_);
  }

  void Text(const char* what, const engine::Ref<ui::Label>& label, std::string& last) {
    if (!label || label->text() == last) return;
    // An emptied label is remembered without a line. If "A" is cleared and "A" comes back, it is
    // therefore reported a second time.
    last = label->text();
    if (!last.empty()) t_.Line(std::string(what) + ": " + last);
  }

  void Banner(const std::string& what, const engine::Ref<engine::GameObject>& g, bool& last) {
    // A missing object counts as closed. The remembered state starts as false, so a banner that
    // has not been shown yet writes nothing.
    const bool now = Shown(g);
    if (now == last) return;
    last = now;
    t_.Line(what + (now ? " shown" : " closed"));
  }

  void Tutorial(GameController& g) {
    if (g.fresh_step == step_) return;
    step_ = g.fresh_step;
    t_.Line("tutorial step " + std::to_string(step_) + ": " +
            Korvel::Constant::MyEnvironment::GetInstance().getGuidance(step_));
  }

  // Writes one line for each of the three tasks, then the outcome. The results are looked up under
  // the keys "1" to "3".
  void Tasks(GameController& g) {
    const engine::Value& r = g.jieguo;
    const Korvel::Info::TaskInfo* tasks[] = {g.task1, g.task2, g.task3};
    for (int i = 0; i < 3; ++i) {
      const std::string key = std::to_string(i + 1);
      // A result that is not a map, a missing key and a value that is not a bool all read as not
      // complete.
      const engine::Value* done = r.Is<engine::ValueMap>() ? r.Map().Find(key) : nullptr;
      t_.Line("task " + key + (tasks[i] ? " " + tasks[i]->key : std::string()) + ": " +
              (done && done->Is<bool>() && done->As<bool>() ? "complete" : "not complete"));
    }
    // Win or loss has a flag of its own and is not worked out from the three task lines.
    t_.Line(std::string("result: ") + (g.task.og_win ? "win" : "loss") + ", " + Fixed(g.time, 1) +
            " s left on the clock");
  }

  Transcript& t_;
  engine::Ref<GameController> game_;
  // Ordered by instance id, so ships that sink in the same frame are reported in id order.
  std::map<std::int64_t, Seen> ships_;
  int wave_ = 0;
  // Below zero, so that a tutorial starting at step 0 still counts as a change.
  int step_ = -1;
  std::string title_, counter_;
  bool briefing_ = false, complete_ = false, failed_ = false;
  bool result_told_ = false;
};

// The computer steers and fires the player's ship; the briefing is closed as a player would.
class Autopilot {
 public:
  explicit Autopilot(Transcript& t) : t_(t) {}

  // Holds the battle only by checked handles: the click runs frames of its own, and one of them
  // can end the battle and free everything in it.
  void BeforeFrame() {
    const engine::Ref<GameController> g = GameController::instance;
    if (!g || g->freshman) return;
    // The click waits until the start flag is set, the briefing is visible and game time stands
    // still.
    if (const engine::Ref<PlayingButton> ui = g->ui)
      if (ui->start && Shown(ui->mission_info) && engine::Time::timeScale() == 0.f) {
        if (ui::harness::Click("back"))
          t_.Line("autopilot: closes the briefing");
        else
          t_.Line("autopilot: the briefing did not close: " + ui::harness::LastError());
      }
    // Checked again because the click above may have ended the battle this handle refers to.
    if (!g) return;
    const engine::Ref<ShipController> s = g->ship;
    // While the flag set below stays set, later frames return here, so taking the helm is reported
    // once for a ship.
    if (!s || s->ai || s->hp <= 0.f) return;
    if (g->low) {
      auto low = LowHud();
      // Without a second ship there is nothing to aim at yet; the helm is left alone and the next
      // frame tries again.
      if (!low || !low->ship_2) return;
      s->target = engine::Ref<engine::Transform>(&low->ship_2->transform());
    }
    s->ai = true;
    t_.Line("autopilot: takes the helm of " + s->gameObject().name());
  }

 private:
  Transcript& t_;
};

}  // namespace

// Clears what an earlier run left before the new store and settings go in.
RunScope::RunScope(engine::PrefStore* store, const engine::EngineSettings& settings) {
  engine::StaticReset::ResetAll();
  engine::PlayerPrefs::SetStore(store);
  engine::Engine::Reset(settings);
}

RunScope::~RunScope() {
  // The engine is reset while the store is still set, and the store is let go last, so nothing
  // torn down here finds it already gone.
  engine::Engine::Reset();
  engine::StaticReset::ResetAll();
  engine::PlayerPrefs::SetStore(nullptr);
}

// The caller keeps `owned` alive for as long as it uses the returned pointer; with a borrowed
// store `owned` stays as it was.
engine::PrefStore* BorrowOrOpenStore(engine::PrefStore* borrowed, const std::string& dir,
                                     std::unique_ptr<engine::PrefStore>& owned, std::string& error) {
  if (borrowed) return borrowed;
  owned = OpenStore(dir, error);
  return owned.get();
}

std::unique_ptr<engine::PrefStore> OpenStore(const std::string& dir, std::string& error) {
  // Made for the owner only: nobody else gets to plant files beside the store.
  if (auto why = engine::MakePrivateFolder(dir)) {
    error = "cannot create the data folder " + dir + ": " + *why;
    return nullptr;
  }
  auto store = engine::PrefStore::OpenFile(std::filesystem::path(dir) / "prefs.db");
  if (!store) error = "cannot open the preference store in " + dir;
  return store;
}

// Parsed on the first call and kept for the life of the process, so the returned reference stays
// valid.
const Script& TutorialScript() {
  static const Script script = [] {
    ScriptParse parsed = ParseScript(kShippedTutorialScript);
    // A script that does not parse becomes one without steps, and a run given it just goes on
    // without input until it stops.
    return parsed.script ? std::move(*parsed.script) : Script{};
  }();
  return script;
}

std::string BattleScene(const Options& o) {
  // The tutorial is tested first, so it keeps its scene even with the low tier asked for.
  if (o.command == Options::Command::Tutorial) return "freshman";
  return o.low_tier ? "low_play" : "cao";
}

RunResult RunGame(const Options& o, std::ostream& out, const RunWith& with) {
  RunResult result;
  // A lent script wins over a script file, and either wins over the autopilot.
  const Script* script = with.script;
  std::optional<Script> from_file;
  if (!script && !o.script_file.empty()) {
    // Read before the store is opened, so a bad script leaves no data folder behind.
    ScriptParse parsed = LoadScriptFile(o.script_file);
    if (!parsed.script) {
      result.error = std::move(parsed.error);
      result.bad_input = true;
      return result;
    }
    from_file = std::move(parsed.script);
    // Points into from_file, which therefore lives as long as the function.
    script = &*from_file;
  }
  // The tutorial has no computer steering of its own: its autopilot is the shipped script.
  const bool tutorial_autopilot = !script && o.autopilot && o.command == Options::Command::Tutorial;
  if (tutorial_autopilot) script = &TutorialScript();
  const std::string data_dir = o.data_dir.empty() ? DefaultDataDir() : o.data_dir;
  std::unique_ptr<engine::PrefStore> owned;
  engine::PrefStore* store = BorrowOrOpenStore(with.store, data_dir, owned, result.error);
  // The error is already set, and bad_input stays false, which the command line turns into status
  // 1.
  if (!store) return result;

  engine::EngineSettings settings;
  settings.data_path = data_dir;
  settings.random_seed = o.seed;
  if (o.low_tier) settings.device_model = kLowTierModel;
  // Declared after `owned` and before the loop: on the way out the loop removes its hook first,
  // then the engine is reset, and the store closes last.
  RunScope scope(store, settings);
  engine::Random::Seed(o.seed);

  assets::RegisterBattleScenes();
  // The hand-off target; the run ends as soon as the battle loads it.
  engine::Engine::RegisterScene("Loading", [] {});
  const std::string scene = BattleScene(o);
  if (o.command == Options::Command::Mission && !o.low_tier)
    Korvel::Constant::MyEnvironment::GetInstance().Level(o.mission);
  // Runs after the mission is set, so a caller can still change it.
  if (with.before_battle) with.before_battle();

  Transcript transcript(out);
  HostLoop loop(o.fps, transcript);
  Watcher watcher(transcript);
  loop.observer = [&watcher, &with] {
    watcher.Frame();
    if (with.on_frame) with.on_frame();
  };
  auto stop = [&o] {
    return engine::SceneManager::GetActiveSceneName() == "Loading" ||
           engine::Time::unscaledTime() >= o.max_seconds;
  };

  const std::string what = o.command == Options::Command::Tutorial ? "the tutorial"
                           : o.low_tier                            ? "the low-tier battle"
                                                                   : "mission " + std::to_string(o.mission);
  // Written before the scene loads, so it heads the transcript.
  transcript.Line("naval: " + what + " in \"" + scene + "\", seed " + std::to_string(o.seed) + ", " +
                  Fixed(o.fps) + " fps" + (o.low_tier ? ", low tier" : "") +
                  (tutorial_autopilot ? ", autopilot (the shipped tutorial script)"
                   : script           ? ", scripted"
                   : o.autopilot      ? ", autopilot"
                                      : ", no input"));
  engine::SceneManager::LoadScene(scene);
  // One frame runs before the first script step and the first check of the stop condition.
  loop.Frame();

  if (script) {
    for (const ScriptStep& step : script->steps) {
      if (stop()) break;
      // The answer is ignored on purpose of going on: a refused step leaves its line in the
      // transcript and the next one is tried. Steps left over when the run stops are skipped.
      loop.Apply(step, stop);
    }
  }
  Autopilot pilot(transcript);
  while (!stop()) {
    // The tutorial's autopilot has become a script by now, so the pilot stays idle there. After a
    // script's last step the frames simply run on without input.
    if (o.autopilot && !script) pilot.BeforeFrame();
    loop.Frame();
  }

  // The figures are copied out here because the scope's destructor resets the engine.
  result.game_seconds = engine::Time::time();
  result.frames = engine::Time::frameCount();
  // Judged by the scene and not by which condition stopped the loop, so a hand-off in the very
  // frame that reaches the time limit still counts as one.
  result.handed_off = engine::SceneManager::GetActiveSceneName() == "Loading";
  result.gave_up = !result.handed_off;
  if (result.handed_off) {
    result.params = Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading");
    transcript.Line("hand-off to \"Loading\": " + result.params.ToString());
  } else {
    transcript.Line("gave up after " + Fixed(o.max_seconds) + " s");
  }
  return result;
}

}  // namespace naval::app
