/*
 * Tests Entity together with App: remote calls, property stores and setters, typed reads,
 * server-called methods, and entity creation and removal. Apart from the first test, which runs
 * without a client, each test gets a new client from the fixture, connected to a recording link.
 * Outgoing calls are checked on that link, and refusals mostly through captured log text. Since
 * App holds process-wide state, the fixture resets it both before and after each test.
 */
#include "net/entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/reset.h"
#include "net/app.h"

namespace {

using engine::Value;
using net::App;
using net::CallSide;
using net::Entity;
using net::RecordingTransport;
using net::RemoteCall;

// A game class as the online subsystem writes them: methods and setters in the constructor.
class Ship : public Entity {
 public:
  explicit Ship(std::int32_t id) : Entity(id, "Avatar") {
    defineMethod("onFire", [this](int num) { fired.push_back(num); });
    // Taking a Value lets the setter accept an old value of any kind, including the empty one
    // passed when the property was absent.
    defineMethod("set_HP", [this](const Value& old) { hp_changes.push_back(old); });
    // Throws on purpose, to show that callMethod catches and logs it.
    defineMethod("fail", []() { throw std::runtime_error("no ship"); });
  }
  std::vector<int> fired;
  std::vector<Value> hp_changes;
};

class NetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::StaticReset::ResetAll();
    App::Create();
    App::setTransport(link_);
  }
  void TearDown() override { engine::StaticReset::ResetAll(); }

  // Shared with App, so a test can close the link or read its calls while the client uses it. Both
  // members exist before SetUp and outlive TearDown, so the resets happen while they are still
  // alive.
  std::shared_ptr<RecordingTransport> link_ = std::make_shared<RecordingTransport>();
  engine::LogCapture log_;
};

// A plain TEST rather than the fixture, because SetUp would create the client that has to be
// absent here.
TEST(NetClientAbsent, NoClientMeansNoPlayerNoConnectionAndCallsAreDropped) {
  engine::StaticReset::ResetAll();
  engine::LogCapture log;
  EXPECT_FALSE(App::present());
  EXPECT_FALSE(App::valid());
  EXPECT_FALSE(App::connected());
  EXPECT_EQ(App::player(), nullptr);
  EXPECT_EQ(App::settings().server_address, "127.0.0.1");
  EXPECT_EQ(App::addEntity(std::make_unique<Entity>(3, "Account")), nullptr);

  // Never added to App, yet it can still attempt a call: baseCall passes on only the id, which is
  // why the log says "base 3" and not the class name.
  Entity loose(3, "Account");
  EXPECT_FALSE(loose.baseCall("VideoBonus", {0}));
  EXPECT_TRUE(log.Contains("no open connection; base 3.VideoBonus(0) dropped"));
}

TEST_F(NetClientTest, ConnectedNeedsAnOpenLinkAndAPlayerEntity) {
  EXPECT_TRUE(App::present());
  EXPECT_TRUE(App::valid());
  // The link is open but no player is set, so valid() and connected() differ.
  EXPECT_FALSE(App::connected());

  Entity* account = App::addEntity(std::make_unique<Entity>(5, "Account"));
  ASSERT_NE(account, nullptr);
  App::setPlayer(5);
  EXPECT_EQ(App::player(), account);
  EXPECT_TRUE(account->isPlayer());
  EXPECT_TRUE(App::connected());

  link_->close();
  EXPECT_FALSE(App::valid());
  EXPECT_FALSE(App::connected());
  EXPECT_EQ(App::player(), account) << "the player entity outlives the connection";

  // Removing the player's entity also clears the player id, so that no later entity with id 5
  // becomes the player by accident.
  App::removeEntity(5);
  EXPECT_EQ(App::player(), nullptr);
  EXPECT_EQ(App::playerId(), 0);
}

