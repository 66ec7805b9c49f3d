/*
 * Plays the server's part against a running client and checks what the battle scene makes of it.
 * The tests create entities by id, change their properties, move them or call their methods, then
 * step frames so that the queued events arrive, and finally read the ships, shells, torpedoes and
 * crates built for them. The battle's GameController, reached through its static instance, is the
 * state shared by most tests, and Player() normally comes first because other entities are judged
 * against the player's ship. Entity positions are in server units, and the scene shows them ten
 * times larger. A second fixture looks the other way, at the calls the client sends through a
 * recording transport.
 */
#include "online/world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "analytics/agent.h"
#include "analytics/recorder.h"
#include "battle/battle_sound.h"
#include "battle/box.h"
#include "battle/camera_controller.h"
#include "battle/changjing.h"
#include "battle/game_controller.h"
#include "battle/hud_widgets.h"
#include "battle/pao.h"
#include "battle/paodan.h"
#include "battle/paota.h"
#include "battle/playing_button.h"
#include "battle/ship_animation.h"
#include "battle/ship_controller.h"
#include "battle/torpedo.h"
#include "content/my_environment.h"
#include "content/my_util.h"
#include "content/ship_info.h"
#include "core/file_utils.h"
#include "online/avatar.h"
#include "online/game_entity.h"
#include "online/online_test_fixture.h"
#include "ui/sprite.h"

namespace online::testing {
namespace {

using engine::Ref;
using engine::Vector3;
using Korvel::Constant::MyEnvironment;
using V = engine::Value;

// A complete set of ship properties in the value kinds the client expects. The kind matters as
// much as the number: EntitiesThatBuildNothing removes "speed" or turns "team" into a float, and
// either change alone is enough for no ship to be built. Speeds and distances are in server units,
// so 1.5 is read back as a max_speed of 15.
engine::ValueMap ShipProps(int model, int team, const char* name) {
  return {{"modelID", V(model)},
          {"name", V(name)},
          {"team", V(team)},
          {"speed", V(1.5f)},
          {"angle_speed", V(20.f)},
          {"reload_time", V(3.f)},
          {"torpedo_reload_time", V(10.f)},
          {"max_attack_distance", V(12.f)},
          {"detected_distance", V(8.f)},
          {"be_detected_distance", V(6.f)},
          {"paodan_max_time", V(4.f)},
          {"yulei_num", V(3)},
          {"HP", V(800)},
          {"HP_Max", V(1000)},
          {"moveSpeed", V(std::uint8_t{40})},
          {"kills", V(0)},
          {"death", V(0)},
          {"damage", V(0)}};
}

class WorldTest : public OnlineTest {
 protected:
  // The client and its transport are up before the scene is loaded, and the scene has to be loaded
  // before GameController::instance can be used. A failed ASSERT here makes googletest skip the
  // test body, so game() is not called on a null instance.
  void SetUp() override {
    OnlineTest::SetUp();
    StartClient();
    transport = Open();
    LoadScene("ri");
    ASSERT_TRUE(GameController::instance);
  }

  GameController& game() { return *GameController::instance; }
  // One step is 0.02 s of game time. Events and property changes made by a test are generally
  // looked for only after at least one such step.
  void Frame(int n = 1) { Step(0.02f, n); }

  // The player's avatar (id 10), entered; model 10005, team 0.
  Avatar& Player(engine::ValueMap props = ShipProps(10005, 0, "me")) {
    // The cast is to a reference, so an entity of another class throws std::bad_cast instead of
    // giving null. Position and direction are set before EnterWorld() so that the ship is built in
    // its place: (3, 0, 4) here becomes (30, 0, 40) in the scene, and the 90 in the direction's z
    // becomes a turn about the scene's y axis.
    auto& a = dynamic_cast<Avatar&>(Create(10, "Avatar", true, std::move(props)));
    a.position(Vector3(3.f, 0.f, 4.f));
    a.direction(Vector3(0.f, 0.f, 90.f));
    EnterWorld(10);
    Frame();
    return a;
  }
  // The counterpart of Player() for everything that is not the client's own entity. It steps a
  // frame after entering, so a test that must see the state before that step has to create and
  // enter the entity by hand, as the turret test does.
  EGameObject& Enter(std::int32_t id, std::string_view type, engine::ValueMap props,
                     const Vector3& at = Vector3(0.f), const Vector3& dir = Vector3(0.f)) {
    EGameObject& e = Create(id, type, false, std::move(props));
    e.position(at);
    e.direction(dir);
    EnterWorld(id);
    Frame();
    return e;
  }
  // Gives null when the entity, its scene object or the component is absent, so tests can assert
  // on the result. The pointer does not own the ship and should not be kept past the entity's
  // scene object.
  ShipController* ShipOf(std::int32_t id) {
    EGameObject* e = EGameObject::Find(id);
    return e && e->renderObj ? e->renderObj->GetComponent<ShipController>().get() : nullptr;
  }
  GameEntity* MirrorOf(std::int32_t id) {
    EGameObject* e = EGameObject::Find(id);
    return e && e->renderObj ? e->renderObj->GetComponent<GameEntity>().get() : nullptr;
  }

