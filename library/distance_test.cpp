/*
 * Runs a Distance component through whole frames against one listener object and one target 5
 * units apart. Each Ear appends the message it receives to a shared list, so the tests can compare
 * who was told what, and in which order, after a Step. Match is also checked directly, without a
 * frame.
 */
#include "library/distance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

// Shared by every Ear and emptied in SetUp, so no test sees messages left by the one before.
std::vector<std::string> gHeard;

class Ear : public engine::Component {
 public:
  bool OnMessage(std::string_view method, const engine::Value&) override {
    gHeard.push_back(gameObject().name() + "." + std::string(method));
    return true;
  }
};

class DistanceTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gHeard.clear();
    ear_ = GameObject::Create("ear");
    ear_->AddComponent<Ear>();
    target_ = GameObject::Create("target");
    // A 3-4-5 triangle gives a distance of exactly 5, which the EQUAL cases depend on.
    target_->transform().position(Vector3(3.f, 4.f, 0.f));  // 5 away
    distance_ = GameObject::Create("distance")->AddComponent<Distance>();
  }
  DistanceListener Listener(DistanceType type, float dst, std::string method = "") {
    DistanceListener l;
    l.listener = ear_;
    l.target = target_;
    l.DstDistance = dst;
    l.distanceType = type;
    l.listenerMethodName = std::move(method);
    return l;
  }
  Ref<GameObject> ear_, target_;
  Ref<Distance> distance_;
};

TEST_F(DistanceTest, EachTypeMatchesItsOwnSideOfTheSetDistance) {
  struct Case {
    DistanceType type;
    float dst;
    bool match;
  };
  // All comparisons are strict: at a set distance of 5 neither LARGE_THAN nor LESS_THAN holds,
  // only EQUAL.
  const Case cases[] = {
      {DistanceType::LARGE_THAN, 4.9f, true},  {DistanceType::LARGE_THAN, 5.f, false},
      {DistanceType::LARGE_THAN, 6.f, false},  {DistanceType::LESS_THAN, 5.1f, true},
      {DistanceType::LESS_THAN, 5.f, false},   {DistanceType::LESS_THAN, 4.f, false},
      {DistanceType::EQUAL, 5.f, true},        {DistanceType::EQUAL, 5.0001f, false},
      {DistanceType::EQUAL, 4.9999f, false},
  };
  for (const Case& c : cases) {
    auto l = Listener(c.type, c.dst);
    EXPECT_FLOAT_EQ(l.GetDistance(), 5.f);
    EXPECT_EQ(l.Match(), c.match) << int(c.type) << " at " << c.dst;
    EXPECT_EQ(l.Match(c.dst), c.match);
  }
}

TEST_F(DistanceTest, AMatchSendsItsMessageEveryFrameWhileItHoldsAndStoresTheDefaultName) {
  distance_->distanceListeners = {Listener(DistanceType::LESS_THAN, 10.f), Listener(DistanceType::LARGE_THAN, 1.f, "Far"),
                                  Listener(DistanceType::LESS_THAN, 1.f, "Near")};
  Step();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"ear.OnMatch", "ear.Far"}));
  // The default name is written back into the stored listener when it sends.
  EXPECT_EQ(distance_->distanceListeners[0].listenerMethodName, "OnMatch");
  EXPECT_EQ(distance_->distanceListeners[2].listenerMethodName, "Near");
  Step();
  // Two of the three listeners match in each frame, so two frames give 4 messages.
  EXPECT_EQ(gHeard.size(), 4u);
  // At 0.5 away the "Far" listener stops matching (1 is not below 0.5) and "Near" starts (0.5 is
  // below 1).
  target_->transform().position(Vector3(0.5f, 0.f, 0.f));
  gHeard.clear();
  Step();
  EXPECT_EQ(gHeard, (std::vector<std::string>{"ear.OnMatch", "ear.Near"}));
}

TEST_F(DistanceTest, AListenerWithoutItsObjectsIsSkippedWithOneLineAndAReceiverlessObjectIsNoError) {
  auto lost = Listener(DistanceType::LESS_THAN, 10.f);
  lost.target = nullptr;
  auto mute = Listener(DistanceType::LESS_THAN, 10.f);
  // This object has no Ear, so its message reaches nobody.
  mute.listener = GameObject::Create("mute");
  distance_->distanceListeners = {lost, mute, Listener(DistanceType::LESS_THAN, 10.f)};
  Step(1.f / 60.f, 3);
  // Three frames pass, yet the line is logged once because the stored listener remembers having
  // reported.
  EXPECT_EQ(log_.Count("Distance: a listener without its target is skipped"), 1u);
  EXPECT_EQ(gHeard.size(), 3u);  // the third listener, every frame
}

}  // namespace
