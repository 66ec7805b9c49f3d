/*
 * Drives the battle HUD inside a built test scene and checks what it shows, what it writes into
 * the game, ship and camera state, and which parameters it leaves for the scene that follows. A
 * test loads a HUD, usually starts the battle and adds a player ship, then feeds it clicks,
 * presses, drags, keys or network events. Some checks run whole frames with Step; others call
 * LateUpdate or a handler directly, so that nothing else can alter the values just set. The order
 * matters: the ship is bound to the loaded HUD, and most input has no effect before GameStart.
 * Time scale, scene parameters, host scripts and the click debounce outlive a single action, so
 * tests that repeat a flow reset them first.
 */
#include "battle/playing_button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/camera_controller.h"
#include "battle/game_controller.h"
#include "battle/hud_test_fixture.h"
#include "battle/pao.h"
#include "battle/ship_controller.h"
#include "battle/ship_item.h"
#include "analytics/agent.h"
#include "analytics/recorder.h"
#include "content/scene_manager.h"
#include "core/ngui_click.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/time.h"
#include "host/activity.h"
#include "net/event.h"
#include "ui/harness.h"
#include "ui/label.h"

namespace {

using battle::testing::HudScene;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Shared set-up for the HUD tests. Load and Started differ in when the mode is known: Load has it
// in place for the HUD's start step, while Started changes the game flags afterwards.
class HudTest : public battle::testing::BattleTest {
 protected:
  // The mode becomes part of the scene name, so each combination is registered under its own name:
  // {true, true} gives "hud_test_ai_freshman" and {false, false} gives "hud_test_online". The
  // returned reference belongs to this scene and must not be used after another load.
  PlayingButton& Load(HudScene mode = {}) {
    const std::string name = std::string("hud_test_") + (mode.ai ? "ai" : "online") + (mode.freshman ? "_freshman" : "");
    battle::testing::RegisterHudScene(name, mode);
    LoadScene(name);
    Step();  // the HUD's start step
    return hud();
  }
  // Loads the online scene, switches to the given mode and starts the battle.
  PlayingButton& Started(HudScene mode = {}) {
    // No mode is passed on, so whatever the HUD builds in its start step is the online layout even
    // for a mission or tutorial. Tests that depend on that layout, such as those for the health
    // bars, call Load with the mode instead.
    PlayingButton& h = Load();
    game().ai = mode.ai;
    game().freshman = mode.freshman;
    h.matching->SetActive(false);  // matched
    // Ten minutes keeps the clock well clear of the last half minute, where its text blinks.
    game().time = 600.f;
    h.GameStart();
    return h;
  }
  // Needs a loaded HUD, because the ship is bound with setShip. The last MakeShip argument is 0
  // here, where the enemies in these tests pass 2.
  ShipController& Player() {
    ShipController& s = MakeShip("mine_ship_01", Vector3(0, 0, 0), 0.f, 0);
    Step();  // the turrets register with the battery
    hud().setShip(s);
    return s;
  }
  // Goes through the harness by widget name, in contrast to ClickName, and reports whether the
  // harness could make the click.
  bool Click(const std::string& name) {
    NGUIClick::lastTime = -10.f;  // clicks in a row are debounced in real time
    return ui::harness::Click(name);
  }
  // Press and release get a frame each, so the HUD sees one key press and a following Escape
  // counts as a new one. Two frames have run on return, enough for a requested scene change to
  // show.
  bool Escape() {
    engine().input().QueueKeyDown(engine::KeyCode::Escape);
    Step();
    engine().input().QueueKeyUp(engine::KeyCode::Escape);
    Step();
    return true;
  }
  // Calls ButtonClick with a bare object that has nothing but the name, so no widget, collider or
  // debounce is involved. The result is the HUD's own answer: true means the click was handled,
  // even if nothing came of it.
  bool ClickName(const std::string& name) {
    auto go = GameObject::Create(name);
    auto ev = go->AddComponent<zB::UI::UIEvent>();
    return hud().ButtonClick(*ev);
  }
  // The parameters are stored when the HUD decides to leave, so they can be read before the Step
  // that changes the scene.
  engine::Value Loading() { return Korvel::Scenes::SceneManager::GetInstance().GetSceneParams("Loading"); }
  // Counts the damage numbers on screen. The container also holds hp_text, which is not a hit and
  // is left out.
  int Numbers() {
    int n = 0;
    for (auto& child : ui::harness::Find("numbers")->transform().children())
      if (child->gameObject().activeSelf() && child->gameObject().name() != "hp_text") ++n;
    return n;
  }
  // Looks at the object's own flag, not its parents', so a panel under a hidden parent still
  // counts as shown. A name that finds nothing reads as hidden, so a misspelt name satisfies
  // EXPECT_FALSE.
  static bool Shown(const std::string& name) {
    auto g = ui::harness::Find(name);
    return g && g->activeSelf();
  }
};

// --- Read-outs ---

TEST_F(HudTest, ClockTextShowsTheAbsoluteFloor) {
  struct Case {
    float time;
    const char* text;
  };
  // Neighbours share a second or just cross one, forwards and back: the kept text of the last
  // second must never stand for another.
  const std::vector<Case> cases = {{29.5f, "00:29"}, {29.99f, "00:29"}, {30.f, "00:30"}, {29.1f, "00:29"},
                                   {125.f, "02:05"}, {-9.5f, "00:10"},  {10.2f, "00:10"}, {0.f, "00:00"},
                                   {-0.5f, "00:01"}, {3599.9f, "59:59"}};
  // The second pass walks the list backwards, so each pair of neighbours is crossed in both
  // directions against whatever text was kept from the call before.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = pass == 0 ? cases[i] : cases[cases.size() - 1 - i];
      EXPECT_EQ(PlayingButton::ClockText(c.time), c.text) << c.time;
    }
}