  // Counts the "Baozha" sounds since the last battle::Sound::Clear(), each comparison adding 0 or
  // 1. Tests clear the list first, or earlier sounds would be counted too.
  static int Explosions() {
    int n = 0;
    for (const auto& s : battle::Sound::Played()) n += s.name == "Baozha";
    return n;
  }

  std::shared_ptr<net::RecordingTransport> transport;
};

TEST_F(WorldTest, ThePlayersShipIsBuiltFromItsAvatar) {
  Avatar& me = Player();
  ASSERT_TRUE(me.renderObj);
  EXPECT_EQ(me.renderObj->name(), "player_me");
  ShipController* ship = ShipOf(10);
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(game().ship.get(), ship);
  EXPECT_TRUE(ship->isPlayer);
  EXPECT_FALSE(ship->ai);
  // Server values are scaled by ten on the way in: 1.5 becomes 15, the attack distance 12 becomes
  // 120 and the detection distance 8 becomes 80. The shell time of 4 is a duration and stays as it
  // is.
  EXPECT_FLOAT_EQ(ship->max_speed, 15.f);
  EXPECT_FLOAT_EQ(ship->paodan_time, 4.f);
  EXPECT_FLOAT_EQ(ship->max_attack_distance, 120.f);
  EXPECT_FLOAT_EQ(ship->attack_distance, 90.f);
  EXPECT_FLOAT_EQ(ship->detected_distance, 80.f);
  EXPECT_EQ(ship->yulei_num, 3);
  EXPECT_TRUE(ship->item);  // registered as the player's ship
  GameEntity* m = MirrorOf(10);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->isPlayer && m->entityEnabled);
  EXPECT_EQ(m->en, me.ref());
  EXPECT_EQ(m->hp, 800);
  EXPECT_EQ(ship->transform().position(), Vector3(30.f, 0.f, 40.f));
  EXPECT_NEAR(ship->transform().eulerAngles().y, 90.f, 1e-3f);
  EXPECT_EQ(me.ship.get(), ship);  // the ship names itself to its entity when it starts
  // The ship takes the server's hit points once the HUD has started the battle.
  game().ui->start = true;
  Frame();
  EXPECT_FLOAT_EQ(ship->hp, 800.f);
  EXPECT_FLOAT_EQ(ship->max_hp, 1000.f);
}

// The entity's counts are the authority and the ship's fields are copies refreshed at every step
// once the battle has started. That is why a local change does not last and why a value of the
// wrong kind leaves the last good number standing.
TEST_F(WorldTest, AShipsScoresFollowItsEntity) {
  Player();
  ShipController* ship = ShipOf(10);
  ASSERT_NE(ship, nullptr);
  game().ui->start = true;
  Frame();
  EXPECT_EQ(ship->kills, 0);
  // Each update shows on the next step, whichever property changed last.
  Set(10, "kills", V(2));
  Frame();
  EXPECT_EQ(ship->kills, 2);
  Set(10, "damage", V(350));
  Set(10, "death", V(1));
  Frame();
  EXPECT_EQ(ship->kills, 2);
  EXPECT_EQ(ship->death, 1);
  EXPECT_EQ(ship->damage, 350);
  // A count this side made up is put back to the server's at the next step.
  ship->kills = 7;
  Frame();
  EXPECT_EQ(ship->kills, 2);
  // A value that is no whole number leaves the ship's own.
  Set(10, "kills", V("many"));
  Frame();
  EXPECT_EQ(ship->kills, 2);
  Set(10, "kills", V(3));
  Frame();
  EXPECT_EQ(ship->kills, 3);
}

TEST_F(WorldTest, OtherShipsJoinTheirSide) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 0, "mate"), Vector3(1.f, 0.f, 1.f), Vector3(0.f, 0.f, -90.f));
  Enter(12, "Avatar", ShipProps(10012, 1, "foe"), Vector3(-1.f, 0.f, 1.f));
  ShipController* mate = ShipOf(11);
  ShipController* foe = ShipOf(12);
  ASSERT_TRUE(mate && foe);
  EXPECT_EQ(mate->gameObject().name(), "player_mate");
  EXPECT_TRUE(mate->friend_);
  EXPECT_FALSE(foe->friend_);
  // Finding the item exactly once shows both that the foe was listed and that it was not listed
  // twice.
  EXPECT_EQ(std::count(game().enemy_ships->begin(), game().enemy_ships->end(), foe->item), 1);
  // The heading was given as -90, and the scene reports the same turn as 270, since -90 + 360 =
  // 270.
  EXPECT_NEAR(MirrorOf(11)->eulerAngles().y, 270.f, 1e-3f);
  EXPECT_EQ(MirrorOf(11)->position(), Vector3(1.f, 0.f, 1.f));
  EXPECT_EQ(dynamic_cast<Avatar*>(EGameObject::Find(12))->team, 1);
  // Smoothing holds it where it entered until the server moves it.
  Frame(10);
  EXPECT_EQ(MirrorOf(11)->position(), Vector3(1.f, 0.f, 1.f));
}

