/*
 * Steps GameEntity in 0.02 s frames and checks how the mirror follows what the server reports. The
 * tests write destPosition and destDirection as the network side would, step the engine, then
 * compare the mirror's own place with the scene transform, which is ten times larger. Others check
 * the reverse path, from transform to upload events, and the lifetime of the player's "reset"
 * handler. Every test needs at least one Step after Mirror() before the component has acted.
 */
#include "online/game_entity.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "online/online_test_fixture.h"

namespace online::testing {
namespace {

using engine::Vector3;
using V = engine::Value;

class GameEntityTest : public OnlineTest {
 protected:
  // With enabled false the mirror takes the server's place in one frame instead of easing towards
  // it.
  GameEntity& Mirror(bool enabled = true) {
    auto go = engine::GameObject::Create("ship");
    GameEntity& m = *go->AddComponent<GameEntity>();
    m.entityEnabled = enabled;
    return m;
  }
};

TEST_F(GameEntityTest, HeadingTurnsTheShortWay) {
  struct Case {
    const char* name;
    float mirror, server;
    float after_one;  // yaw after one 0.02 s frame
  };
  // The first row goes from 10 to 10 - 20 * 0.02 = 9.6, the second from 350 to 350.4 and the third
  // from 300 to 300.6.
  const Case cases[] = {
      {"350 from 10 turns down through 0", 10.f, 350.f, 10.f + (-10.f - 10.f) * 0.02f},
      {"10 from 350 turns up through 360", 350.f, 10.f, 350.f + (370.f - 350.f) * 0.02f},
      {"-30 is 330", 300.f, -30.f, 300.f + (330.f - 300.f) * 0.02f},
      {"within the snap distance takes the server heading", 90.f, 90.0003f, 90.0003f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameEntity& m = Mirror();
    m.eulerAngles(Vector3(0.f, c.mirror, 0.f));
    m.destDirection = Vector3(0.f, c.server, 0.f);
    Step(0.02f);
    EXPECT_FLOAT_EQ(m.eulerAngles().y, c.after_one);
  }
  // Crossing north never swings through the south.
  GameEntity& m = Mirror();
  m.eulerAngles(Vector3(0.f, 10.f, 0.f));
  m.destDirection = Vector3(0.f, 350.f, 0.f);
  // Each frame leaves about 98% of the gap, so 20 degrees shrink to roughly 0.0001 over 600
  // frames, well inside the tolerance below.
  for (int i = 0; i < 600; ++i) {
    Step(0.02f);
    const float y = m.eulerAngles().y;
    ASSERT_TRUE(y <= 10.f || y >= 350.f) << "frame " << i << " yaw " << y;
  }
  EXPECT_NEAR(m.eulerAngles().y, 350.f, 0.01f);
}

TEST_F(GameEntityTest, PositionSnapsWhenCloseAndEasesWhenFar) {
  for (float gap : {0.05f, 0.1f}) {
    SCOPED_TRACE(gap);
    GameEntity& m = Mirror();
    m.speed = 3.f;
    m.position(Vector3(0.f));
    m.destPosition = Vector3(gap, 0.f, 0.f);
    m.last_time = engine::Time::time();
    Step(0.02f);
    // At speed 3 one frame covers 0.06, so a gap of 0.05 is closed at once while 0.1 eases by 2%
    // to 0.002.
    const float expected = gap <= 3.f * 0.02f ? gap : gap * 0.02f;
    EXPECT_FLOAT_EQ(m.position().x, expected);
    EXPECT_FLOAT_EQ(m.transform().position().x, expected * 10.f);
  }
}

TEST_F(GameEntityTest, WithoutSmoothingTheMirrorCopiesTheServer) {
  GameEntity& m = Mirror(false);
  m.destPosition = Vector3(4.f, 1.f, -2.f);
  m.destDirection = Vector3(0.f, 250.f, 0.f);
  Step(0.02f);
  EXPECT_EQ(m.position(), Vector3(4.f, 1.f, -2.f));
  EXPECT_NEAR(m.eulerAngles().y, 250.f, 1e-3f);
  EXPECT_NEAR(m.transform().eulerAngles().y, 250.f, 1e-3f);
}

TEST_F(GameEntityTest, PlayerAndControlledShipsUploadEveryPhysicsStep) {
  std::vector<net::Args> player, controlled;
  net::Event::registerInRaw("updatePlayer", {this, "t"}, "updatePlayer", [&](const net::Args& a) { player.push_back(a); });
  net::Event::registerInRaw("changePosition", {this, "t"}, "changePosition",
                            [&](const net::Args& a) { controlled.push_back(a); });
  GameEntity& me = Mirror();
  me.isPlayer = true;
  me.transform().position(Vector3(20.f, 1.f, 30.f));
  me.transform().eulerAngles(Vector3(0.f, 45.f, 0.f));
  GameEntity& other = Mirror();
  other.isControl = true;
  other.en = engine::EntityId{11};
  Step(0.02f);  // started; the uploads begin with the next physics step
  for (int i = 0; i < 5; ++i) {
    Step(0.02f);
    net::Event::ProcessInEvents();
  }
  ASSERT_EQ(player.size(), 5u);
  ASSERT_EQ(controlled.size(), 5u);
  // The upload is in server units, a tenth of the transform's (20, 1, 30), and carries the scene's
  // yaw in z.
  EXPECT_EQ(player[4][0], V(Vector3(2.f, 0.1f, 3.f)));
  EXPECT_NEAR(player[4][1].As<Vector3>().z, 45.f, 1e-3f);
  EXPECT_EQ(controlled[0][0], V(engine::EntityId{11}));
  // The handlers hold references to the local vectors, so they must go before this scope ends; the
  // fixture's TearDown would be too late.
  net::Event::deregisterIn(this);
}

TEST_F(GameEntityTest, ThePlayersResetHandlerGoesWithItsMirror) {
  GameEntity& me = Mirror();
  me.isPlayer = true;
  Step(0.02f);
  EXPECT_EQ(net::Event::outHandlerCount("reset"), 1u);
  net::Event::fireOut("reset", {V(Vector3(1.f, 0.f, 2.f)), V(Vector3(0.f, 0.f, 90.f))});
  net::Event::ProcessOutEvents();
  EXPECT_EQ(me.position(), Vector3(1.f, 0.f, 2.f));
  EXPECT_NEAR(me.eulerAngles().y, 90.f, 1e-4f);  // the server's yaw (z) becomes the scene's
  engine::Destroy(me.gameObject());
  Step(0.02f);
  EXPECT_EQ(net::Event::outHandlerCount("reset"), 0u);
}

}  // namespace
}  // namespace online::testing