TEST_F(HudTest, MinimapOffsetMapsTheCornersAndClamps) {
  struct Case {
    Vector3 p;
    Vector2 offset;
  };
  const float S = 200.f;
  // Both axes are linear: x is 0.525 + 0.475 * p.x / S and y is -0.525 + 0.475 * p.z / S. At (3S,
  // -3S) that would give 1.95 and -1.95, which are clamped to 1 and -1.
  for (const Case& c : std::vector<Case>{{{-S, 0, -S}, {0.05f, -1.f}},
                                         {{S, 0, S}, {1.f, -0.05f}},
                                         {{0, 0, 0}, {0.525f, -0.525f}},
                                         {{3 * S, 0, -3 * S}, {1.f, -1.f}}}) {
    const Vector2 o = PlayingButton::MapOffset(c.p, S);
    EXPECT_NEAR(o.x, c.offset.x, 1e-5f) << c.p.x;
    EXPECT_NEAR(o.y, c.offset.y, 1e-5f) << c.p.z;
  }
}

TEST_F(HudTest, PlayerShipReadOutsAfterEachFrame) {
  PlayingButton& h = Started();
  ShipController& s = Player();
  Step();
  // The values are set after the last Step and read back through a direct LateUpdate, so the
  // ship's own update cannot change them in between.
  s.hp = 1234.7f;
  s.max_hp = 2000.f;
  s.speed = 1.f;
  game().s1 = 3;
  game().s2 = 7;
  game().time = 95.f;
  struct Gear {
    int dang;
    const char* sprite;
  };
  // The gear number picks both the sprite and the lever position from h.gears, so that list needs
  // an entry for gear 3 as well.
  for (const Gear& g : std::vector<Gear>{{0, "dangwei04"}, {2, "dangwei02"}, {3, "speed_button"}}) {
    s.dang = g.dang;
    h.LateUpdate();
    EXPECT_EQ(h.dang_icon->spriteName(), g.sprite);
    EXPECT_FLOAT_EQ(h.gear->relativeOffset.y, h.gears[static_cast<std::size_t>(g.dang)]);
  }
  EXPECT_EQ(*ui::harness::Text("UI Root/hud/hp"), "HP:1234/2000");
  // Speed is shown times 15 with one decimal, so 1 reads "15.0ft".
  EXPECT_EQ(*ui::harness::Text("UI Root/hud/speed"), "15.0ft");
  EXPECT_EQ(*ui::harness::Text("UI Root/hud/tem1"), "3");
  EXPECT_EQ(*ui::harness::Text("UI Root/hud/tem2"), "7");
  EXPECT_EQ(ui::harness::Text("UI Root/hud/time")->substr(0, 3), "01:");
}

// The read-outs keep their texts between changes: each frame must still show the current numbers,
// also after a change back, and mend a text that something else wrote over.
TEST_F(HudTest, ReadOutsFollowEveryChangeAndMendOverwrittenTexts) {
  PlayingButton& h = Started();
  ShipController& s = Player();
  Step();
  struct Frame {
    float hp, max_hp, speed;
    int s1, dang;
    bool overwrite;  // another writer changes the texts and the gear sprite before the frame
    const char *hp_text, *speed_text, *s1_text, *gear;
  };
  // The rows build on each other. Row two changes hp without changing the text, row three spoils
  // the texts while the numbers stand still, row five changes max_hp alone, and row six returns to
  // the numbers of row one. The last two use negative values: -0.5 hp reads -1, as it is rounded
  // down and not towards zero.
  const std::vector<Frame> frames = {
      {1234.7f, 2000.f, 1.f, 3, 0, false, "HP:1234/2000", "15.0ft", "3", "dangwei04"},
      {1234.2f, 2000.f, 1.f, 3, 0, false, "HP:1234/2000", "15.0ft", "3", "dangwei04"},
      {1234.2f, 2000.f, 1.f, 3, 0, true, "HP:1234/2000", "15.0ft", "3", "dangwei04"},
      {999.f, 2000.f, 2.f, 4, 1, false, "HP:999/2000", "30.0ft", "4", "dangwei03"},
      {999.f, 2500.f, 2.f, 4, 1, false, "HP:999/2500", "30.0ft", "4", "dangwei03"},
      {1234.7f, 2000.f, 1.f, 3, 0, false, "HP:1234/2000", "15.0ft", "3", "dangwei04"},
      {-0.5f, 2000.f, -0.5f, -2, 3, false, "HP:-1/2000", "-7.5ft", "-2", "speed_button"},
      {-0.5f, 2000.f, -0.5f, -2, 3, true, "HP:-1/2000", "-7.5ft", "-2", "speed_button"},
  };
  for (const Frame& f : frames) {
    s.hp = f.hp;
    s.max_hp = f.max_hp;
    s.speed = f.speed;
    s.dang = f.dang;
    game().s1 = f.s1;
    // With the numbers unchanged, a HUD that compared just the numbers with those of the last
    // frame would leave "stray" standing. It has to notice that the widget no longer holds its
    // text.
    if (f.overwrite) {
      for (const char* label : {"UI Root/hud/hp", "UI Root/hud/speed", "UI Root/hud/tem1"})
        ui::harness::Find(label)->GetComponent<ui::Label>()->text("stray");
      h.dang_icon->spriteName("stray");
    }
    h.LateUpdate();
    EXPECT_EQ(*ui::harness::Text("UI Root/hud/hp"), f.hp_text);
    EXPECT_EQ(*ui::harness::Text("UI Root/hud/speed"), f.speed_text);
    EXPECT_EQ(*ui::harness::Text("UI Root/hud/tem1"), f.s1_text);
    EXPECT_EQ(h.dang_icon->spriteName(), f.gear);
  }
}

TEST_F(HudTest, AimMarkIsGreyWithoutABearingTurretGreenWhenLoaded) {
  PlayingButton& h = Started();
  ShipController& s = Player();
  ASSERT_TRUE(s.paokong);
  // A colour of its own for the loading state, so that it cannot be mistaken for the grey or the
  // green.
  h.tiandan = engine::Color(0.5f, 0.5f, 1.f, 1.f);
  struct Case {
    int bearing;
    float reload;
    engine::Color colour;
  };
  // Grey wins over a full reload when no turret bears. With a bearing turret, reload 1 gives green
  // and 0.5 gives the loading colour. The fill follows the reload in all three cases, the grey one
  // included.
  for (const Case& c : std::vector<Case>{{0, 1.f, {0.2f, 0.2f, 0.2f, 1.f}},
                                         {2, 1.f, engine::Color::green},
                                         {1, 0.5f, h.tiandan}}) {
    game().ca->p = c.bearing;
    s.paokong->reload = c.reload;
    h.LateUpdate();
    EXPECT_EQ(h.zhunxing->color(), c.colour) << c.bearing << " " << c.reload;
    EXPECT_FLOAT_EQ(h.zhunxing->fillAmount(), c.reload);
  }
}