TEST_F(WorldTest, AShellStartsAtItsTurretWithTheDecodedAim) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 1, "foe"));
  Frame();  // the turrets number themselves
  ShipController* foe = ShipOf(11);
  ASSERT_NE(foe, nullptr);
  // Cleared beforehand so that the later check proves the shell itself reveals the ship that fired
  // it.
  foe->detected = false;
  const std::size_t pooled = game().paodans.size();
  // Delivered by hand: the ship's own visibility step would hide it again within the frame.
  Create(30, "Paodan", false, {{"modelID", V(90000)}, {"ship_id", V(11)}, {"code_a", V(32003000)}, {"code_b", V(2031567)}});
  EnterWorld(30);
  // Delivers the waiting events without stepping the scene, which is what keeps the ship's own
  // update from running between the launch and the checks.
  net::Event::ProcessOutEvents();
  ASSERT_TRUE(net::App::findEntity(30)->renderObj);
  // One fewer in the pool means the shell was taken from it and not newly made.
  EXPECT_EQ(game().paodans.size(), pooled - 1);
  EXPECT_TRUE(foe->detected);
  auto shell = net::App::findEntity(30)->renderObj->GetComponent<paodan>();
  EXPECT_EQ(shell->team, 1);
  EXPECT_EQ(MirrorOf(30)->team, 1);
  EXPECT_EQ(MirrorOf(30)->en.id, 30);
  // Launched at turret 4's muzzle toward its aim offset plus (20, 2.031567, 0), arriving after 5.67 s.
  paota& turret = *foe->paokong->hash.at(4);
  turret.start = 0;
  const std::vector<Vector3> muzzle = turret.StartPosition();
  // The expected numbers can be read against code_b: 2031567 / 1000000 is the height 2.031567, and
  // its last three digits, 567, over 100 are the flight time of 5.67 s. The offset is added to the
  // muzzle position, so the shell must be exactly there when that time has passed.
  const Vector3 target = muzzle[1] + Vector3(20.f, 2.031567f, 0.f);
  const Vector3 at = shell->CalcPosition(5.67f);
  EXPECT_NEAR(at.x, target.x, 1e-3f);
  EXPECT_NEAR(at.y, target.y, 1e-3f);
  EXPECT_NEAR(at.z, target.z, 1e-3f);
}

// Ship 11 is not entered in this test, yet its torpedo is still built, unlike a shell, which needs
// its ship. The launch sound is expected just for the torpedo of the player's own ship, 10. The
// ship id is sent as text here and as a number in other tests, so both forms have to be
// understood.
TEST_F(WorldTest, TorpedoLaunchData) {
  Player();
  struct Case {
    std::int32_t code_b;
    Vector3 heading;
    std::int32_t ship_id;
    bool sound;
  };
  const Case cases[] = {{3100200, Vector3(100.f, 0.f, 200.f), 10, true}, {100200, Vector3(-100.f, 0.f, -200.f), 11, false}};
  std::int32_t id = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_b);
    // The list of played sounds carries over from one case to the next unless it is emptied.
    battle::Sound::Clear();
    Enter(id, "Torpedo", {{"modelID", V(80001)}, {"ship_id", V(std::to_string(c.ship_id))}, {"code_a", V(30003000)},
                          {"code_b", V(c.code_b)}});
    auto t = net::App::findEntity(id)->renderObj->GetComponent<torpedo>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->s_position, Vector3(0.f));
    // The heading gives the direction alone and the length is fixed at 7. For (100, 0, 200), whose
    // length is about 223.6, that makes roughly (3.13, 0, 6.26); the second case is the same with
    // both signs turned.
    const Vector3 expected = engine::Normalized(c.heading) * 7.f;
    EXPECT_NEAR(t->dir.x, expected.x, 1e-4f);
    EXPECT_NEAR(t->dir.z, expected.z, 1e-4f);
    int launches = 0;
    for (const auto& s : battle::Sound::Played()) launches += s.name == "Yulei";
    EXPECT_EQ(launches, c.sound ? 1 : 0);
    ++id;
  }
}

TEST_F(WorldTest, ACrateTakesTheTemplateAndIconOfItsType) {
  Player();
  Enter(50, "Box", {{"modelID", V(70000)}, {"type", V(3)}}, Vector3(2.f, 0.f, 2.f));
  Ref<engine::GameObject> crate = net::App::findEntity(50)->renderObj;
  ASSERT_TRUE(crate);
  EXPECT_EQ(crate->name(), "Box50");
  EXPECT_EQ(crate->transform().position(), Vector3(20.f, 0.f, 20.f));
  auto b = crate->GetComponent<::box>();
  ASSERT_TRUE(b && b->icon);
  EXPECT_EQ(b->icon->GetComponent<ui::Sprite>()->spriteName(), "xiaotu_sudu");
  EXPECT_EQ(b->type, 3);
}

