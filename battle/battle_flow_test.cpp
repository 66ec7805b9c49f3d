// The mission's flow: start, crate groups and waves, the clock, the win and loss timelines, the
// result and the task statistics. Everything runs on simulated frames.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "analytics/recorder.h"
#include "battle/battle_test_fixture.h"
#include "battle/box.h"
#include "battle/game_controller.h"
#include "battle/task.h"
#include "content/scene_manager.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "ui/label.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Value;
using engine::Vector3;

bool Get(const Value& result, const char* key) { return result.Map().At(key).As<bool>(); }

class FlowTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    engine::Engine::RegisterScene("Loading", [] {});
  }

  // Loads mission `level` with the end banners and mission labels in the HUD and a player ship
  // that outlasts any test, so only the test decides who sinks.
  GameController& Mission(int level) {
    env().Level(level);
    GameController& g = LoadBattle(true);
    auto& root = hud().transform();
    hud().Mission_complete = GameObject::Create("Mission_complete", &root);
    hud().Mission_failed = GameObject::Create("Mission_failed", &root);
    hud().Mission_complete->SetActive(false);
    hud().Mission_failed->SetActive(false);
    hud().alone_title = GameObject::Create("alone_title", &root)->AddComponent<ui::Label>();
    hud().alone_txt = GameObject::Create("alone_txt", &root)->AddComponent<ui::Label>();
    g.ship->max_hp = g.ship->hp = 1e7f;
    if (g.teammate) g.teammate->max_hp = g.teammate->hp = 1e7f;
    return g;
  }

  // Runs the start delay (the HUD starts and pauses on the briefing), closes the briefing and
  // runs the frame that places the first crate group.
  void Start() {
    StepSeconds(1.05f);
    ASSERT_TRUE(hud().start);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    engine::Time::timeScale(1.f);
    Step();
  }

  static void Sink(ShipController& s) { s.dam(s.hp + 1.f); }

  // Sinks every enemy afloat now.
  void SinkWave() {
    std::vector<Ref<ShipController>> afloat;
    for (const auto& e : *game().enemy_ships)
      if (e && e->ship) afloat.emplace_back(e->ship.get());
    for (auto& s : afloat)
      if (s) Sink(*s);
  }

  // Sinks waves until the last one is out, then waits for it.
  void ReachLastWave() {
    GameController& g = game();
    while (g.ob < g.diren_num) {
      StepSeconds(2.2f);
      if (g.ob == g.diren_num) break;
      SinkWave();
    }
    ASSERT_FALSE(g.enemy_ships->empty());
  }

  bool Shown(const Ref<GameObject>& banner) const { return banner && banner->activeSelf(); }
  std::string Title() { return hud().alone_title->text(); }
  std::string Counter() { return hud().alone_txt->text(); }
  // The battle scene has been left for the loading screen.
  static bool Left() { return engine::SceneManager::GetActiveSceneName() == "Loading"; }
  // What the battle handed on to the loading screen.
  static Value Handed() { return Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading"); }

};

