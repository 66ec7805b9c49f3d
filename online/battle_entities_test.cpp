/*
 * Creates entities through the fixture, calls their server methods by name and compares the
 * main-thread events that come out, written as text. A call only queues its events. Log() delivers
 * them and empties the recorder, so each comparison covers what happened since the previous one.
 * Other tests read an avatar's clock and scores back after property changes, compare Avatar::Of
 * with a plain cast, and check that the upload handler lives exactly as long as the player's
 * avatar.
 */
#include "online/battle_entities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "online/account.h"
#include "online/avatar.h"
#include "online/online_test_fixture.h"

namespace online::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using V = engine::Value;

class BattleEntitiesTest : public OnlineTest {
 protected:
  // The base fixture has to be up before the network app is created. The uuid 99 comes back as the
  // first argument of "onAvatarEnterWorld". The recorder hears just the names listed here, so an
  // expectation of no events means nothing for a name left out of the list.
  void SetUp() override {
    OnlineTest::SetUp();
    net::App::Create();
    net::App::playerUuid(99);
    Open();
    for (const char* e : {"onPaidui", "onLoadChangejing", "onBorn", "onRelive", "onFire", "addHP", "onHit",
                          "onTorpedoHit", "onKilled", "KilledBy", "die", "MVPGET", "onGameOver", "onBackToAccount",
                          "onAvatarEnterWorld", "onBoxEat", "onPaodanBoom", "paodanDispear", "onYuleiBoom",
                          "yuleiDispear", "set_HP", "set_name", "set_moveSpeed", "recvDamage"})
      rec.listen(e);
  }
  // Delivery comes before the take; without it the queued events would turn up in a later
  // comparison.
  std::vector<std::string> Log() {
    net::Event::ProcessOutEvents();
    return rec.take();
  }
  net::EventRecorder rec;
};