// Every case must be refused whole. The object and pool counts are compared after the loop, so an
// object left half built, or a shell taken from the pool and then dropped, would show up even
// though the entity itself has no scene object.
TEST_F(WorldTest, EntitiesThatBuildNothing) {
  Player();
  // Needed by the case with a missing turret: with ship 11 present, that shell can fail on the
  // turret and not on an unknown ship.
  Enter(11, "Avatar", ShipProps(10004, 1, "foe"));
  Frame();
  struct Case {
    const char* name;
    const char* type;
    engine::ValueMap props;
  };
  engine::ValueMap no_speed = ShipProps(10003, 1, "x");
  no_speed.Erase("speed");
  engine::ValueMap float_team = ShipProps(10003, 1, "x");
  // The number is still 1, but as a float it no longer counts as a team.
  float_team.Set("team", V(1.f));
  const std::vector<Case> cases = {
      {"model 50000", "Avatar", ShipProps(50000, 1, "x")},
      {"model 20000", "Avatar", ShipProps(20000, 1, "x")},
      {"no ship template", "Avatar", ShipProps(10099, 1, "x")},
      {"a stat missing", "Avatar", no_speed},
      {"a stat of another kind", "Avatar", float_team},
      {"no modelID", "Avatar", {{"name", V("x")}}},
      {"shell of an unknown ship", "Paodan", {{"modelID", V(90000)}, {"ship_id", V(77)}, {"code_a", V(1)}, {"code_b", V(0)}}},
      {"shell of a turret the ship lacks", "Paodan",
       {{"modelID", V(90000)}, {"ship_id", V(11)}, {"code_a", V(32003000)}, {"code_b", V(90000)}}},
      {"crate of type 9", "Box", {{"modelID", V(70000)}, {"type", V(9)}}},
      {"crate without a type", "Box", {{"modelID", V(70000)}}},
  };
  const std::size_t objects = engine::Engine::Current().objectCount();
  const std::size_t shells = game().paodans.size();
  std::int32_t id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Enter(id, c.type, c.props, Vector3(5.f, 0.f, 5.f));
    EXPECT_FALSE(net::App::findEntity(id)->renderObj);
    // The entity still exists without a scene object, and the server may go on moving it, so a
    // jump must be harmless too.
    Place(id, Vector3(6.f, 0.f, 6.f), Vector3(0.f), true);
    Frame();
    ++id;
  }
  EXPECT_EQ(engine::Engine::Current().objectCount(), objects);
  EXPECT_EQ(game().paodans.size(), shells);
}

TEST_F(WorldTest, EmptyPoolsSkipTheShellOrTorpedo) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 1, "foe"));
  Frame();
  // Keeps hold of what is taken from the pools, which stay empty for the rest of the test.
  std::vector<Ref<engine::GameObject>> taken;
  while (!game().paodans.empty()) taken.push_back(game().getPaodan(Vector3(0.f)));
  while (!game().yuleis.empty()) taken.push_back(game().getYulei(Vector3(0.f)));
  // Measured after the draining, so that the later comparison shows an empty pool is not topped up
  // with new objects.
  const std::size_t objects = engine::Engine::Current().objectCount();
  Enter(30, "Paodan", {{"modelID", V(90000)}, {"ship_id", V(11)}, {"code_a", V(32003000)}, {"code_b", V(31000)}});
  Enter(40, "Torpedo", {{"modelID", V(80000)}, {"ship_id", V(11)}, {"code_a", V(30003000)}, {"code_b", V(100200)}});
  EXPECT_FALSE(net::App::findEntity(30)->renderObj);
  EXPECT_FALSE(net::App::findEntity(40)->renderObj);
  EXPECT_EQ(engine::Engine::Current().objectCount(), objects);
  EXPECT_TRUE(log_.Contains("is not shown"));
  // Their later reports find no scene object and change nothing.
  Call(30, "onBoom", {V(1.f)});
  Call(40, "Dispear");
  Frame();
  EXPECT_TRUE(game().paodans.empty());
  EXPECT_TRUE(game().yuleis.empty());
}

// A refused number leaves the way open for a later valid one, but the first map that is built
// stays: after 2 has been accepted, 3 changes neither the object nor its number.
TEST_F(WorldTest, TheServersMapIsBuiltOnce) {
  Player();
  net::Event::fireOut("onLoadChangejing", {V(9)});  // no such map
  Frame();
  EXPECT_FALSE(game().changjing);
  EXPECT_TRUE(log_.Contains("no map is built"));
  Call(10, "onLoadChangejing", {V(2)});
  Frame();
  ASSERT_TRUE(game().changjing);
  Changjing* first = game().changjing.get();
  Call(10, "onLoadChangejing", {V(3)});
  Frame();
  EXPECT_EQ(game().changjing.get(), first);
  EXPECT_EQ(game().changjing->num, 2);
}

