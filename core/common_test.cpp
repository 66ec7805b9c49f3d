/*
 * Checks the shared helpers inside an engine fixture: file URLs, the reset of urlPort, log levels,
 * layer masks and the ground search. The search tests build flat slabs on chosen layers with Slab
 * and compare the height from calcPositionY with the slab's top. CalcPositionYTest runs one such
 * check for each GroundCase, hits and misses alike.
 */
#include "core/common.h"

#include <gtest/gtest.h>

#include "core/constant.h"
#include "engine/layers.h"
#include "engine/physics.h"
#include "engine/reset.h"
#include "tests/support/engine_fixture.h"

namespace {

class CommonTest : public naval::testing::EngineFixture {
 protected:
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.data_path = "/data/naval";
    return s;
  }
};

TEST_F(CommonTest, ConstantsAndHelpers) {
  EXPECT_EQ(Constant::shan, "shan");
  EXPECT_EQ(Common::getPlatformDefines(), "Android");
  EXPECT_EQ(Common::safe_url("/bundles/a.unity3d"), "file:///data/naval/bundles/a.unity3d");
  EXPECT_EQ(Common::urlPort, "");
  // A non-empty value is needed here, or the check after the reset would pass without the reset
  // doing anything.
  Common::urlPort = ":8080";
  engine::StaticReset::ResetAll();
  EXPECT_EQ(Common::urlPort, "");
}

TEST_F(CommonTest, MessagesGoToTheirOwnLevels) {
  Common::DEBUG_MSG("login");
  Common::WARNING_MSG(3);
  Common::ERROR_MSG(std::string("lost"));
  const auto entries = log_.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].message, "[DEBUG]:login");
  EXPECT_EQ(entries[0].level, engine::LogLevel::Info);
  EXPECT_EQ(entries[1].message, "[WARNING]:3");
  EXPECT_EQ(entries[1].level, engine::LogLevel::Warning);
  EXPECT_EQ(entries[2].message, "[ERROR]:lost");
  EXPECT_EQ(entries[2].level, engine::LogLevel::Error);
}

// A wide slab whose top face is at `top`.
void Slab(const char* name, float top, int layer) {
  auto go = engine::GameObject::Create(name);
  go->layer(layer);
  // The box is 1 thick, so its centre sits half a unit under the top: top 15 gives a centre at
  // 14.5.
  go->transform().position(engine::Vector3(0.f, top - 0.5f, 0.f));
  go->AddComponent<engine::BoxCollider>()->size(engine::Vector3(100.f, 1.f, 100.f));
}

TEST_F(CommonTest, LayerMasksLeaveOutTheirLayers) {
  using engine::LayerBit;
  using engine::Layers::building;
  using engine::Layers::kbentity;
  using engine::Layers::shan;
  EXPECT_EQ(Common::moveIgonreLayerMask, ~LayerBit(kbentity));
  EXPECT_EQ(Common::flyIgonreLayerMask, ~(LayerBit(kbentity) | LayerBit(building)));
  // Guards against a mask that leaves out too much: terrain must still be hit while flying.
  EXPECT_NE(Common::flyIgonreLayerMask & LayerBit(shan), 0);
}

struct GroundCase {
  const char* what;
  float depth;  // how far below the point the ground's top is
  bool found;
};

class CalcPositionYTest : public CommonTest, public ::testing::WithParamInterface<GroundCase> {};

TEST_P(CalcPositionYTest, FindsTheGroundWithinReach) {
  const GroundCase& c = GetParam();
  const engine::Vector3 pos(3.f, 10.f, -2.f);
  Slab("ground", pos.y - c.depth, engine::Layers::shan);
  // Starts at a height no case uses, so the miss branch proves that calcPositionY itself writes
  // pos.y.
  float y = -999.f;
  EXPECT_EQ(Common::calcPositionY(pos, y, false), c.found) << c.what;
  if (c.found) {
    EXPECT_NEAR(y, pos.y - c.depth, 1e-4f) << c.what;
  } else {
    EXPECT_EQ(y, pos.y) << c.what;
  }
}

// With pos.y at 10, the 51.5 case needs an offset of about -49.5, which the loop still reaches; 53
// would need -51. In the last case the slab spans 10.5 to 11.5, so the first probe, from 11,
// starts inside the box and must not count as a hit.
INSTANTIATE_TEST_SUITE_P(Depths, CalcPositionYTest,
                         ::testing::Values(GroundCase{"just below: the first probe", 0.5f, true},
                                           GroundCase{"just above: the first probe starts 1 higher", -0.8f, true},
                                           GroundCase{"30 below", 30.f, true},
                                           GroundCase{"51.5 below: the last probes", 51.5f, true},
                                           GroundCase{"53 below: out of reach", 53.f, false},
                                           GroundCase{"1.5 above: every probe starts below it", -1.5f, false}));

// The entity's top at 19 is the first surface below the point, so getting 15 shows that its layer
// is masked out. Flying also drops the roof, and the search carries on down to 5.
TEST_F(CommonTest, CalcPositionYSkipsEntitiesAndWhenFlyingBuildings) {
  const engine::Vector3 pos(0.f, 20.f, 0.f);
  Slab("entity", 19.f, engine::Layers::kbentity);
  Slab("roof", 15.f, engine::Layers::building);
  Slab("ground", 5.f, engine::Layers::shan);
  float y = 0.f;
  ASSERT_TRUE(Common::calcPositionY(pos, y, false));
  EXPECT_NEAR(y, 15.f, 1e-4f);
  ASSERT_TRUE(Common::calcPositionY(pos, y, true));
  EXPECT_NEAR(y, 5.f, 1e-4f);
}

}  // namespace