TEST_F(HudTest, ClockBlinksOnlyInTheLastHalfMinute) {
  PlayingButton& h = Started();
  // Exactly 30 is still outside the blinking range, so a full second of frames must leave the
  // alpha at 1.
  game().time = 30.f;
  h.time->alpha(1.f);
  StepSeconds(1.f);
  EXPECT_FLOAT_EQ(h.time->alpha(), 1.f);
  game().time = 29.5f;
  std::vector<float> alphas;
  // The time is put back before each frame so that it stays inside the range. Forty frames of 1/30
  // s cover about 1.3 s, long enough for the alpha to come close to both ends of its swing.
  for (int i = 0; i < 40; ++i) {
    game().time = 29.5f;
    Step(1.f / 30.f);
    alphas.push_back(h.time->alpha());
  }
  EXPECT_LT(*std::min_element(alphas.begin(), alphas.end()), 0.2f);
  EXPECT_GT(*std::max_element(alphas.begin(), alphas.end()), 0.8f);
  EXPECT_EQ(h.time->text(), "00:29");
}

// --- Damage numbers ---

TEST_F(HudTest, HitsWithinAQuarterSecondShowAsOneSum) {
  PlayingButton& h = Started();
  ShipController& enemy = MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
  // The first hit opens the quarter second. The other two arrive 0.05 s later and join it, and the
  // three frames of 0.1 s that follow carry it past its end, so one number with 100 + 20 + 3 = 123
  // appears.
  h.addHPAI(enemy, 100);
  Step(0.05f);
  h.addHPAI(enemy, 20);
  h.addHPAI(enemy, 3);
  Step(0.1f, 3);
  ASSERT_EQ(Numbers(), 1);
  bool found = false;
  for (auto& child : ui::harness::Find("numbers")->transform().children())
    if (child->gameObject().activeSelf() && child->gameObject().name() != "hp_text")
      found = child->gameObject().GetComponent<ui::Label>()->text() == "123";
  EXPECT_TRUE(found);
  // A sum leaves sh_text once its number is shown. If it stayed, the next hit would be added to
  // the old 123.
  EXPECT_TRUE(h.sh_text.empty());
  h.addHPAI(enemy, 5);  // a later hit starts a second number
  // After these 0.3 s the second number is out while the first is still well under its one second
  // of life, so both are counted.
  Step(0.1f, 3);
  EXPECT_EQ(Numbers(), 2);
  StepSeconds(1.2f);  // numbers destroy themselves after a second
  EXPECT_EQ(Numbers(), 0);
}

TEST_F(HudTest, OnlineDamageIsKeyedByTheAvatarAndUnknownAvatarsShowNothing) {
  PlayingButton& h = Started();
  // The avatar arrives once as an EntityId and once as a plain integer, and both must reach the
  // same key. Events wait in a queue until ProcessOutEvents delivers them.
  net::Event::fireOut("addHP", {engine::Value(engine::EntityId{42}), engine::Value(30)});
  net::Event::fireOut("addHP", {engine::Value(42), engine::Value(12)});
  net::Event::ProcessOutEvents();
  // The sum 30 + 12 happens to equal the entity's id: the 42 in brackets is the key, the other one
  // is the damage.
  EXPECT_EQ(h.sh_text[42], 42);
  Step(0.1f, 3);  // no client knows entity 42: the number is dropped
  EXPECT_EQ(Numbers(), 0);
  EXPECT_TRUE(h.sh_text.empty());
}

TEST_F(HudTest, DamageNumberForAShipDestroyedMeanwhileIsDropped) {
  PlayingButton& h = Started();
  ShipController& enemy = MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
  h.addHPAI(enemy, 100);
  // The ship goes while its sum is still waiting. When the wait ends, the entry must be removed
  // without a number and without touching the ship.
  engine::Destroy(&enemy.gameObject());
  Step(0.1f, 4);
  EXPECT_EQ(Numbers(), 0);
  EXPECT_TRUE(h.sh_text.empty());
}

// --- Icons and bars ---

TEST_F(HudTest, ShipIconsBySpriteAndTeamAndThePoolLimit) {
  PlayingButton& h = Started();
  struct Case {
    int team;
    const char* type;
    const char* sprite;
  };
  // The sprite comes from the ship type, with the template sprite for a type the HUD does not
  // know, here "sub". The colour comes from the team: red for 2, green for 1.
  for (const Case& c : std::vector<Case>{{2, "dd", "tubiao_quzhu"},
                                         {1, "bb", "tubiao_zhanlie"},
                                         {2, "ca", "tubiao_xunyang"},
                                         {2, "sub", "tubiao_template"}}) {
    auto icon = h.new_icon(c.team, c.type);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_EQ(icon->GetComponent<ui::Sprite>()->spriteName(), c.sprite);
    EXPECT_EQ(icon->GetComponent<ui::Sprite>()->color(), c.team == 2 ? engine::Color::red : engine::Color::green);
  }
  auto player = h.new_icon(0, "dd");
  // The player's icon also becomes the container of h.cam, so handing out an icon for team 0 has
  // an effect beyond the icon itself.
  EXPECT_EQ(h.cam->container, player);
  auto turret = h.new_icon(2, "turrets");
  EXPECT_EQ(turret->GetComponent<ui::Stretch>()->relativeSize, Vector2(0.04f, 0.04f));
  std::vector<Ref<GameObject>> rest;
  while (auto icon = h.new_icon(2, "dd")) rest.push_back(icon);
  // Six icons were taken before the loop: four from the table, the player's and the turret's. The
  // loop ends when the pool returns an empty reference, so an exhausted pool is a normal result
  // that callers have to check.
  EXPECT_EQ(rest.size() + 6, static_cast<std::size_t>(PlayingButton::kShipIcons));
  // A returned icon is hidden and is the next one handed out, which can be told because the rest
  // of the pool is in use.
  h.ShipDestory(rest.front());
  EXPECT_FALSE(rest.front()->activeSelf());
  EXPECT_EQ(h.new_icon(2, "dd"), rest.front());
}

