// The matching clock and the scoreboard rows of the online battle.
#include "lobby/online_battle_hud.h"

#include <gtest/gtest.h>

#include "battle/hud_text.h"
#include "engine/game_object.h"
#include "online/online_test_fixture.h"
#include "ui/label.h"

namespace {

using V = engine::Value;

TEST(MatchingClock, MinutesAndSecondsWaited) {
  struct Row {
    float seconds;
    const char* shown;
  };
  const Row rows[] = {{0.f, "00:00"}, {65.9f, "01:05"}, {3600.f, "60:00"}, {-1.f, "00:00"}};
  for (const Row& r : rows) EXPECT_EQ(NGUIMatchingPanel::Clock(r.seconds), r.shown) << r.seconds;
}

class ScoreboardRowTest : public online::testing::OnlineTest {
 protected:
  engine::Ref<ui::Label> AddLabel(engine::GameObject& row, const char* name) {
    return engine::GameObject::Create(name, &row.transform())->AddComponent<ui::Label>();
  }
};

TEST_F(ScoreboardRowTest, ARowShowsItsEntityAsItChanges) {
  StartClient();
  auto transport = Open();
  Create(10, "Avatar", true, {{"modelID", V(10005)}, {"name", V("me")}, {"kills", V(0)}, {"death", V(0)}});
  Create(11, "Avatar", false, {{"modelID", V(10004)}, {"name", V("foe")}, {"kills", V(1)}, {"death", V(2)}});
  auto obj = engine::GameObject::Create("row");
  auto row = obj->AddComponent<NGUIPlayerItem>();
  row->killcount = AddLabel(*obj, "kills");
  row->deathcount = AddLabel(*obj, "death");
  row->playername = AddLabel(*obj, "name");
  row->setEntity(engine::EntityId{11});
  Step(0.02f);
  EXPECT_EQ(row->killcount->text(), "1");
  EXPECT_EQ(row->deathcount->text(), "2");
  EXPECT_EQ(row->playername->text(), "foe");
  // Each update shows at the next frame, whichever property it was.
  Set(11, "kills", V(3));
  Step(0.02f);
  EXPECT_EQ(row->killcount->text(), "3");
  Set(11, "name", V("[b]foe"));
  Set(11, "death", V(4));
  Step(0.02f);
  EXPECT_EQ(row->playername->text(), battle::EscapeMarkup("[b]foe"));  // markup shown as typed
  EXPECT_EQ(row->deathcount->text(), "4");
  EXPECT_EQ(row->killcount->text(), "3");
  // Another entity's updates leave the row as it is; its own text is put back if changed here.
  Set(10, "kills", V(9));
  row->killcount->text("x");
  Step(0.02f);
  EXPECT_EQ(row->killcount->text(), "3");
}

}  // namespace