TEST_F(WorldTest, ShellBurstsAndDisappearances) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 1, "foe"));
  Frame();
  const std::size_t pooled = game().paodans.size();
  Enter(30, "Paodan", {{"modelID", V(90000)}, {"ship_id", V(11)}, {"code_a", V(32003000)}, {"code_b", V(31000)}});
  // Taken now because the burst detaches the object from its entity at once, while the test still
  // has to follow the shell until it explodes.
  Ref<engine::GameObject> obj = net::App::findEntity(30)->renderObj;
  auto shell = obj->GetComponent<paodan>();
  // Puts the shell 1.5 s into its flight, with the burst set for 2 s. The frame after the call and
  // the 0.44 s step bring it to about 1.96 s, still silent; the next 0.1 s brings it to about 2.06
  // s, past the burst. Changing the frame length or either step shifts this narrow margin.
  shell->t = 1.5f;
  battle::Sound::Clear();
  Call(30, "onBoom", {V(2.f)});
  Frame();
  EXPECT_FALSE(net::App::findEntity(30)->renderObj);
  EXPECT_EQ(game().paodans.size(), pooled);  // back at once
  EXPECT_TRUE(shell->isbaozha);
  EXPECT_EQ(Explosions(), 0);  // the burst waits for the shell's time
  StepSeconds(0.44f, 50.f);
  EXPECT_EQ(Explosions(), 0);
  StepSeconds(0.1f, 50.f);
  EXPECT_EQ(Explosions(), 1);

  // Shells and torpedoes that leave the view go back to their pools.
  Enter(31, "Paodan", {{"modelID", V(90000)}, {"ship_id", V(11)}, {"code_a", V(32003000)}, {"code_b", V(31000)}});
  Enter(41, "Torpedo", {{"modelID", V(80000)}, {"ship_id", V(11)}, {"code_a", V(30003000)}, {"code_b", V(100200)}});
  // Counted while torpedo 41 is already out, hence the + 1 below. The shell count in pooled dates
  // from before any launch, so there the two must be equal.
  const std::size_t torpedoes = game().yuleis.size();
  LeaveWorld(31);
  LeaveWorld(41);
  Frame();
  EXPECT_EQ(game().paodans.size(), pooled);
  EXPECT_EQ(game().yuleis.size(), torpedoes + 1);

  // Once the battle is being left, a burst changes nothing.
  Enter(32, "Paodan", {{"modelID", V(90000)}, {"ship_id", V(11)}, {"code_a", V(32003000)}, {"code_b", V(31000)}});
  // Set after shell 32 has entered, so there is a scene object to keep. Both reports would
  // normally take it away from the entity.
  game().quit = true;
  Call(32, "onBoom", {V(2.f)});
  Call(32, "paodanDispear");
  Frame();
  EXPECT_TRUE(net::App::findEntity(32)->renderObj);
}

// Unlike a shell, a torpedo does not wait for a time of its own: it is back in the pool and the
// explosion is heard within one frame of the call.
TEST_F(WorldTest, TorpedoBoomShowsAnExplosionWhereItRan) {
  Player();
  Enter(41, "Torpedo", {{"modelID", V(80000)}, {"ship_id", V(11)}, {"code_a", V(30003000)}, {"code_b", V(3100200)}});
  const std::size_t torpedoes = game().yuleis.size();
  battle::Sound::Clear();
  Call(41, "onBoom", {V(1.f)});
  Frame();
  EXPECT_EQ(game().yuleis.size(), torpedoes + 1);
  EXPECT_EQ(Explosions(), 1);
}

TEST_F(WorldTest, MovementUpdatesEstimateSpeedOnlyOverTime) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 1, "foe"));
  GameEntity& m = *MirrorOf(11);
  EXPECT_FLOAT_EQ(m.speed, 4.f);  // "moveSpeed" 40
  Place(11, Vector3(1.f, 0.f, 0.f), Vector3(0.f), false);
  Frame();
  EXPECT_EQ(m.destPosition, Vector3(1.f, 0.f, 0.f));
  EXPECT_EQ(m.move_speed, Vector3(0.f));  // the first update has nothing to compare with
  const float first = m.last_time;
  StepSeconds(0.5f, 50.f);
  Place(11, Vector3(2.f, 0.f, 0.f), Vector3(0.f, 0.f, 45.f), false);
  Frame();
  // The estimate is the distance between two updates over the time between them, in server units:
  // x went from 1 to 2, so the speed is 1 divided by that interval and not 10. The interval is
  // read from the mirror's own clock, since the exact frame of delivery affects it.
  EXPECT_NEAR(m.move_speed.x, 1.f / (m.last_time - first), 1e-3f);
  EXPECT_NEAR(m.destDirection.y, 45.f, 1e-4f);
  // Two updates delivered in one frame: no interval, no new speed.
  const Vector3 before = m.move_speed;
  Place(11, Vector3(3.f, 0.f, 0.f), Vector3(0.f), false);
  Place(11, Vector3(4.f, 0.f, 0.f), Vector3(0.f), false);
  Frame();
  // The first of the pair comes a frame after the previous update and so does give a new speed,
  // which is why the value must differ. The second arrives with no time elapsed, and dividing by
  // that would leave an infinite or undefined speed.
  EXPECT_TRUE(std::isfinite(m.move_speed.x));
  EXPECT_NE(m.move_speed, before);
  // A jump places the mirror at once and clears the estimate.
  Place(11, Vector3(9.f, 0.f, 9.f), Vector3(0.f), true);
  Frame();
  EXPECT_EQ(m.move_speed, Vector3(0.f));
  EXPECT_EQ(m.transform().position(), Vector3(90.f, 0.f, 90.f));
}