TEST_F(HudTest, CrateIconsBySpriteAndPlace) {
  PlayingButton& h = Started();
  auto crate = GameObject::Create("crate");
  for (int type : {1, 2, 3, 4, 5}) {
    auto icon = h.new_Box(type, crate);
    ASSERT_TRUE(icon);
    // Indexed by crate type. Types start at 1, so entry 0 is a filler, and type 5 stands for an
    // unknown one that falls back to the template sprite.
    static const char* const kNames[] = {"", "xiaotu_yinbi", "xiaotu_gongji", "xiaotu_sudu", "xiaotu_jiaxue", "xiaotu_template"};
    EXPECT_EQ(icon->GetComponent<ui::Sprite>()->spriteName(), kNames[type]);
    h.BoxDestory(icon);
    EXPECT_FALSE(icon->activeSelf());
  }
  // The icons above were all given back, so the full pool must be available again.
  int handed = 0;
  while (h.new_Box(1, crate)) ++handed;
  EXPECT_EQ(handed, PlayingButton::kBoxIcons);
}

TEST_F(HudTest, EnemyIconFollowsDetectionAllyIconStays) {
  PlayingButton& h = Started();
  ShipController& enemy = MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
  ShipItem item;
  item.ship = enemy;
  item.icon = h.new_icon(2, "dd");
  enemy.detected = false;
  // The second argument tells ally from enemy. With false the icon follows detection, and zero hp
  // hides it even while the ship is detected.
  h.xiaoditu(item, false);
  EXPECT_FALSE(item.icon->activeSelf());
  enemy.detected = true;
  h.xiaoditu(item, false);
  EXPECT_TRUE(item.icon->activeSelf());
  enemy.hp = 0.f;
  h.xiaoditu(item, false);
  EXPECT_FALSE(item.icon->activeSelf());
  // Switched on by hand because the enemy call above hid it. The ship is now both undetected and
  // at zero hp, and the ally call must still leave the icon showing.
  item.icon->SetActive(true);
  enemy.detected = false;
  h.xiaoditu(item, true);
  EXPECT_TRUE(item.icon->activeSelf());
}

// A minimap icon is turned only when its turn would change: it must always end up as a fresh
// turn from the ship's heading gives, also when the heading comes back or another writer turned
// the icon meanwhile, for pool icons and for others alike.
TEST_F(HudTest, MinimapIconsAlwaysHoldTheTurnOfTheirShipsHeading) {
  PlayingButton& h = Started();
  ShipController& enemy = MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
  enemy.detected = true;
  ShipItem pooled;
  pooled.ship = enemy;
  pooled.icon = h.new_icon(2, "dd");
  ShipItem outside;  // an icon the pool did not hand out
  outside.ship = enemy;
  outside.icon = GameObject::Create("own_icon");
  outside.icon->AddComponent<ui::Anchor>();
  // Turns a new object by 90 degrees minus the yaw, so 30 gives 60 and 75 gives 15. The expected
  // value thus takes the same way from angles to quaternion as the icon's.
  auto fresh_turn = [&] {
    auto probe = GameObject::Create("probe");
    probe->transform().localEulerAngles(Vector3(0.f, 0.f, 90.f - engine::EulerYaw(enemy.transform().localRotation())));
    return probe->transform().localRotation();
  };
  struct Frame {
    float yaw;
    bool turn_aside;  // another writer turns the icons before the frame
  };
  // Covers a heading that repeats, one that returns after a change, and icons turned aside while
  // the heading stands still. In the last case remembering the old heading is not enough: the
  // icon's own rotation has to be looked at.
  for (const Frame& f : std::vector<Frame>{{30.f, false}, {30.f, false}, {30.f, true}, {75.f, false},
                                           {30.f, false}, {-170.f, false}, {-170.f, true}, {-170.f, false}}) {
    enemy.transform().localEulerAngles(Vector3(0.f, f.yaw, 0.f));
    for (ShipItem* item : {&pooled, &outside}) {
      if (f.turn_aside) item->icon->transform().localRotation(engine::Quaternion(1.f, 0.f, 0.f, 0.f));
      h.xiaoditu(*item, false);
      const engine::Quaternion want = fresh_turn(), got = item->icon->transform().localRotation();
      // Compared byte by byte, with no tolerance. Skipping a write is allowed only if the result
      // is identical to writing it.
      EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << item->icon->name() << " at yaw " << f.yaw;
    }
  }
}

TEST_F(HudTest, OnlineHasFiveBarsAndTheSixthShipGetsNone) {
  PlayingButton& h = Started();
  EXPECT_EQ(h.xuetiaos.size(), 5u);
  ShipController& enemy = MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
  // Making the ship may already have used a bar, so the loop goes on from the current count. It
  // asks for more bars than the five there are, and the surplus calls must change nothing.
  const int handed = h.xuetiao_sum;
  for (int i = handed; i < 7; ++i) h.addXuetiao(enemy, "enemy");
  EXPECT_EQ(h.xuetiao_sum, 5);
  for (auto& bar : h.xuetiaos) EXPECT_EQ(bar->GetComponent<NGUIXuetiaoItem>()->ship.get(), &enemy);
}

TEST_F(HudTest, AMissionHasOneBarPerShipButThePlayers) {
  // Load and not Started, since the bars are made in the HUD's start step and need the mission
  // mode by then.
  PlayingButton& h = Load({true, false});
  // With a single ship the expected count would be zero and the loop below would check nothing.
  ASSERT_GT(game().sum, 1);
  EXPECT_EQ(h.xuetiaos.size(), static_cast<std::size_t>(game().sum - 1));
  for (auto& bar : h.xuetiaos) EXPECT_EQ(bar->transform().parent(), h.xuetiao_item->transform().parent());
}

