// The battle's object templates against the content and the rules the battle code relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "battle/back_to_game.h"
#include "battle/battle_test_fixture.h"
#include "battle/box.h"
#include "battle/paodan.h"
#include "battle/torpedo.h"
#include "battle/torpedo_controller.h"
#include "battle/yulei_mianpian.h"
#include "content/init.h"
#include "content/my_util.h"
#include "engine/physics.h"

namespace {

using battle::testing::BattleTest;
using engine::GameObject;
using engine::Ref;

// Adds nothing to the battle fixture; it gives these tests their own suite name.
class TemplatesTest : public BattleTest {};

// Turrets numbered 1..10, unique, each with a muzzle, all under the ship's battery.
void CheckShip(const GameObject& root, const std::string& path) {
  // Puts the template's path into every failure message below. A failed ASSERT leaves only this
  // function, not the test that called it.
  SCOPED_TRACE(path);
  auto sc = root.GetComponent<ShipController>();
  ASSERT_TRUE(sc);
  ASSERT_TRUE(sc->tou);
  ASSERT_TRUE(sc->hp_position);
  EXPECT_TRUE(root.GetComponent<engine::Rigidbody>());
  EXPECT_TRUE(root.GetComponent<engine::BoxCollider>());
  auto battery = root.GetComponentInChildren<pao>(true);
  ASSERT_TRUE(battery);
  std::set<int> numbers;
  auto turrets = battery->GetComponentsInChildren<paota>(true);
  ASSERT_FALSE(turrets.empty());
  // Gaps in the numbering are allowed: turrets 1, 2 and 5 pass, but an eleventh turret does not.
  EXPECT_LE(turrets.size(), 10u);
  for (auto& t : turrets) {
    const int n = Korvel::Constant::MyUtil::getNum(t->gameObject().name());
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 10);
    // insert reports false in second when the number is already in the set, which is how two
    // turrets with one number are caught.
    EXPECT_TRUE(numbers.insert(n).second) << "turret number " << n << " twice";
    EXPECT_GE(t->transform().childCount(), 1u);
  }
  // Shells and the camera hit the hull layer.
  bool hull = false;
  // The results are or-ed together, so one box collider on the hull layer is enough, wherever it
  // sits under the root.
  for (auto& c : root.GetComponentsInChildren<engine::BoxCollider>(true))
    hull |= c->gameObject().layer() == engine::Layers::chuanti;
  EXPECT_TRUE(hull);
}

// Walks the whole content table and loads the template that each ship or unit record names, so a
// record added without its template fails here with its key.
TEST_F(TemplatesTest, EveryShipAndUnitHasATemplateOfItsType) {
  auto& table = Korvel::Info::Init::GetInstance();
  int units = 0;
  for (const auto& [key, record] : table.hash) {
    // The record is a variant holding pointers, so get_if yields a pointer to a pointer, or null
    // when the record is of another kind.
    if (auto* const* unit = std::get_if<Korvel::Info::ShipAlone*>(&record)) {
      ++units;
      auto tpl = engine::Resources::Load("Ship/" + (*unit)->modelID);
      ASSERT_TRUE(tpl) << key;
      CheckShip(*tpl, "Ship/" + (*unit)->modelID);
      EXPECT_EQ(tpl->GetComponent<ShipController>()->type, (*unit)->type) << key;
    }
    if (auto* const* ship = std::get_if<Korvel::Info::ShipInfo*>(&record)) {
      // Only the last four digits choose the template: a modelID of 10002 loads Ship/Ship_2,
      // without leading zeros.
      const int number = (*ship)->modelID % 10000;
      auto tpl = engine::Resources::Load("Ship/Ship_" + std::to_string(number));
      ASSERT_TRUE(tpl) << key;
      EXPECT_EQ(tpl->GetComponent<ShipController>()->type, (*ship)->type) << key;
      auto turrets = tpl->GetComponentsInChildren<paota>(true);
      // The record's gun count must equal the number of paota components in the template, so the
      // two have to be changed together.
      EXPECT_EQ(static_cast<int>(turrets.size()), (*ship)->gun_num) << key;
    }
  }
  // Without this bound the test would pass on an empty table, because the loop would check
  // nothing.
  EXPECT_GT(units, 60);
  auto turret = engine::Resources::Load("Ship/paota");
  ASSERT_TRUE(turret);
  EXPECT_EQ(turret->GetComponent<ShipController>()->type, "turrets");
}

TEST_F(TemplatesTest, EffectsAndProjectilesUnderTheirExactNames) {
  EXPECT_TRUE(engine::Resources::Load<paodan>("Bullet/paodan"));
  EXPECT_TRUE(engine::Resources::Load<paodan>("Bullet/paodan_low"));
  auto t = engine::Resources::Load<torpedo>("Bullet/torpedo");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->tx);
  EXPECT_TRUE(engine::Resources::Load<BackToGame>("Texiao/paodan_explosion"));
  // The folder is written in lower case here, unlike the other effect paths, so this line covers
  // that spelling too.
  EXPECT_TRUE(engine::Resources::Load<BackToGame>("texiao/shuihua"));
  // These are loaded as plain objects: only their presence is checked, not a component on them.
  for (const char* path : {"Texiao/ship_boom ", "Texiao/ship_foward_effect", "Texiao/ship_back_effect",
                           "Texiao/paokoupenhuo", "Texiao/wudi", "mianpian/left", "mianpian/right", "mianpian/forward"})
    EXPECT_TRUE(engine::Resources::Load(path)) << path;
  EXPECT_FALSE(engine::Resources::Load("Texiao/ship_boom"));  // the path ends in one blank
  auto arc = engine::Resources::Load<YuleiMianpian>("mianpian/yuleifanwei");
  ASSERT_TRUE(arc);
  EXPECT_TRUE(arc->xian);
  for (int n = 1; n <= 4; ++n) {
    auto crate = engine::Resources::Load("Box/Box" + std::to_string(n));
    ASSERT_TRUE(crate);
    // The number read back from the crate's own name must agree with the number in its path.
    EXPECT_EQ(Korvel::Constant::MyUtil::getNum(crate->name()), n);
    auto trigger = crate->GetComponent<engine::SphereCollider>();
    ASSERT_TRUE(trigger);
    EXPECT_TRUE(trigger->isTrigger());
  }
}

}  // namespace