TEST_F(FlowTest, WavesFollowCrateGroupsAndTheWinEndsTheBattleSevenSecondsLater) {
  GameController& g = Mission(1);  // waves of 2, 3 and the boss; crate groups {""}, {"1"}, {""}
  Start();
  const float clock_at_start = g.time;
  EXPECT_NEAR(clock_at_start, 240.f, 0.1f);
  EXPECT_EQ(g.dj.size(), 2u);  // the first group (one empty entry) is placed at once
  StepSeconds(1.9f);
  EXPECT_EQ(g.ob, 0);
  StepSeconds(0.2f);
  ASSERT_EQ(g.ob, 1);
  EXPECT_EQ(Title(), "Wave 1/3");
  EXPECT_EQ(Counter(), "Units Destoryed: 0/2");
  EXPECT_EQ(g.enemy_ships->size(), 2u);
  EXPECT_NEAR(g.time, clock_at_start - 2.1f, 0.05f);  // the clock runs

  SinkWave();
  EXPECT_EQ(g.tar, 2);
  EXPECT_EQ(Counter(), "Units Destoryed: 2/2");
  EXPECT_EQ(g.s1, 2);
  Step();
  // The next crate group (a type-1 crate) is placed at once, the wave 2 s later.
  ASSERT_TRUE(g.daojus.size() == 1u && g.daojus[0]);
  EXPECT_TRUE(g.daojus[0]->activeSelf());
  StepSeconds(2.1f);
  ASSERT_EQ(g.ob, 2);
  EXPECT_EQ(g.enemy_ships->size(), 3u);
  SinkWave();
  StepSeconds(2.2f);
  ASSERT_EQ(g.ob, 3);
  EXPECT_EQ(Title(), "Wave 3/3");
  EXPECT_EQ(Counter(), "Target Destoryed: 0/1");
  EXPECT_FALSE(g.Finished());

  SinkWave();  // the boss, the only target
  ASSERT_TRUE(g.Finished());
  EXPECT_EQ(Counter(), "Target Destoryed: 1/1");
  EXPECT_TRUE(g.task.og_win);
  EXPECT_TRUE(g.task.kill_all);
  EXPECT_TRUE(Get(g.jieguo, "1"));
  EXPECT_TRUE(Get(g.jieguo, "2"));  // every enemy sunk
  EXPECT_TRUE(g.jieguo.Map().Contains("alone"));
  const float clock_at_win = g.time;
  const Value result = g.jieguo;

  StepSeconds(2.9f);
  EXPECT_FALSE(Shown(hud().Mission_complete));
  StepSeconds(0.2f);
  EXPECT_TRUE(Shown(hud().Mission_complete));
  EXPECT_FALSE(Shown(hud().Mission_failed));
  StepSeconds(3.7f);
  EXPECT_FALSE(Left());
  EXPECT_EQ(g.time, clock_at_win);  // the clock stops with the result
  StepSeconds(0.2f);
  ASSERT_TRUE(Left());
  EXPECT_EQ(Handed().At("Scene").AsString(), "test");
  EXPECT_EQ(Handed().At("Data"), result);
}

TEST_F(FlowTest, TheClockAtZeroFailsAtOnceAndLeavesFourSecondsLater) {
  auto events = analytics::Agent::Current().AttachRecorder();
  GameController& g = Mission(1);
  Start();
  g.time = 1.f;
  StepSeconds(0.95f);
  EXPECT_FALSE(g.Finished());
  StepSeconds(0.1f);
  ASSERT_TRUE(g.Finished());
  EXPECT_EQ(g.time, 0.f);  // held at zero, not below
  EXPECT_TRUE(Shown(hud().Mission_failed));
  EXPECT_FALSE(Get(g.jieguo, "1"));
  EXPECT_EQ(events->Count("Level_Play_Failed"), 1u);
  StepSeconds(3.9f);
  EXPECT_FALSE(Left());
  EXPECT_EQ(g.time, 0.f);
  EXPECT_FALSE(Shown(hud().Mission_complete));
  StepSeconds(0.2f);
  ASSERT_TRUE(Left());
  EXPECT_FALSE(Get(Handed().At("Data"), "1"));
  EXPECT_EQ(events->Count("Level_Play_Failed"), 1u);
}

// A loss is settled when it happens: the last target sunk before the battle is left changes
// neither the result nor the banners.
struct LossCase {
  const char* name;
  bool needs_teammate;
  void (*lose)(GameController&);
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LossIsNeverAWin : public FlowTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossIsNeverAWin, ALastTargetSunkAfterTheLossKeepsTheLoss) {
  int level = 1;
  if (GetParam().needs_teammate) {
    level = 0;
    for (int l = 1; l <= 40 && !level; ++l)
      if (auto* lv = env().getLevel(l); lv && !lv->teammate.empty()) level = l;
    ASSERT_GT(level, 0);
  }
  GameController& g = Mission(level);
  Start();
  ReachLastWave();
  const int sunk_before = g.s1;
  GetParam().lose(g);
  Step();
  ASSERT_TRUE(g.Finished());
  EXPECT_TRUE(Shown(hud().Mission_failed));

  SinkWave();  // every target goes down before the battle is left
  EXPECT_EQ(g.s1, sunk_before);
  EXPECT_FALSE(g.task.og_win);
  EXPECT_FALSE(Get(g.jieguo, "1"));
  EXPECT_FALSE(Get(g.over(), "1"));  // leaving asks again: still the loss

  StepSeconds(3.5f);  // a win would show its banner after 3 s
  EXPECT_FALSE(Shown(hud().Mission_complete));
  EXPECT_FALSE(Left());
  StepSeconds(0.6f);
  ASSERT_TRUE(Left());
  EXPECT_FALSE(Get(Handed().At("Data"), "1"));
}