TEST_F(HudTest, TutorialHasNoBars) {
  PlayingButton& h = Load({true, true});
  EXPECT_TRUE(h.xuetiaos.empty());
  ShipController& s = MakeShip("alone_ship_01", Vector3(50, 0, 50), 0.f, 2);
  // With no bars at all the call must return without counting up, otherwise xuetiao_sum would
  // point past the empty list.
  h.addXuetiao(s, "x");
  EXPECT_EQ(h.xuetiao_sum, 0);
}

// --- Start ---

TEST_F(HudTest, AMissionStartsPausedWithItsBriefingTheOthersRun) {
  struct Case {
    HudScene mode;
    bool paused;
  };
  for (const Case& c : std::vector<Case>{{{true, false}, true}, {{true, true}, false}, {{false, false}, false}}) {
    // The time scale is global and the mission case leaves it at 0, which would otherwise carry
    // over into the next case.
    engine::Time::timeScale(1.f);
    PlayingButton& h = Started(c.mode);
    EXPECT_EQ(engine::Time::timeScale(), c.paused ? 0.f : 1.f);
    EXPECT_EQ(Shown("mission_info"), c.paused);
    EXPECT_EQ(h.panel[0]->enabled(), !c.paused);
    EXPECT_FALSE(Shown("setting_panel"));
    EXPECT_FALSE(Shown("Mission_complete"));
    EXPECT_FALSE(h.shoot_ship->activeSelf());
  }
}

TEST_F(HudTest, EscapeAndClicksWaitForTheStart) {
  PlayingButton& h = Load();
  // Hidden by hand so that a panel showing after Escape could only have been opened by it. The
  // matching screen goes too, because leaving it is what a back step does while it shows.
  h.setting_panel->SetActive(false);
  h.matching->SetActive(false);
  Escape();
  EXPECT_FALSE(Shown("setting_panel"));
  // Before the start ButtonClick answers true to swallow the click. After GameStart the same
  // unknown name gives false, which shows that the name is now looked up.
  EXPECT_TRUE(ClickName("unknown_button"));  // "handled", nothing done
  h.GameStart();
  EXPECT_FALSE(ClickName("unknown_button"));
}

// --- Touches ---

TEST_F(HudTest, RudderReleaseOfTheSecondSideCentresIt) {
  Started();
  ShipController& s = Player();
  ASSERT_TRUE(ui::harness::Press("shoot_left_button"));
  EXPECT_EQ(s.move.x, -1.f);
  // Left is still held at this point. The later press wins, and its release sets the rudder to 0
  // and does not fall back to the held left side.
  ASSERT_TRUE(ui::harness::Press("shoot_right_button"));
  EXPECT_EQ(s.move.x, 1.f);
  ASSERT_TRUE(ui::harness::Release("shoot_right_button"));
  EXPECT_EQ(s.move.x, 0.f);
}

TEST_F(HudTest, FirePressSetsFireAndFireDownReleaseClearsFireOnly) {
  PlayingButton& h = Started();
  ShipController& s = Player();
  pao& guns = *s.paokong;
  auto& fire = *ui::harness::Find("shoot_fire_button");
  h.onPress(fire, true);
  EXPECT_TRUE(guns.fire);
  EXPECT_TRUE(guns.fire_down);
  // Cleared here as if the shot had been taken. fire says that the button is held, while fire_down
  // marks the moment of pressing, so a press reported again during the hold must not set it a
  // second time.
  guns.fire_down = false;
  h.onPress(fire, true);  // reported again while held
  EXPECT_FALSE(guns.fire_down);
  // Set again to show that a release ends fire but leaves a pending fire_down alone. A short tap
  // therefore still counts.
  guns.fire_down = true;
  h.onPress(fire, false);
  EXPECT_FALSE(guns.fire);
  EXPECT_TRUE(guns.fire_down);
  auto& yulei = *ui::harness::Find("shoot_yulei_button");
  h.onPress(yulei, true);
  EXPECT_TRUE(guns.yulei);
  h.onPress(yulei, false);
  EXPECT_FALSE(guns.yulei);
}

TEST_F(HudTest, AReleaseClearsHeldControlsAfterTheShipSank) {
  PlayingButton& h = Started();
  ShipController& s = Player();
  auto& fire = *ui::harness::Find("shoot_fire_button");
  auto& left = *ui::harness::Find("shoot_left_button");
  h.onPress(fire, true);
  h.onPress(left, true);
  // The ship sinks between press and release. If releases were ignored like presses, the guns
  // would go on firing and the rudder would stay over.
  s.hp = 0.f;
  h.onPress(fire, false);
  h.onPress(left, false);
  EXPECT_FALSE(s.paokong->fire);
  EXPECT_EQ(s.move.x, 0.f);
  h.onPress(left, true);  // a sunk ship takes no presses
  EXPECT_EQ(s.move.x, 0.f);
}

TEST_F(HudTest, InputBeforeThePlayerShipExistsDoesNothing) {
  PlayingButton& h = Started();
  h.onPress(*ui::harness::Find("shoot_fire_button"), true);
  // Far beyond the distance for a gear change. The check after the ship is made shows that this
  // drag was not kept for later.
  h.onDrag(*ui::harness::Find("dang_up_down"), Vector2(0, 500));
  // The clicks count as handled even though there is no ship to act on.
  EXPECT_TRUE(ClickName("shoot_up_button"));
  EXPECT_TRUE(ClickName("shoot_aim_button"));
  EXPECT_FALSE(Shown("aim_panel"));
  ShipController& s = Player();
  EXPECT_EQ(s.move.y, 0.f);
  // Starts away from zero so that the reset by the gear click can be seen.
  s.huandang_time = 3.f;
  EXPECT_TRUE(ClickName("shoot_up_button"));
  EXPECT_EQ(s.move.y, 1.f);
  EXPECT_EQ(s.huandang_time, 0.f);
  EXPECT_TRUE(ClickName("shoot_down_button"));
  EXPECT_EQ(s.move.y, -1.f);
}