// Control makes the ship computer-driven on this client and puts it on the list of entities whose
// fire is reported. The player's own ship is on that list by itself, so a count of 1 for id 10
// shows that the ignored call added no duplicate.
TEST_F(WorldTest, ControlHandsTheShipToThisClient) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 1, "foe"));
  Control(10, true);  // the player's own: ignored
  Control(11, true);
  Frame();
  EXPECT_TRUE(MirrorOf(11)->isControl);
  EXPECT_TRUE(ShipOf(11)->ai);
  EXPECT_EQ(std::count(game().entities.begin(), game().entities.end(), engine::EntityId{11}), 1);
  EXPECT_EQ(std::count(game().entities.begin(), game().entities.end(), engine::EntityId{10}), 1);  // queued itself
  // While the ship is controlled here, its position travels from the client to the entity. The
  // event takes server units, so the entity holds (5, 0, 6) unscaled.
  net::Event::fireIn("changePosition", {V(engine::EntityId{11}), V(Vector3(5.f, 0.f, 6.f)), V(Vector3(0.f, 0.f, 30.f))});
  Frame();
  EXPECT_EQ(net::App::findEntity(11)->position(), Vector3(5.f, 0.f, 6.f));
  Control(11, false);
  Frame();
  EXPECT_FALSE(MirrorOf(11)->isControl);
  EXPECT_FALSE(ShipOf(11)->ai);
}

TEST_F(WorldTest, SinkingRespawnAndCrateBuffs) {
  Player();
  // The same ship object lives through sinking and respawn, so the reference stays good for the
  // whole test.
  ShipController& me = *ShipOf(10);
  game().ui->gongji->on(30);
  Call(10, "die");
  Frame();
  EXPECT_TRUE(me.GetComponent<ShipAnimation>()->dead);
  EXPECT_FALSE(game().ui->gongji->gameObject().activeSelf());
  Call(10, "onRelive", {V(Vector3(7.f, 0.f, 8.f)), V(Vector3(0.f, 180.f, 0.f))});
  Frame();
  EXPECT_FALSE(me.GetComponent<ShipAnimation>()->dead);
  EXPECT_EQ(MirrorOf(10)->destPosition, Vector3(7.f, 0.f, 8.f));
  EXPECT_EQ(me.transform().position(), Vector3(70.f, 0.f, 80.f));

  Enter(50, "Box", {{"modelID", V(70000)}, {"type", V(2)}});
  Call(50, "onEat", {V(10)});
  Frame();
  EXPECT_FLOAT_EQ(me.buff_damage, 0.3f);
  // No value is checked afterwards: the frame just has to complete when the eater's id matches no
  // entity.
  Call(50, "onEat", {V(999)});  // an unknown eater
  Frame();
}