INSTANTIATE_TEST_SUITE_P(
    Losses, LossIsNeverAWin,
    ::testing::Values(LossCase{"PlayerSunk", false, [](GameController& g) { g.ship->dam(g.ship->hp + 1.f); }},
                      LossCase{"TeammateSunk", true,
                               [](GameController& g) { g.teammate->dam(g.teammate->hp + 1.f); }},
                      LossCase{"ClockAtZero", false, [](GameController& g) { g.time = 0.01f; }}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST_F(FlowTest, ASinkingAfterTheWinChangesNothing) {
  GameController& g = Mission(1);
  Start();
  ReachLastWave();
  // A straggler of an earlier wave, still afloat when the boss goes down.
  ShipController& extra = MakeShip("alone_ship_01", Vector3(60, 0, 60), 0.f, 2);
  extra.max_hp = extra.hp = 1e7f;
  ShipController& boss = *g.enemy_ships->front()->ship;
  Sink(boss);
  ASSERT_TRUE(g.Finished());
  const Value result = g.jieguo;
  const int s1 = g.s1, tar = g.tar, slots = g.ship_count;
  const std::size_t enemies = g.enemy_ships->size();
  const std::string line = Counter();
  const float kills_ca = g.task.kill_ca;
  Sink(extra);
  EXPECT_EQ(g.s1, s1);
  EXPECT_EQ(g.tar, tar);
  EXPECT_EQ(g.ship_count, slots);
  EXPECT_EQ(g.enemy_ships->size(), enemies);
  EXPECT_EQ(Counter(), line);
  EXPECT_EQ(g.task.kill_ca, kills_ca);
  EXPECT_EQ(g.jieguo, result);
  StepSeconds(7.2f);
  ASSERT_TRUE(Left());
  EXPECT_EQ(Handed().At("Data"), result);
}

TEST_F(FlowTest, NothingRunsWhileTheBriefingHoldsTheGamePaused) {
  GameController& g = Mission(1);
  hud().mission_info = GameObject::Create("mission_info", &hud().transform());
  StepSeconds(1.05f);
  ASSERT_TRUE(hud().start);
  ASSERT_EQ(engine::Time::timeScale(), 0.f);  // the HUD's start pauses on the briefing
  const float clock = g.time;
  StepSeconds(5.f);
  EXPECT_EQ(g.time, clock);
  EXPECT_EQ(g.refresh_time, 0.f);
  EXPECT_EQ(g.dj.size(), 3u);
  EXPECT_EQ(g.ob, 0);
  // Closing the briefing: the first group at once, the first wave 2 s later.
  hud().mission_info->SetActive(false);
  engine::Time::timeScale(1.f);
  Step();
  EXPECT_EQ(g.dj.size(), 2u);
  StepSeconds(2.1f);
  EXPECT_EQ(g.ob, 1);
  EXPECT_LT(g.time, clock);
}

TEST_F(FlowTest, TheLastWaveCountsOnlyTargets) {
  GameController& g = Mission(1);
  Start();
  ReachLastWave();
  ShipController& stray = MakeShip("alone_ship_01", Vector3(60, 0, 60), 0.f, 2);
  Sink(stray);
  EXPECT_EQ(g.tar, 0);
  EXPECT_EQ(Counter(), "Target Destoryed: 0/1");
  EXPECT_FALSE(g.Finished());
}

// --- Task statistics --------------------------------------------------------------------------

class TaskStatsTest : public BattleTest {};

TEST_F(TaskStatsTest, TheMapHoldsEveryStatisticWithItsTypeReadAtTheCall) {
  GameController& g = Sandbox();
  g.time = 75.5f;
  g.task.Killdd();
  g.task.Killca();
  g.task.Killca();
  g.task.setHpLeft(0.25f);
  const Value first = g.task.getInfo();
  const std::vector<std::string> keys = {"og_hp_left", "og_win",  "kill_all", "kill_turrets",
                                         "kill_bb",    "kill_dd", "kill_ca",  "time_remaining"};
  std::vector<std::string> seen;
  for (const auto& [k, v] : first.Map()) seen.push_back(k);
  EXPECT_EQ(seen, keys);
  const auto& m = first.Map();
  EXPECT_FALSE(m.At("og_win").As<bool>());
  EXPECT_FALSE(m.At("kill_all").As<bool>());
  EXPECT_FLOAT_EQ(m.At("kill_dd").As<float>(), 1.f);
  EXPECT_FLOAT_EQ(m.At("kill_ca").As<float>(), 2.f);
  EXPECT_FLOAT_EQ(m.At("kill_bb").As<float>(), 0.f);
  EXPECT_FLOAT_EQ(m.At("og_hp_left").As<float>(), 0.25f);
  EXPECT_FLOAT_EQ(m.At("time_remaining").As<float>(), 75.5f);

  // A second call is a new map with the values of its moment; the first stays as it was.
  g.task.Win();
  g.time = 10.f;
  const Value second = g.task.getInfo();
  EXPECT_TRUE(second.Map().At("og_win").As<bool>());
  EXPECT_FLOAT_EQ(second.Map().At("time_remaining").As<float>(), 10.f);
  EXPECT_FALSE(first.Map().At("og_win").As<bool>());
}

TEST_F(TaskStatsTest, EachTypeTestCountsOnItsOwn) {
  GameController& g = Sandbox();
  MakeShip("mine_ship_01", Vector3(0, 0, -80), 0.f, 0).max_hp = 1e7f;
  struct Case {
    const char* type;
    float dd, ca, bb, turrets;
  };
  const Case cases[] = {{"dd", 1, 0, 0, 0}, {"ca", 0, 1, 0, 0}, {"bb", 0, 0, 1, 0}, {"turrets", 0, 0, 0, 1},
                        {"dd_ca", 1, 1, 0, 0}, {"sp", 0, 0, 0, 0}};
  float dd = 0, ca = 0, bb = 0, turrets = 0;
  g.targets = {"never_sunk"};  // keeps the mission from being won
  int x = 0;
  for (const Case& c : cases) {
    ShipController& s = MakeShip("alone_ship_01", Vector3(static_cast<float>(x += 20), 0, 60), 0.f, 2);
    s.type = c.type;
    s.dam(s.hp + 1.f);
    dd += c.dd, ca += c.ca, bb += c.bb, turrets += c.turrets;
    EXPECT_EQ(g.task.kill_dd, dd) << c.type;
    EXPECT_EQ(g.task.kill_ca, ca) << c.type;
    EXPECT_EQ(g.task.kill_bb, bb) << c.type;
    EXPECT_EQ(g.task.kill_turrets, turrets) << c.type;
  }
  EXPECT_EQ(g.s1, 6);
  EXPECT_FALSE(g.task.og_win);
}

TEST_F(TaskStatsTest, TheResultReadsHitPointsLeftAndTheClockOnce) {
  env().Level(1);
  GameController& g = LoadBattle(true);
  g.ship->hp = g.ship->max_hp * 0.6f;
  g.time = 42.f;
  g.dr.clear();  // nothing left to release and no enemy afloat
  const Value result = g.over();
  EXPECT_FLOAT_EQ(g.task.og_hp_left, 0.6f);
  EXPECT_TRUE(g.task.kill_all);
  EXPECT_FALSE(Get(result, "1"));  // not won
  EXPECT_TRUE(Get(result, "2"));   // all enemies gone
  // Built once: later changes do not reach it.
  g.ship->hp = 1.f;
  g.task.Win();
  EXPECT_EQ(g.over(), result);
  EXPECT_FLOAT_EQ(g.task.og_hp_left, 0.6f);
}

TEST_F(TaskStatsTest, AMissingTaskRecordCountsAsNotCompleteAndIsLogged) {
  env().Level(1);
  GameController& g = LoadBattle(true);
  g.task3 = nullptr;
  const Value result = g.over();
  EXPECT_FALSE(Get(result, "3"));
  EXPECT_TRUE(log_.Contains("task 3"));
}

}  // namespace