TEST_F(HudTest, GearLeverDragChangesGearOnceItsHeightIsPassed) {
  PlayingButton& h = Started();
  ShipController& s = Player();
  auto& lever = *ui::harness::Find("dang_up_down");
  s.huandang_time = 5.f;
  // Drags add up until they pass the lever's height: 60 is not enough, 60 + 50 = 110 is. The gear
  // then changes once, huandang_time restarts, and the gathered drag goes back to 0 without
  // keeping the surplus.
  h.onDrag(lever, Vector2(0, 60));
  EXPECT_EQ(s.move.y, 0.f);
  EXPECT_FLOAT_EQ(h.tp, 60.f);
  h.onDrag(lever, Vector2(0, 50));
  EXPECT_EQ(s.move.y, 1.f);
  EXPECT_EQ(h.tp, 0.f);
  EXPECT_EQ(s.huandang_time, 0.f);
  h.onDrag(lever, Vector2(0, -70));
  h.onPress(lever, true);  // a press resets the gathered drag
  EXPECT_EQ(h.tp, 0.f);
  // Enough for one step down by itself, with the earlier -70 already discarded by the press.
  h.onDrag(lever, Vector2(0, -101));
  EXPECT_EQ(s.move.y, -1.f);
}

TEST_F(HudTest, CameraDragStartsAtAThirdAndARelaseRestartsIt) {
  PlayingButton& h = Started();
  Player();
  auto& area = *ui::harness::Find("scroll_area");
  // The first drag counts for a third, (30, 9) becoming (10, 3), which softens the start of a
  // camera movement. Later drags switch scroll on and then pass in full, until a release starts it
  // over.
  h.onDrag(area, Vector2(30, 9));
  EXPECT_EQ(game().ca->move, Vector2(10, 3));
  EXPECT_FALSE(h.scroll);
  Step();
  h.onDrag(area, Vector2(30, 9));
  EXPECT_TRUE(h.scroll);
  Step();
  h.onDrag(area, Vector2(30, 9));
  EXPECT_EQ(game().ca->move, Vector2(30, 9));
  h.onPress(area, false);
  EXPECT_FALSE(h.scroll);
  EXPECT_EQ(h.last_scroll_time, 0.f);
  // No frame has run since the full drag, so (10, 3) also shows that this drag was not added to
  // the old move.
  h.onDrag(area, Vector2(30, 9));
  EXPECT_EQ(game().ca->move, Vector2(10, 3));
}

TEST_F(HudTest, HarnessDragReachesTheCameraAndTheFrameClearsIt) {
  PlayingButton& h = Load();
  Player();
  // The battle has not started, so the drag reaches the camera but the HUD's frame work does not
  // yet clear it. After GameStart each frame has to reset the move, or the camera would keep
  // turning once the finger rests.
  ASSERT_TRUE(ui::harness::Drag("scroll_area", Vector2(60, 0)));
  EXPECT_NE(game().ca->move, Vector2(0, 0));  // not started: the HUD leaves it
  h.GameStart();
  Step();
  EXPECT_EQ(game().ca->move, Vector2(0, 0));
}

TEST_F(HudTest, TutorialFreezeStepsTurnPressesIntoNextAndGateTheCamera) {
  PlayingButton& h = Started({true, true});
  ShipController& s = Player();
  game().fresh_step = 5;
  // At this step the press belongs to the tutorial, so neither of the gun flags may be set.
  h.onPress(*ui::harness::Find("shoot_fire_button"), true);
  EXPECT_FALSE(s.paokong->fire);
  EXPECT_FALSE(s.paokong->fire_down);
  for (int step : {3, 5, 7, 8}) {
    game().fresh_step = step;
    game().ca->move = Vector2(0, 0);
    h.onDrag(*ui::harness::Find("scroll_area"), Vector2(30, 0));
    EXPECT_EQ(game().ca->move, Vector2(0, 0)) << step;
  }
  game().fresh_step = 9;
  // Step 9 does not block the camera by itself: the drag is refused while tu[4] is active and let
  // through once it is not.
  game().tu[4]->SetActive(true);
  h.onDrag(*ui::harness::Find("scroll_area"), Vector2(30, 0));
  EXPECT_EQ(game().ca->move, Vector2(0, 0));
  game().tu[4]->SetActive(false);
  h.onDrag(*ui::harness::Find("scroll_area"), Vector2(30, 0));
  // A third of 30, as for a first drag: the refused drags did not count as the start of a
  // movement.
  EXPECT_EQ(game().ca->move, Vector2(10, 0));
}

// --- Clicks and exits ---

TEST_F(HudTest, MissionClickRows) {
  PlayingButton& h = Started({true, false});
  EXPECT_FALSE(ClickName("unknown_button"));
  EXPECT_TRUE(ClickName("shoot_info_button"));
  // Handled in a mission, yet the info panel stays closed.
  EXPECT_FALSE(Shown("info_panel"));
  // The fire and rudder buttons do their work through onPress, but their clicks still have to be
  // reported as handled.
  EXPECT_TRUE(ClickName("shoot_fire_button"));
  EXPECT_TRUE(ClickName("shoot_left_button"));
  h.info_button->SetActive(false);
  ASSERT_TRUE(Click("help"));
  EXPECT_TRUE(Shown("help_panel"));
  EXPECT_TRUE(ui::harness::Find("help_panel_page")->activeSelf());
  EXPECT_FALSE(Shown("info_help"));
  EXPECT_TRUE(Shown("yulei_help"));
}

TEST_F(HudTest, OnlineQuitAsksFirstThenLeavesWithoutData) {
  Started();
  ASSERT_TRUE(Click("shoot_setting_icon"));
  EXPECT_TRUE(Shown("setting_panel"));
  EXPECT_EQ(engine::Time::timeScale(), 1.f);  // online runs on
  // Online the first click merely swaps the settings for the question, and quit_yes does the
  // leaving. In a mission "quit" leaves directly.
  ASSERT_TRUE(Click("quit"));
  EXPECT_TRUE(Shown("quit_panel"));
  EXPECT_FALSE(Shown("setting_panel"));
  ASSERT_TRUE(Click("quit_yes"));
  // The parameters are stored with the click, but the scene changes in the next frame.
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
  const engine::Value p = Loading();
  EXPECT_EQ(p.Map().Find("Scene")->AsString(), "test");
  EXPECT_FALSE(p.Map().Contains("Data"));
}