TEST_F(WorldTest, ShipRecordsUpdateStoredGrades) {
  analytics::Recorder& rec = *analytics::Agent::Current().AttachRecorder();
  MyEnvironment& env = MyEnvironment::GetInstance();
  // No avatar is entered in this test, so ship records are handled without a battle ship being
  // present.
  env.Ship(1);
  net::EventRecorder upgrades{"OnShipUpgrade"};
  // The grades arrive as text and are stored as numbers, so "2" has to read back as 2.
  auto record = [](const char* key, const char* attack) {
    return V(engine::ValueMap{{"dbid", V(std::uint64_t{1})}, {"ship_type", V(key)}, {"attack_level", V(attack)},
                              {"defense_level", V("0")}, {"move_level", V("0")}, {"other_level", V("0")}});
  };
  // Grade 0 equals what is already stored, so it counts as no upgrade: neither the event nor the
  // analytics record may appear.
  net::Event::fireOut("refreshShipLevel", {record("ship_ca_01", "0")});
  Frame();
  EXPECT_TRUE(upgrades.log().empty());
  EXPECT_EQ(rec.Count("Ship_Upgrade"), 0u);

  net::Event::fireOut("refreshShipLevel", {record("ship_ca_01", "2")});
  net::Event::fireOut("refreshShipLevel", {record("ship_ca_02", "3")});
  net::Event::fireOut("refreshShipLevel", {record("ship_ca_03", "9")});
  Frame(2);
  // The two counts differ on purpose. Of the three records, 2 and 3 are stored and each gives an
  // analytics entry, while 9 is refused and the stored grade stays 0; the OnShipUpgrade event is
  // nevertheless expected once.
  EXPECT_EQ(upgrades.log().size(), 1u);
  EXPECT_EQ(env.getShip("ship_ca_01")->ship_level[0], 2);
  EXPECT_EQ(env.getShip("ship_ca_02")->ship_level[0], 3);
  EXPECT_EQ(env.getShip("ship_ca_03")->ship_level[0], 0);
  EXPECT_EQ(rec.Count("Ship_Upgrade"), 2u);
  // The file name is the ship's key followed directly by "ship_level", with nothing in between.
  EXPECT_TRUE(FileUtils::getInstance().ReadFile("ship_ca_02ship_level").has_value());
}

TEST_F(WorldTest, SeasonStatisticsAreCachedAtLogin) {
  engine::ValueMap stats{{"flag", V(0)},         {"pvp_score", V(1200)}, {"season", V(0)},  {"win_season", V(0)},
                         {"death", V(2)},        {"max_damage", V(300)}, {"mvp_time", V(1)}, {"kills", V(4)},
                         {"hit_time", V(10)},    {"shoot_time", V(0)},   {"damage", V(900)}};
  // Creating the account entity is enough to write the statistics; it never enters the world.
  Create(7, "Account", true, stats);
  Frame();
  FileUtils& file = FileUtils::getInstance();
  EXPECT_EQ(file.ReadFile("kills"), "4");
  EXPECT_EQ(file.ReadFile("pvp_score"), "1200");
  // With shoot_time 0 there are no shots to set the 10 hits against, and the stored accuracy must
  // be a plain 0.
  EXPECT_EQ(file.ReadFile("accuracy"), "0");
  EXPECT_EQ(file.ReadFile("average_damage"), "0");

  // The old account has to go first so that id 7 can be used again. Its files remain, which is how
  // the last check can tell that the text "5" did not replace the stored 4.
  net::App::removeEntity(7);
  stats.Set("kills", V("5"));
  stats.Set("shoot_time", V(20));
  Create(7, "Account", true, stats);
  Frame();
  EXPECT_EQ(file.ReadFile("kills"), "4");  // a mistyped value stores nothing
}

// The battle controller's online duties: the queue request, the mirrored clock and scores, and
// the batched fire and impact reports.
class BattleReportsTest : public WorldTest {
 protected:
  // Steps frames until the method has been sent `n` times in all (at most `seconds`); the time.
  float Until(std::string_view method, std::size_t n, float seconds = 12.f) {
    // Counts from the transport's last clear(), not from this call, so waiting for a second
    // request means passing 2. The count is looked at before stepping, so a call already sent
    // returns at once. On timeout the result is -1, which callers catch by requiring a time above
    // 0.
    for (float waited = 0.f; waited < seconds; waited += 0.02f) {
      if (transport->count(method) >= n) return engine::Time::time();
      Frame();
    }
    return -1.f;
  }
  std::vector<net::RemoteCall> CallsOf(std::string_view method) {
    std::vector<net::RemoteCall> out;
    for (const net::RemoteCall& c : transport->calls())
      if (c.method == method) out.push_back(c);
    return out;
  }
};

TEST_F(BattleReportsTest, TheQueueRequestRepeatsUntilQueuedThenClockAndScoresFollow) {
  Player(ShipProps(10005, 1, "me"));
  // Drops whatever was sent while the player entered, so that counting starts from zero.
  transport->clear();
  const float first = Until("paidui", 1);
  const float second = Until("paidui", 2);
  ASSERT_GT(first, 0.f);
  EXPECT_NEAR(second - first, GameController::kQueueInterval, 0.05f);
  EXPECT_EQ(std::count(game().entities.begin(), game().entities.end(), engine::EntityId{10}), 1);
  EXPECT_FLOAT_EQ(game().time, -10.f);

  Set(10, "time", V(12.7f));
  Set(10, "score0", V(3));
  Set(10, "score1", V(5));
  Call(10, "onPaidui");
  Frame(2);
  EXPECT_TRUE(game().paidui);
  // The clock keeps whole seconds: 12.7 is shown as 12.
  EXPECT_FLOAT_EQ(game().time, 12.f);
  EXPECT_EQ(game().team, 1);
  // The player is on team 1, so score1 comes first and score0 second; for team 0 the order would
  // be the other way round.
  EXPECT_EQ(game().s1, 5);  // always the player's side
  EXPECT_EQ(game().s2, 3);
  transport->clear();
  // The silence proves something only as long as these six seconds are longer than kQueueInterval.
  StepSeconds(6.f);
  EXPECT_EQ(transport->count("paidui"), 0u);

  // After a re-login the server's new avatar is the player's: taken up, its fire reported.
  net::App::removeEntity(10);
  engine::ValueMap again = ShipProps(10005, 1, "me");
  again.Set("time", V(30.f));
  Create(13, "Avatar", true, again);
  Frame(2);
  EXPECT_FLOAT_EQ(game().time, 30.f);
  EXPECT_EQ(std::count(game().entities.begin(), game().entities.end(), engine::EntityId{13}), 1);
  Frame(10);
  EXPECT_EQ(std::count(game().entities.begin(), game().entities.end(), engine::EntityId{10}), 0);  // gone

  // Leaving the battle: nothing more follows the avatar.
  game().quit = true;
  const int before = game().s2;
  Set(13, "score0", V(9));
  Set(13, "time", V(40.f));
  Frame(2);
  EXPECT_EQ(game().s2, before);
  EXPECT_FLOAT_EQ(game().time, 30.f);
}

