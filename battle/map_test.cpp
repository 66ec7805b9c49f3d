// Battle maps: their settings, anchors and the mission placement that draws from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/battle_test_fixture.h"
#include "battle/box.h"
#include "battle/changjing.h"
#include "engine/physics.h"
#include "engine/render_lighting.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

class MapTest : public BattleTest {};

TEST_F(MapTest, MapsCarryTheirSettingsAndLighting) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    Sandbox(n);
    Changjing& map = *game().changjing;
    EXPECT_EQ(map.num, n);
    // 130 leaves 30 units beyond those centres, the same spread the first-wave test allows around
    // its own centre.
    EXPECT_GE(map.map_size, 130.f);  // wave centres are drawn within 100 of the origin
    ASSERT_TRUE(map.ship_position && map.enemy_position && map.paota_position);
    EXPECT_GT(map.enemy_position->childCount(), 100u);
    EXPECT_GT(map.paota_position->childCount(), 40u);
    EXPECT_LT(std::fabs(map.ship_position->position().x), map.map_size);
    EXPECT_EQ(engine::RenderSettings::fogColor(), map.fogColor);
    EXPECT_EQ(engine::RenderSettings::fogMode(), engine::FogMode::Linear);
    EXPECT_EQ(engine::RenderSettings::fogStartDistance(), 50.f);
    EXPECT_EQ(engine::RenderSettings::fogEndDistance(), 700.f);
    ASSERT_EQ(engine::LightmapSettings::lightmaps().size(), 2u);
    // Two lightmap entries are expected, but only the first carries a colour texture.
    EXPECT_TRUE(engine::LightmapSettings::lightmaps()[0].lightmapColor);
    EXPECT_FALSE(engine::LightmapSettings::lightmaps()[1].lightmapColor);
    EXPECT_TRUE(engine::LightmapSettings::lightProbes());
    // No anchor stands on an island or outside the play area.
    for (auto* parent : {map.enemy_position.get(), map.paota_position.get()})
      for (auto* a : parent->children()) {
        const Vector3 p = a->position();
        EXPECT_FALSE(engine::Physics::CheckSphere(p, 1.f, engine::LayerBit(engine::Layers::shan))) << p.x << "," << p.z;
        EXPECT_LT(std::fabs(p.x), map.map_size);
        EXPECT_LT(std::fabs(p.z), map.map_size);
      }
    // The player's anchor is clear water with room to manoeuvre.
    EXPECT_FALSE(
        engine::Physics::CheckSphere(map.ship_position->position(), 15.f, engine::LayerBit(engine::Layers::shan)));
    // The map is removed and a frame run before the next one loads, so its islands cannot answer
    // the next round's sphere checks.
    engine::Destroy(map.gameObject());
    Step();
  }
}

TEST_F(MapTest, WallsStandJustOutsideTheBorder) {
  Sandbox(3);
  const float M = game().changjing->map_size;
  engine::RaycastHit hit;
  // The ray looks at the wall layer alone, so an island between the origin and the border cannot
  // shorten it. With a map_size of 130 the hit would be expected at 132.
  ASSERT_TRUE(engine::Physics::Raycast(Vector3(0, 1, 0), Vector3(1, 0, 0), hit, 1000.f,
                                       engine::LayerBit(engine::Layers::qiang)));
  EXPECT_NEAR(hit.distance, M + 2.f, 1e-3f);
}

TEST_F(MapTest, MinimapPictureAndTheFirstFrame) {
  Sandbox(3);
  auto pic = GameObject::Create("ditu", &hud().transform())->AddComponent<ui::Sprite>();
  // The sprite must be in place before the map is instantiated, because its picture is checked
  // before any frame has run.
  hud().ditu = pic;
  auto map = engine::Instantiate(*engine::Resources::Load("Changjing/2"));
  EXPECT_EQ(pic->spriteName(), "ditu02");
  // Red overwrites whatever fog the map set while being instantiated, so the match after Step can
  // only come from its first frame.
  engine::RenderSettings::fogColor(engine::Color::red);
  Step();
  auto cj = map->GetComponent<Changjing>();
  EXPECT_EQ(engine::RenderSettings::fogColor(), cj->fogColor);  // set again in its first frame
  EXPECT_FALSE(cj->enabled());
}