TEST_F(NetClientTest, RemoteCallsGoToTheLinkInOrderWithTheirSide) {
  Entity* account = App::addEntity(std::make_unique<Entity>(5, "Account"));
  EXPECT_TRUE(account->baseCall("Recharge", {"coin3"}));
  EXPECT_TRUE(account->baseCall("LimitedOfferBuy"));
  EXPECT_TRUE(account->cellCall("Fire", {3, 30003000}));
  EXPECT_EQ(link_->take(), (std::vector<RemoteCall>{{5, CallSide::Base, "Recharge", {"coin3"}},
                                                    {5, CallSide::Base, "LimitedOfferBuy", {}},
                                                    {5, CallSide::Cell, "Fire", {3, 30003000}}}));

  link_->close();
  EXPECT_FALSE(account->baseCall("LevelComplete", {7}));
  // take() above emptied the recording, so an empty list shows that the refused call never reached
  // the link.
  EXPECT_TRUE(link_->calls().empty());
  EXPECT_TRUE(log_.Contains("base 5.LevelComplete(7) dropped"));
}

TEST_F(NetClientTest, KindFollowsTheServerTypeName) {
  EXPECT_EQ(Entity(1, "Account").kind(), net::EntityKind::Account);
  EXPECT_TRUE(Entity(1, "Avatar").isAvatar());
  EXPECT_EQ(Entity(1, "Box").kind(), net::EntityKind::Other);
  // The type name is matched with its exact case, so "account" is Other.
  EXPECT_EQ(Entity(1, "account").kind(), net::EntityKind::Other);
}

TEST_F(NetClientTest, PropertyUpdatesRunTheSetterWithTheOldValue) {
  Ship ship(9);
  // HP goes 100, 80, 70. The first store is silent, the second hands the setter 100 and the third
  // hands it 80.
  ship.setProperty("HP", 100, /*notify=*/false);
  EXPECT_TRUE(ship.hp_changes.empty());
  ship.setProperty("HP", 80);
  ship.setProperty("name", "Tom");  // no setter: stored only
  EXPECT_EQ(ship.hp_changes, (std::vector<Value>{Value(100)}));
  EXPECT_EQ(ship.property<std::int32_t>("HP"), 80);
  EXPECT_EQ(ship.property<std::string>("name"), "Tom");
  EXPECT_EQ(ship.getProperty("speed"), nullptr);
  // A property without a setter is a normal case and must not log a "no such method" error.
  EXPECT_EQ(log_.CountLevel(engine::LogLevel::Error), 0u);

  ship.setProperty("MP", 1);
  ship.setProperty("HP", 70);
  // HP, name and MP: storing HP again replaces its value and adds no entry.
  EXPECT_EQ(ship.properties().size(), 3u);
  EXPECT_EQ(ship.hp_changes.back(), Value(80));
}

// Readers that keep what they made of the properties trust the revision to tell them of every store.
TEST_F(NetClientTest, EveryPropertyStoreGivesANewRevision) {
  Ship a(9), b(10);
  EXPECT_NE(a.propertyRevision(), b.propertyRevision());
  std::vector<std::uint64_t> seen{a.propertyRevision(), b.propertyRevision()};
  // Compares against the numbers seen so far from all the entities here, not just the last one of
  // the same entity, and then records the new one.
  const auto changed = [&](const Ship& s) {
    const std::uint64_t r = s.propertyRevision();
    const bool fresh = std::find(seen.begin(), seen.end(), r) == seen.end();
    seen.push_back(r);
    return fresh;
  };
  a.setProperty("HP", 100, /*notify=*/false);
  EXPECT_TRUE(changed(a));
  a.setProperty("HP", 100);  // the same value stored again still counts
  EXPECT_TRUE(changed(a));
  b.setProperty("name", "Tom");
  EXPECT_TRUE(changed(b));
  const std::uint64_t before = a.propertyRevision();
  (void)a.getProperty("HP");
  (void)a.property<std::int32_t>("HP");
  EXPECT_EQ(a.propertyRevision(), before);  // reads change nothing
  // A new entity never starts on a number an older one had.
  auto c = std::make_unique<Ship>(9);
  // This entity has the same id 9 as the first, so a reader that keeps results by id and revision
  // can tell them apart only if the numbers differ.
  EXPECT_TRUE(changed(*c));
}