// Ships are served in list order, two per tick, and impacts ten per tick. With three ships and
// twelve impacts the first tick sends 2 and 10, the second 1 and 2, and after that nothing may be
// left to send.
TEST_F(BattleReportsTest, FireGoesOutForTwoShipsPerTickAndImpactsTenPerTick) {
  Player();
  Enter(11, "Avatar", ShipProps(10004, 0, "mate"));
  Enter(12, "Avatar", ShipProps(10003, 0, "bot"));
  Control(11, true);
  Control(12, true);
  Frame();
  game().addEntity(engine::EntityId{10});
  const Vector3 aims[] = {Vector3(1.f, 1.26f, 2.f), Vector3(0.f, 0.f, 0.f), Vector3(4.f, -3.f, 5.f)};
  // The ids 10 to 12 pick aims 0 to 2.
  for (std::int32_t id = 10; id <= 12; ++id) ShipOf(id)->paokong->dajidian = aims[id - 10];
  game().addFire(engine::EntityId{10}, 0);
  game().addFire(engine::EntityId{10}, 2);
  game().addFire(engine::EntityId{10}, 2);  // twice within a tick: one bit
  game().addFire(engine::EntityId{11}, 1);
  game().addFire(engine::EntityId{12}, 0);
  game().addEntity(engine::EntityId{11});  // listed already: its mask stays
  // Impacts 30 to 41; the first names ship 11 as hit, the others carry -1.
  for (int i = 0; i < 12; ++i) game().addBoom(boomCall(30 + i, 1.5f, i == 0 ? 11 : -1));
  transport->clear();

  ASSERT_GT(Until("Fire", 1), 0.f);
  std::vector<net::RemoteCall> fire = CallsOf("Fire");
  ASSERT_EQ(fire.size(), 2u);
  using Korvel::Constant::MyUtil;
  // Turrets 0 and 2 set bits 1 + 4 = 5. The aim's height goes in tenths, times 10000: 1.26 is
  // rounded to 13 tenths, so the first argument is 130005. The horizontal aim travels in the
  // second.
  EXPECT_EQ(fire[0], (net::RemoteCall{10, net::CallSide::Cell, "Fire",
                                      {V(5 + 10000 * 13), V(MyUtil::PositionToInt(aims[0]))}}));
  EXPECT_EQ(fire[1].entity_id, 11);
  // Turret 1 alone is bit value 2, and a height of 0 adds nothing. A repeated addEntity() that
  // reset the mask would show here.
  EXPECT_EQ(fire[1].args[0], V(2));
  std::vector<net::RemoteCall> booms = CallsOf("PaodanBoom");
  ASSERT_EQ(booms.size(), 10u);
  // Impacts are all reported through the player's entity, 10, whichever ship was hit.
  EXPECT_EQ(booms[0], (net::RemoteCall{10, net::CallSide::Cell, "PaodanBoom", {V(30), V(1.5f), V(11)}}));

  // The next tick: the third ship, its aim below the sea counted as height 0, and the last impacts.
  transport->clear();
  ASSERT_GT(Until("Fire", 1), 0.f);
  fire = CallsOf("Fire");
  ASSERT_EQ(fire.size(), 1u);
  EXPECT_EQ(fire[0].entity_id, 12);
  // Bit 0 gives 1; the height of -3 must add 0, since a negative one would spoil the mask it
  // shares a number with.
  EXPECT_EQ(fire[0].args[0], V(1));
  EXPECT_EQ(CallsOf("PaodanBoom").size(), 2u);
  transport->clear();
  StepSeconds(0.5f, 50.f);
  EXPECT_EQ(transport->count("Fire"), 0u);
  EXPECT_EQ(transport->count("PaodanBoom"), 0u);
}

}  // namespace
}  // namespace online::testing