// --- Placement -----------------------------------------------------------------------------------

class PlacementTest : public BattleTest {
 protected:
  // Sinks every released enemy at once.
  void SinkAll() {
    // The loop walks a copy, because sinking a ship may change enemy_ships during the iteration.
    auto list = *game().enemy_ships;
    for (auto& e : list)
      if (e && e->ship) e->ship->dam(1e9f);
  }
};

TEST_F(PlacementTest, EveryMissionsWavesFitItsMapAndTheMissionCanBeWon) {
  for (int level = 1; level <= 40; ++level) {
    SCOPED_TRACE("mission " + std::to_string(level));
    // Clearing per mission makes the "closest fit" check at the end speak for this mission alone.
    log_.Clear();
    env().Level(level);
    GameController& g = LoadBattle(true);
    Step();
    Step();
    ASSERT_TRUE(g.ship);
    const Vector3 player = g.ship->transform().position();
    // The count is read up front because each release takes a wave off dr.
    const std::size_t waves = g.dr.size();
    for (std::size_t w = 0; w < waves; ++w) {
      // Copied before the release, since the wave is no longer at the front of dr afterwards.
      std::vector<Ref<GameObject>> wave = g.dr.front();
      ASSERT_TRUE(g.ReleaseWave());
      for (std::size_t i = 0; i < wave.size(); ++i) {
        ASSERT_TRUE(wave[i]);
        ShipController& u = *wave[i]->GetComponent<ShipController>();
        EXPECT_TRUE(wave[i]->activeSelf());
        EXPECT_TRUE(u.ai);
        // Distances are measured from the player's position before the first wave; the small
        // tolerance absorbs float rounding.
        EXPECT_GE(engine::Distance(u.transform().position(), player), 40.f - 1e-3f);
        // Comparing each unit with the earlier ones covers every pair in the wave once.
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_GE(engine::Distance(u.transform().position(), wave[j]->transform().position()), 8.f - 1e-3f);
      }
      // Sinking this wave before the next release keeps its ships from crowding the next
      // placement, and lets the mission reach its win once the last wave is gone.
      SinkAll();
      Step();
    }
    EXPECT_TRUE(g.targets.empty());
    EXPECT_TRUE(g.task.og_win);
    // Every unit must have found an anchor that passed the tests, without the fallback that the
    // cramped-map test provokes.
    EXPECT_FALSE(log_.Contains("closest fit"));
    EXPECT_FALSE(g.ReleaseWave());
  }
}

TEST_F(PlacementTest, FirstWaveCentresAheadLaterOnesInTheBand) {
  env().Level(1);
  GameController& g = LoadBattle(true);
  Step();
  Step();
  const auto& p = g.ship->transform();
  // For a player at the origin facing +z the centre is (0, 0, 50), and units may stand up to 30
  // from it.
  const Vector3 centre = p.position() + p.forward() * 50.f;
  std::vector<Ref<GameObject>> wave = g.dr.front();
  g.ReleaseWave();
  for (auto& u : wave) EXPECT_LE(engine::Distance(u->transform().position(), centre), 30.f + 1e-3f);
  // Each unit looks at the player give or take 3 units, and targets the player's ship.
  for (auto& u : wave) {
    auto& sc = *u->GetComponent<ShipController>();
    EXPECT_EQ(sc.target.get(), &p);
    const Vector3 to = engine::Normalized(p.position() - u->transform().position());
    // A dot product of 0.99 allows about 8 degrees. At the minimum distance of 40, aiming 3 units
    // to the side is off by about 4.3 degrees, a cosine of 0.997, so the permitted scatter passes.
    EXPECT_GT(engine::Dot(u->transform().forward(), to), 0.99f);
  }
}