// Entity 10 is the player's own avatar and 11 is somebody else's. Both enter the world, yet one
// "onAvatarEnterWorld" is expected, for 10.
TEST_F(BattleEntitiesTest, AvatarRelaysAndThePlayerOnlyEvents) {
  Create(10, "Avatar", true, {{"name", V("me")}});
  Create(11, "Avatar", false, {{"name", V("foe")}});
  EnterWorld(10);
  EnterWorld(11);
  EXPECT_THAT(Log(), ElementsAre("onAvatarEnterWorld(99, 10, entity(10))"));
  const engine::Vector3 p(1.f, 0.f, 2.f), d(0.f, 90.f, 0.f);
  struct Case {
    std::int32_t on;
    const char* method;
    net::Args args;
    std::vector<std::string> events;
  };
  // Each row gives the receiving entity, the call and the exact events it must cause. The first
  // argument of "addHP" is the id of whoever made the hit: 10 on entity 11 relays the second
  // argument, 120, while 12 relays nothing. In "onKilled" the killer comes first, so (11, 10)
  // means the player died and adds the killer's name, "foe". An unknown id such as 77 in
  // "recvDamage" is relayed as none.
  const std::vector<Case> cases = {
      {10, "onPaidui", {}, {"onPaidui()"}},
      {10, "onLoadChangejing", {V(3)}, {"onLoadChangejing(3)"}},
      {11, "onBorn", {V(p), V(d)}, {"onBorn(entity(11), (1.0, 0.0, 2.0), (0.0, 90.0, 0.0))"}},
      {11, "onRelive", {V(p), V(d)}, {"onRelive(entity(11), (1.0, 0.0, 2.0), (0.0, 90.0, 0.0))"}},
      {11, "onFire", {V(4)}, {"onFire(entity(11), 4)"}},
      {11, "addHP", {V(10), V(120)}, {"addHP(entity(11), 120)"}},
      {11, "addHP", {V(12), V(120)}, {}},  // not the player's hit
      {10, "addHP", {V(10), V(120)}, {}},  // the player's own avatar
      {10, "onHit", {}, {"onHit()"}},
      {11, "onHit", {}, {}},
      {10, "onTorpedoHit", {}, {"onTorpedoHit()"}},
      {11, "onTorpedoHit", {}, {}},
      {11, "onKilled", {V(10), V(11)}, {"onKilled(10, 11)"}},
      {11, "onKilled", {V(11), V(10)}, {"onKilled(11, 10)", "KilledBy(\"foe\")"}},
      {11, "die", {}, {"die(entity(11))"}},
      {11, "MVPGET", {V(10)}, {"MVPGET(10)"}},
      {10, "onGameOver", {V(engine::ValueMap{{"win", V(1)}})}, {"onGameOver({\"win\": 1})"}},
      {10, "onBackToAccount", {}, {"onBackToAccount(entity(10))"}},
      {11, "recvDamage", {V(10), V(1), V(2), V(30)}, {"recvDamage(entity(11), entity(10), 1, 2, 30)"}},
      {11, "recvDamage", {V(77), V(1), V(2), V(30)}, {"recvDamage(entity(11), none, 1, 2, 30)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_TRUE(Call(c.on, c.method, c.args));
    EXPECT_EQ(Log(), c.events);
  }
  // A scorer no longer known: "onKilled" is out, "KilledBy" fails.
  EXPECT_FALSE(Call(11, "onKilled", {V(55), V(10)}));
  EXPECT_THAT(Log(), ElementsAre("onKilled(55, 10)"));
  // Property changes relay the new value.
  Set(11, "HP", V(700));
  // The speed is set as an unsigned byte and must come out as the number 40, not as a character.
  Set(11, "moveSpeed", V(std::uint8_t{40}));
  EXPECT_THAT(Log(), ElementsAre("set_HP(entity(11), 700)", "set_moveSpeed(entity(11), 40)"));
}

// Until a property is set its getter gives -1. A clock of 12.7 reads as 12.
TEST_F(BattleEntitiesTest, ClockScoresAndControl) {
  auto& a = dynamic_cast<Avatar&>(Create(10, "Avatar", true));
  EXPECT_EQ(a.getTime(), -1);
  EXPECT_EQ(a.getScore0(), -1);
  Set(10, "time", V(12.7f));
  Set(10, "score0", V(3));
  Set(10, "score1", V(5));
  EXPECT_EQ(a.getTime(), 12);
  EXPECT_EQ(a.getScore0(), 3);
  EXPECT_EQ(a.getScore1(), 5);

  // getController takes the id of another avatar and marks it controlled. Given the crate, 12, the
  // call fails and the crate stays uncontrolled.
  Create(11, "Avatar", false);
  Create(12, "Box", false);
  EXPECT_TRUE(Call(10, "getController", {V(11)}));
  EXPECT_TRUE(net::App::findEntity(11)->isControlled());
  EXPECT_FALSE(Call(10, "getController", {V(12)}));
  EXPECT_FALSE(net::App::findEntity(12)->isControlled());
}

TEST_F(BattleEntitiesTest, ClockAndScoresFollowEveryPropertyChange) {
  auto& a = dynamic_cast<Avatar&>(Create(10, "Avatar", true));
  struct Step {
    const char* property;
    V value;
    int time, score0, score1;
  };
  // Each row changes one property and lists all three readings afterwards, so a change that
  // disturbs another reading shows up. The clock rounds down: 30.2 gives 30 and -0.5 gives -1,
  // where cutting off the fraction would give 0. Setting "name" must leave all three as they were.
  const std::vector<Step> steps = {
      {"time", V(12.7f), 12, -1, -1},  {"score0", V(3), 12, 3, -1}, {"score1", V(5), 12, 3, 5},
      {"time", V(30.2f), 30, 3, 5},    {"score0", V(4), 30, 4, 5},  {"name", V(std::string("x")), 30, 4, 5},
      {"time", V(-0.5f), -1, 4, 5},    {"score1", V(0), -1, 4, 0},
  };
  for (const Step& s : steps) {
    Set(10, s.property, s.value);
    // The second read must agree with the first, even if the getter keeps a value between reads.
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_EQ(a.getTime(), s.time) << s.property;
      EXPECT_EQ(a.getScore0(), s.score0) << s.property;
      EXPECT_EQ(a.getScore1(), s.score1) << s.property;
    }
  }
  // A value of the wrong kind fails every read until it is mended.
  Set(10, "score0", V(std::string("7")));
  // Reading twice shows that the failure is not replaced by an old or default score on the next
  // read. The clock stays readable meanwhile.
  EXPECT_THROW(a.getScore0(), net::PropertyError);
  EXPECT_THROW(a.getScore0(), net::PropertyError);
  EXPECT_EQ(a.getTime(), -1);
  Set(10, "score0", V(7));
  EXPECT_EQ(a.getScore0(), 7);
}

// The first two objects carry the type name "Avatar" without being avatars, so a decision by name
// alone would fail here. Null and a class derived from Avatar are covered as well.
TEST(AvatarOf, GivesWhatADynamicCastGives) {
  struct Special : Avatar {
    using Avatar::Avatar;
  };
  net::Entity plain(1, "Avatar");
  EGameObject game(2, "Avatar");
  Avatar avatar(3);
  Special special(4);
  Account account(5);
  const std::vector<net::Entity*> cases = {nullptr, &plain, &game, &avatar, &special, &account};
  for (net::Entity* e : cases) {
    EXPECT_EQ(Avatar::Of(e), dynamic_cast<Avatar*>(e)) << (e ? e->id() : 0);
  }
  EXPECT_EQ(Avatar::Of(&special), &special);
}

// The upload arrives as an inward event, position first and direction second, and takes effect
// when the inward queue is processed. Removing the entity must also remove its handler, or a later
// upload would reach an object that is gone.
TEST_F(BattleEntitiesTest, ThePlayersAvatarUploadsItsPlaceUntilItIsGone) {
  Create(10, "Avatar", true);
  EXPECT_EQ(net::Event::inHandlerCount("updatePlayer"), 1u);
  net::Event::fireIn("updatePlayer", {V(engine::Vector3(1.f, 0.f, 2.f)), V(engine::Vector3(0.f, 0.f, 45.f))});
  net::Event::ProcessInEvents();
  EXPECT_EQ(net::App::findEntity(10)->position(), engine::Vector3(1.f, 0.f, 2.f));
  EXPECT_EQ(net::App::findEntity(10)->direction(), engine::Vector3(0.f, 0.f, 45.f));
  net::App::removeEntity(10);
  EXPECT_EQ(net::Event::inHandlerCount("updatePlayer"), 0u);
}

TEST_F(BattleEntitiesTest, SmallEntitiesSpeakOnlyWithASceneObject) {
  Create(20, "Box", false, {{"type", V(3)}});
  Create(21, "Paodan", false);
  Create(22, "Torpedo", false);
  Create(23, "Paota", false);
  // The same calls run before and after the scene objects are set, so the scene object is the one
  // thing that differs between silence and events.
  auto calls = [this] {
    Call(20, "onEat", {V(10)});
    Call(21, "onBoom", {V(2.f)});
    Call(21, "paodanDispear");
    Call(22, "onBoom", {V(1.5f)});
    Call(22, "Dispear");
  };
  calls();
  EXPECT_THAT(Log(), IsEmpty());
  for (int id : {20, 21, 22, 23}) net::App::findEntity(id)->renderObj = engine::GameObject::Create("obj");
  calls();
  // The burst report shares the name "onPaodanBoom" with the shell but carries a position before
  // the time, so its listeners get three arguments instead of two.
  Call(23, "onBoom", {V(engine::Vector3(0.f)), V(1.f)});
  EXPECT_THAT(Log(), ElementsAre("onBoxEat(3, 10)", "onPaodanBoom(entity(21), 2.0)", "paodanDispear(entity(21))",
                                 "onYuleiBoom(entity(22), 1.5)", "yuleiDispear(entity(22))",
                                 "onPaodanBoom(entity(23), (0.0, 0.0, 0.0), 1.0)"));
}

}  // namespace
}  // namespace online::testing