TEST_F(NetClientTest, TypedPropertyReadsNameWhatIsWrong) {
  Ship ship(9);
  ship.setProperty("time", 12.5);
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
  // exception's type.
  EXPECT_THROW(
      {
        try {
          // 12.5 is stored as a double, and a typed read does not convert, so asking for float
          // fails.
          ship.property<float>("time");
        } catch (const net::PropertyError& e) {
          EXPECT_STREQ(e.what(), "Avatar 9: property \"time\" is double, expected float");
          throw;
        }
      },
      net::PropertyError);
  // The other cause of the same exception: this property was never stored.
  EXPECT_THROW(ship.property<std::int32_t>("score0"), net::PropertyError);
}

TEST_F(NetClientTest, ServerCalledMethodsAreCheckedAndFailuresLogged) {
  Ship ship(9);
  EXPECT_TRUE(ship.callMethod("onFire", {3}));
  // The text "3" is not converted to a number. The call is refused before the handler's body runs,
  // which is why fired holds a single 3 at the end.
  EXPECT_FALSE(ship.callMethod("onFire", {"3"}));
  EXPECT_FALSE(ship.callMethod("onFire"));
  EXPECT_FALSE(ship.callMethod("nothing", {1}));
  EXPECT_FALSE(ship.callMethod("fail"));
  EXPECT_EQ(ship.fired, (std::vector<int>{3}));
  EXPECT_TRUE(log_.Contains("Avatar 9.onFire(int32): argument 1 is text, expected int32"));
  EXPECT_TRUE(log_.Contains("Avatar 9.onFire(int32): expected 1 argument (int32), got 0 ()"));
  EXPECT_TRUE(log_.Contains("Avatar 9.nothing: no such method"));
  EXPECT_TRUE(log_.Contains("Avatar 9.fail() threw: no ship"));
}

TEST_F(NetClientTest, EntitiesAreMadeOnlyFromRegisteredTypesWithFreeIds) {
  App::RegisterEntityType("Avatar", [](std::int32_t id) { return std::make_unique<Ship>(id); });
  Entity* made = App::createEntity("Avatar", 4);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<Ship*>(made), nullptr);
  EXPECT_EQ(App::findEntity(engine::EntityId{4}), made);

  // The id is taken by the entity made above. The registered type does not help, and the existing
  // entity stays in place.
  EXPECT_EQ(App::createEntity("Avatar", 4), nullptr);
  EXPECT_EQ(App::createEntity("Spaceship", 6), nullptr);
  EXPECT_TRUE(log_.Contains("id 4 is already in use"));
  EXPECT_TRUE(log_.Contains("unknown entity type \"Spaceship\""));
  // Neither refused creation left an entity behind.
  EXPECT_EQ(App::entities().size(), 1u);
}

TEST_F(NetClientTest, KeptEntityOutlivesItsRemovalAndResetDropsTheClient) {
  App::addEntity(std::make_unique<Entity>(2, "Box"));
  App::addEntity(std::make_unique<Entity>(1, "Box"));
  // Id 2 was added first, so finding id 1 at the front shows that the list does not follow the
  // order of adding.
  EXPECT_EQ(App::entities()[0]->id(), 1);
  // Shares ownership, so removal ends the lookup by id but does not destroy the entity while this
  // pointer is held.
  std::shared_ptr<Entity> kept = App::entityRef(2);
  App::removeEntity(2);
  EXPECT_EQ(App::findEntity(2), nullptr);
  EXPECT_EQ(kept->className(), "Box");

  engine::StaticReset::ResetAll();
  EXPECT_FALSE(App::present());
  EXPECT_EQ(App::findEntity(1), nullptr);
}

}  // namespace