TEST_F(HudTest, EscapeClosesHelpThenTogglesTheSettingsPause) {
  PlayingButton& h = Started({true, false});
  Escape();  // closes the briefing and starts the clock
  EXPECT_FALSE(Shown("mission_info"));
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_TRUE(h.panel[0]->enabled());
  Escape();
  EXPECT_TRUE(Shown("setting_panel"));
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  ASSERT_TRUE(Click("help"));
  EXPECT_TRUE(Shown("help_panel"));
  EXPECT_FALSE(Shown("setting_panel"));
  // Closing the help goes straight back to the running battle. It does not reopen the settings it
  // was called from, and it must lift the pause they had set.
  Escape();
  EXPECT_FALSE(Shown("help_panel"));
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  Escape();
  EXPECT_TRUE(Shown("setting_panel"));
  Escape();
  EXPECT_FALSE(Shown("setting_panel"));
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(HudTest, TappingTheSettingsIconPausesAMission) {
  PlayingButton& h = Started({true, false});
  h.back();  // closes the briefing
  // Tap does not pass through the Click helper, so the debounce time has to be reset here as well.
  NGUIClick::lastTime = -10.f;
  ASSERT_TRUE(ui::harness::Tap("shoot_setting_icon"));
  EXPECT_TRUE(Shown("setting_panel"));
  EXPECT_TRUE(Shown("setting_panel_page"));
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
}

TEST_F(HudTest, MissionQuitCarriesTheResult) {
  Started({true, false});
  // No back step comes first: quitting works with the briefing still open and the time stopped.
  ASSERT_TRUE(Click("quit"));
  const engine::Value p = Loading();
  ASSERT_TRUE(p.Map().Contains("Data"));
  EXPECT_TRUE(p.Map().Find("Data")->Map().Contains("alone"));
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
}

TEST_F(HudTest, TutorialBackLeavesOnlyAtTheEndAndWithoutData) {
  Started({true, true});
  game().fresh_step = 7;
  ASSERT_TRUE(Click("back"));
  // Asks whether there is an entry at all, since before the last step the back button must not
  // store one. Step 11 is the end, where the same click leaves.
  EXPECT_FALSE(Korvel::Scenes::SceneManager::GetInstance().HasSceneParams("Loading"));
  EXPECT_TRUE(ClickName("shoot_info_button"));  // every tutorial click is handled
  game().fresh_step = 11;
  ASSERT_TRUE(Click("back"));
  EXPECT_FALSE(Loading().Map().Contains("Data"));
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
}

TEST_F(HudTest, TutorialSkipShowsTheRatingPanel) {
  Started({true, true});
  game().fresh_step = 3;
  ASSERT_TRUE(Click("skip"));
  // Skipping jumps from step 3 straight to the last one, the step at which the tutorial can be
  // left.
  EXPECT_EQ(game().fresh_step, 11);
  EXPECT_TRUE(Shown("rate_panel"));
  EXPECT_FALSE(Shown("all"));
}

// The rating button leaves, opens the store page and counts the click; a host that cannot open
// the page only costs the page.
TEST_F(HudTest, RateButtonLeavesAndCountsTheClickWhateverTheHost) {
  for (bool host_fails : {false, true}) {
    SCOPED_TRACE(host_fails ? "host fails" : "host answers");
    // The parameters survive a scene change, so without this the second pass could pass on what
    // the first one stored.
    Korvel::Scenes::SceneManager::GetInstance().RemoveSceneParams("Loading");
    Started({true, true});
    auto analytics = analytics::Agent::Current().AttachRecorder();
    if (host_fails) host::Activity::Current().Script("rate", host::Answer::Failure("no store"));
    // Drops earlier messages, so the warning found below must come from this pass's click.
    log_.Clear();
    game().fresh_step = 11;
    hud().rate();
    ASSERT_TRUE(Click("rate_button"));
    EXPECT_EQ(host::Activity::Current().CallCount("rate"), 1u);
    EXPECT_EQ(analytics->Count("Rate_Click"), 1u);
    EXPECT_EQ(log_.Contains("no rating page"), host_fails);
    EXPECT_FALSE(Loading().Map().Contains("Data"));
    Step();
    EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
    // The host object is shared between passes and tests. A script left behind would make later
    // calls fail, and old calls would spoil the count of 1.
    host::Activity::Current().ClearScript("rate");
    host::Activity::Current().ClearCalls();
  }
}

TEST_F(HudTest, OnlineResultWaitsForEscapeAndMatchingEscapeLeaves) {
  PlayingButton& h = Started();
  // Started hides the matching screen, so it is shown again to put the HUD back into the waiting
  // state. From there a back step quits at once and without a result.
  ui::harness::Find("matching")->SetActive(true);
  h.back();
  EXPECT_TRUE(game().quit);
  EXPECT_FALSE(Loading().Map().Contains("Data"));

  // Clears the entry of the first half, so that the result read below can only come from the game
  // over event.
  Korvel::Scenes::SceneManager::GetInstance().RemoveSceneParams("Loading");
  // A new scene brings a new HUD, so h must not be used from here on.
  PlayingButton& again = Started();
  net::Event::fireOut("onGameOver", {engine::Value(engine::ValueMap{{"win", engine::Value(true)}})});
  net::Event::ProcessOutEvents();
  EXPECT_TRUE(again.over);
  EXPECT_TRUE(Shown("info_panel"));
  EXPECT_FALSE(game().ca->enabled());
  EXPECT_EQ(game().time, 0.f);
  // The result is stored as soon as the event arrives, although the scene stays until Escape. The
  // three frames below make sure that nothing leaves earlier.
  EXPECT_TRUE(Loading().Map().Find("Data")->Map().Contains("win"));
  Step(1.f / 60.f, 3);
  EXPECT_NE(engine::SceneManager::GetActiveSceneName(), "Loading");
  Escape();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
  EXPECT_TRUE(Loading().Map().Find("Data")->Map().Contains("win"));
}

TEST_F(HudTest, BackToAccountLeavesAtOnce) {
  Started();
  net::Event::fireOut("onBackToAccount", {engine::Value(engine::EntityId{5})});
  net::Event::ProcessOutEvents();
  Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Loading");
  EXPECT_FALSE(Loading().Map().Contains("Data"));
}

TEST_F(HudTest, DestroyingTheHudRestoresTimeScale) {
  Started({true, false});
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  // The briefing still holds the time at 0. A HUD destroyed in this state must let go of the
  // pause, or the next scene would stand still, and must remove its event handlers, or a later
  // event would reach an object that is gone.
  engine::Destroy(&hud().gameObject());
  Step();
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_EQ(net::Event::outHandlerCount("onGameOver"), 0u);
}

TEST_F(HudTest, KilledByShowsTheNameAsTyped) {
  PlayingButton& h = Started();
  // The name holds colour markup typed by a player. It has to appear as plain characters and must
  // not colour the label, so part of the tag must survive StrippedText, which takes real markup
  // out.
  net::Event::fireOut("KilledBy", {engine::Value("[00ff00]Bob[-]")});
  net::Event::ProcessOutEvents();
  const std::string shown = h.killed_by_txt->StrippedText();
  EXPECT_NE(shown.find("00ff00]Bob"), std::string::npos) << shown;
  // A match at position 0 means that the text starts with these words.
  EXPECT_EQ(shown.rfind("killed by ", 0), 0u);
  h.KilledBy("Ann");
  EXPECT_EQ(h.killed_by_txt->text(), "killed by [ff0000]Ann[-]");
}

TEST_F(HudTest, DeathOverlayOnlyOnline) {
  PlayingButton& h = Started();
  h.Die(true);
  EXPECT_TRUE(Shown("die"));
  h.Die(false);
  EXPECT_FALSE(Shown("die"));
  // Switching the flag on the running HUD is enough, so the mode is looked up at the time of the
  // call.
  game().ai = true;
  h.Die(true);
  EXPECT_FALSE(Shown("die"));
}

TEST_F(HudTest, ScoreboardRowsPerSideAreBounded) {
  PlayingButton& h = Started();
  // A side has three rows. The fourth player is dropped and t1 stays at 3, so the first side
  // cannot spill into the rows of the second.
  for (int i = 0; i < 4; ++i) h.addPlayer(engine::EntityId{10 + i}, true);
  EXPECT_EQ(h.t1, 3);
  h.addPlayer(engine::EntityId{20}, false);
  EXPECT_EQ(h.t2, 1);
  // The second side starts at row 3, so its second player needs row 3 + 1 = 4, while four entries
  // end at row 3. The call must leave t2 as it was.
  h.players.resize(4);
  h.addPlayer(engine::EntityId{21}, false);  // row 4 is missing from this scene
  EXPECT_EQ(h.t2, 1);
}

TEST_F(HudTest, SetShipBindsOneGaugePerTurret) {
  PlayingButton& h = Started();
  // Cut down before Player binds the ship, so setShip finds one gauge, and the first turret must
  // be the one to get it.
  h.conditions.resize(1);
  ShipController& s = Player();
  ASSERT_TRUE(s.paokong);
  ASSERT_FALSE(s.paokong->paotas.empty());
  EXPECT_EQ(h.conditions[0]->p.get(), s.paokong->paotas[0].get());
  EXPECT_TRUE(h.conditions[0]->gameObject().activeSelf());
}

// The fleet's six-turret cruiser: every turret has its own gauge, showing that turret's reload.
TEST_F(HudTest, ASixTurretShipGetsAGaugePerTurret) {
  PlayingButton& h = Started();
  env().Ship(2);
  ShipController& s = MakeShip("", Vector3(0, 0, 0), 0.f, 0);
  Step();
  ASSERT_TRUE(s.paokong);
  const auto& turrets = s.paokong->paotas;
  ASSERT_EQ(turrets.size(), 6u);
  // Only warnings from setShip itself are to be counted, such as one about turrets without a
  // gauge.
  log_.Clear();
  h.setShip(s);
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Warning), 0u);
  ASSERT_EQ(h.conditions.size(), 6u);
  for (std::size_t i = 0; i < turrets.size(); ++i) {
    turrets[i]->reload_time = 6.f;
    // time is what is left of the reload: turret 2 has 4 of 6 seconds to go and so shows 1 - 4/6,
    // about 0.33. Different values per turret reveal a gauge that is bound to the wrong one.
    turrets[i]->time = 6.f - static_cast<float>(i);  // turret i is i sixths loaded
  }
  // One very short frame lets the gauges update while the reloads hardly move. The tolerance of
  // 0.01 corresponds to 0.06 s of a six second reload.
  Step(0.001f);
  for (std::size_t i = 0; i < turrets.size(); ++i) {
    SCOPED_TRACE("turret " + std::to_string(i));
    Condition& gauge = *h.conditions[i];
    EXPECT_EQ(gauge.p.get(), turrets[i].get());
    // Looks at the parents too, since a gauge under a hidden parent would be bound but not
    // visible.
    EXPECT_TRUE(gauge.gameObject().activeInHierarchy());
    ASSERT_TRUE(gauge.context);
    EXPECT_NEAR(gauge.context->fillAmount(), static_cast<float>(i) / 6.f, 0.01f);
  }
}

TEST_F(HudTest, ScopeClickShowsTheAimPanel) {
  Started();
  // Needed for the click to work: without a ship the scope button is handled but opens nothing.
  // The same button opens and closes the panel.
  Player();
  ASSERT_TRUE(Click("shoot_aim_button"));
  EXPECT_TRUE(Shown("aim_panel"));
  ASSERT_TRUE(Click("shoot_aim_button"));
  EXPECT_FALSE(Shown("aim_panel"));
}

}  // namespace