TEST_F(PlacementTest, CratesGoBetweenTenAndSixtyFromThePlayer) {
  env().Level(2);  // its first crate group holds one crate
  GameController& g = LoadBattle(true);
  Step();
  ASSERT_FALSE(g.dj.empty());
  // Held in a copy so the crates can still be inspected after PlaceCrateGroup has dealt with the
  // group.
  std::vector<Ref<GameObject>> group = g.dj.front();
  ASSERT_TRUE(g.PlaceCrateGroup());
  for (auto& c : group) {
    if (!c) continue;
    EXPECT_TRUE(c->activeSelf());
    const float d = engine::Distance(c->transform().position(), g.ship->transform().position());
    EXPECT_GE(d, 10.f);
    EXPECT_LE(d, 60.f);
  }
}

TEST_F(PlacementTest, DrawsAreBoundedAndFallBack) {
  env().Level(1);
  GameController& g = LoadBattle(true);
  Step();
  // A map whose only anchor sits on the player: no anchor can pass.
  auto parent = GameObject::Create("cramped");
  auto only = GameObject::Create("point", &parent->transform());
  only->transform().position(g.ship->transform().position());
  int draws = 0;
  auto anchor = g.DrawAnchor(
      &parent->transform(),
      [&](const Vector3& t) {
        // The anchor is at distance 0 from the player, so isNear rejects it on each draw and the
        // counter records how many tries are made before giving up.
        ++draws;
        return g.isNear(t);
      },
      [](const Vector3&) { return 0.f; });
  // After the last failed draw the rejected anchor is still returned, so callers get a position as
  // long as the parent has an anchor.
  EXPECT_EQ(anchor.get(), &only->transform());
  EXPECT_EQ(draws, GameController::kAnchorDraws);
  EXPECT_TRUE(log_.Contains("closest fit"));
  // Without a parent there is nothing to fall back on, and the result is empty.
  EXPECT_FALSE(g.DrawAnchor(
      nullptr, [](const Vector3&) { return false; }, [](const Vector3&) { return 0.f; }));
  // A whole wave released onto it still ends.
  g.changjing->enemy_position = Ref<engine::Transform>(&parent->transform());
  g.changjing->paota_position = Ref<engine::Transform>(&parent->transform());
  EXPECT_TRUE(g.ReleaseWave());
}

TEST_F(PlacementTest, PlacementTests) {
  env().Level(1);
  GameController& g = LoadBattle(true);
  Step();
  const Vector3 p = g.ship->transform().position();
  // The probes straddle each limit: isNear turns false between 39 and 41 from the player, while
  // isNear3 is true outside the 10 to 60 band and false at 30 inside it.
  EXPECT_TRUE(g.isNear(p + Vector3(39.f, 0, 0)));
  EXPECT_FALSE(g.isNear(p + Vector3(41.f, 0, 0)));
  EXPECT_TRUE(g.isNear3(p + Vector3(61.f, 0, 0)));
  EXPECT_TRUE(g.isNear3(p + Vector3(9.f, 0, 0)));
  EXPECT_FALSE(g.isNear3(p + Vector3(0, 0, 30.f)));
  // The ship stands 60 from the player, so the probes beyond it are about 68 away and clear of the
  // player's 40-unit limit; only the distance to this ship decides. That limit is 8 for isNear,
  // while isNear2 still reports near at 9.9.
  ShipController& e = MakeShip("alone_ship_01", p + Vector3(60, 0, 0), 0.f, 2);
  EXPECT_TRUE(g.isNear(e.transform().position() + Vector3(7.9f, 0, 0)));
  EXPECT_FALSE(g.isNear(e.transform().position() + Vector3(8.1f, 0, 0)));
  EXPECT_TRUE(g.isNear2(e.transform().position() + Vector3(9.9f, 0, 0)));
}

}  // namespace
