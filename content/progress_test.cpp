// Progress fields of the records: restored from the preference store when the table is built,
// written back by `save`, under the record key followed by the field name.
#include "content/progress.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "content/content_test_fixture.h"
#include "content/init.h"
#include "core/file_utils.h"
#include "engine/log.h"

namespace Korvel::Info {
namespace {

using testing::ContentTest;
using Grades = std::array<int, 4>;

// With nothing stored, a build leaves the values of the built-in rows. One ship and one mission
// start owned, so both loops compare `have` with 1 for that key and 0 for the others.
TEST_F(ContentTest, AFreshStoreGivesTheTableValues) {
  Init& init = table();
  for (const auto& [key, record] : init.hash) {
    // The table maps a key to a variant of record pointers. `get_if` gives null when the record is
    // of another type, so ships and missions are checked and other records pass through.
    if (ShipInfo* const* s = std::get_if<ShipInfo*>(&record)) {
      EXPECT_EQ((*s)->have, key == "ship_ca_01" ? 1 : 0) << key;
      EXPECT_EQ((*s)->ship_level, (Grades{0, 0, 0, 0})) << key;
    }
    if (LevelInfo* const* m = std::get_if<LevelInfo*>(&record)) {
      EXPECT_EQ((*m)->have, key == "mission1" ? 1 : 0) << key;
      EXPECT_EQ((*m)->complete, 0) << key;
      // One sum covers the star total and the three single stars; a nonzero count in one of them
      // would fail the check and print the key.
      EXPECT_EQ((*m)->stars + (*m)->star_1 + (*m)->star_2 + (*m)->star_3, 0) << key;
    }
  }
  // Pack amounts count as progress too, so an empty store must leave the amount of the row.
  EXPECT_EQ(init.getCoin("coin4")->coin, 65000);
  EXPECT_EQ(init.getBuck("buck06")->buck, 1400);
}

// Progress is read while the table is built, so the writes must come before `table()`. A value
// written after that would not show in the records checked here.
TEST_F(ContentTest, StoredProgressShowsRightAfterTheBuild) {
  FileUtils& file = FileUtils::getInstance();
  file.WriteFile("mission2have", 1);
  // The same kind of field is written as text here and as an int above; both must read back as a
  // number.
  file.WriteFile("mission7complete", "1");
  // Blanks around a number are ignored: " 2 " reads as 2.
  file.WriteFile("mission7stars", " 2 ");
  file.WriteFile("mission7star_3", 1);
  file.WriteFile("mission1have", 0);
  file.WriteFile("ship_ca_02have", 1);
  file.WriteFile("ship_ca_01have", 0);
  // A short list fills from the front and the rest stay 0: "3,1" gives 3, 1, 0, 0.
  file.WriteFile("ship_ca_02ship_level", "3,1");
  // Empty pieces are skipped and take no place, so ",2,,4" gives 2, 4, 0, 0 and not 0, 2, 0, 4.
  file.WriteFile("ship_dd_03ship_level", ",2,,4");
  file.WriteFile("ship_bb_04ship_level", "4,4,4,4");
  file.WriteFile("coin1coin", 7000);
  file.WriteFile("buck01buck", 25);

  Init& init = table();
  EXPECT_EQ(init.getLevel("mission2")->have, 1);
  // The row gives this mission 1, so a 0 here proves that a stored zero wins over the table value.
  EXPECT_EQ(init.getLevel("mission1")->have, 0);
  LevelInfo* m7 = init.getLevel("mission7");
  EXPECT_EQ(m7->complete, 1);
  EXPECT_EQ(m7->stars, 2);
  // `star_1` was not stored and stays 0 although `stars` is 2: the fields are read one by one and
  // none is worked out from another.
  EXPECT_EQ(m7->star_1, 0);
  EXPECT_EQ(m7->star_3, 1);
  EXPECT_EQ(m7->have, 0);
  EXPECT_EQ(init.getShip("ship_ca_02")->have, 1);
  EXPECT_EQ(init.getShip("ship_ca_01")->have, 0);
  EXPECT_EQ(init.getShip("ship_ca_02")->ship_level, (Grades{3, 1, 0, 0}));
  EXPECT_EQ(init.getShip("ship_dd_03")->ship_level, (Grades{2, 4, 0, 0}));
  EXPECT_EQ(init.getShip("ship_bb_04")->ship_level, (Grades{4, 4, 4, 4}));
  EXPECT_EQ(init.getCoin("coin1")->coin, 7000);
  EXPECT_EQ(init.getBuck("buck01")->buck, 25);
  // Keys belong to one record only: "ship_ca_0" + "2have" is not "ship_ca_02" + "have".
  EXPECT_EQ(init.getShip("ship_ca_03")->have, 0);
}

// Save followed by a rebuild must give back the same progress; the stored text is checked in
// between so that the format is fixed as well.
TEST_F(ContentTest, ShipSaveWritesGradesAndOwnershipUnderTheRecordKey) {
  ShipInfo* ship = table().getShip("ship_ca_02");
  ship->ship_level = {4, 4, 0, 2};
  ship->have = 1;
  ship->save();
  EXPECT_EQ(store().GetString("ship_ca_02ship_level"), std::optional<std::string>("4,4,0,2"));
  EXPECT_EQ(store().GetString("ship_ca_02have"), std::optional<std::string>("1"));
  // The full key list shows that the save touched this ship alone and that the build itself wrote
  // nothing. `save` writes the grades first, yet `have` is expected first, so the list is not in
  // write order.
  EXPECT_EQ(store().Keys(), (std::vector<std::string>{"ship_ca_02have", "ship_ca_02ship_level"}));

  // The record is fetched again from the rebuilt table, so the values come from the store and not
  // from the object edited above.
  ShipInfo* again = Rebuild().getShip("ship_ca_02");
  EXPECT_EQ(again->ship_level, (Grades{4, 4, 0, 2}));
  EXPECT_EQ(again->have, 1);
}

// Zeros must be written too. Were they left out, an older nonzero value would stay in the store
// and come back at the next build.
TEST_F(ContentTest, LevelSaveWritesAllSixKeysEvenWhenZero) {
  LevelInfo* mission = table().getLevel("mission7");
  mission->save();
  for (const char* field : {"have", "complete", "stars", "star_1", "star_2", "star_3"}) {
    EXPECT_EQ(store().GetString(std::string("mission7") + field), std::optional<std::string>("0")) << field;
  }
  // Exactly six: the loop above proves that the expected keys exist, this that there are no
  // others.
  EXPECT_EQ(store().Keys().size(), 6u);

  mission->have = 1;
  mission->complete = 1;
  mission->stars = 3;
  mission->star_1 = 1;
  mission->star_2 = 1;
  mission->star_3 = 1;
  mission->save();
  LevelInfo* again = Rebuild().getLevel("mission7");
  EXPECT_EQ(again->have, 1);
  EXPECT_EQ(again->complete, 1);
  EXPECT_EQ(again->stars, 3);
  EXPECT_EQ(again->star_1 + again->star_2 + again->star_3, 3);
  // The title is not progress; it comes from the row again at each build.
  EXPECT_EQ(again->title, "Battleship Convoy I");
}

// The amounts 1 and 2 differ from the rows' 13000 and 52, so a read-back of 1 can only come from
// the store.
TEST_F(ContentTest, PackSaveWritesItsAmount) {
  Init& init = table();
  init.getCoin("coin2")->coin = 1;
  init.getCoin("coin2")->save();
  init.getBuck("buck02")->buck = 2;
  init.getBuck("buck02")->save();
  EXPECT_EQ(store().GetString("coin2coin"), std::optional<std::string>("1"));
  EXPECT_EQ(store().GetString("buck02buck"), std::optional<std::string>("2"));
  EXPECT_EQ(Rebuild().getCoin("coin2")->coin, 1);
}

// These record types have no progress fields. Their `save` can be called like the others but must
// leave the store empty.
TEST_F(ContentTest, RecordsWithoutProgressSaveNothing) {
  Init& init = table();
  init.getAloneShip("alone_boss_01")->save();
  init.getTask("TaskInfo_01")->save();
  init.getItem("item_1")->save();
  init.getUpgrade("upgrade_1")->save();
  init.getDailyReward("DailyRewardInfo_01")->save();
  init.getRankReward("Rank_1")->save();
  init.getTips("Tip_1")->save();
  init.getGuidance("Guidance_1")->save();
  EXPECT_TRUE(store().Keys().empty());
}

// Bad stored progress: the good pieces are read, the rest ignored and logged; the store keeps
// the text as it was.
TEST_F(ContentTest, BadStoredGradesKeepWhatCannotBeRead) {
  // `logged` says whether the load must mention the key in the log, which is not the same as
  // whether the grades differ from the text.
  struct Case {
    const char* text;
    Grades grades;
    bool logged;
  };
  // An unreadable or out-of-range piece keeps its place with the old 0, while an empty piece takes
  // no place. So "1,x,3" gives 1, 0, 3, 0, and the commas after "1,2,3,4" are no excess, but a
  // fifth number is and gets logged. In the last case both numbers fit an int and fail only the 0
  // to 4 range.
  const Case cases[] = {
      {"1,2,3,4,5", {1, 2, 3, 4}, true},
      {"1,2,3,4,,", {1, 2, 3, 4}, false},
      {"1,x,3", {1, 0, 3, 0}, true},
      {"2.5,1", {0, 1, 0, 0}, true},
      {" 3 , 1", {3, 1, 0, 0}, false},
      {"99999999999,2", {0, 2, 0, 0}, true},
      {"", {0, 0, 0, 0}, false},
      {",,,", {0, 0, 0, 0}, false},
      {"abc", {0, 0, 0, 0}, true},
      // Grades index the per-grade lists: 0 to 4.
      {"1,5,-1,2", {1, 0, 0, 2}, true},
      {"4,4,4,4", {4, 4, 4, 4}, false},
      {"-2147483648,2147483647", {0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case overwrites the same key and rebuilds, so no case sees the grades of the one
    // before.
    store().SetString("ship_dd_02ship_level", c.text);
    // The capture must exist before the rebuild, because the messages are written during the load.
    engine::LogCapture log;
    ShipInfo* ship = Rebuild().getShip("ship_dd_02");
    EXPECT_EQ(ship->ship_level, c.grades);
    EXPECT_EQ(log.Count("ship_dd_02ship_level") > 0, c.logged);
    // Loading never repairs the store: the bad text is still there afterwards.
    EXPECT_EQ(store().GetString("ship_dd_02ship_level"), std::optional<std::string>(c.text));
    EXPECT_EQ(ship->have, 0);
  }
}

// A single number is taken whole or not at all. On failure the field keeps its row value, the key
// is logged once, and the other fields of the record still load.
TEST_F(ContentTest, NonIntegerProgressKeepsTheTableValue) {
  store().SetString("ship_ca_01have", "yes");
  // Empty text is an error for a single number, unlike an empty grade list, which is read quietly
  // as no grades.
  store().SetString("mission1have", "");
  // "1.0" is refused although its value is whole; only integer text counts.
  store().SetString("mission3complete", "1.0");
  store().SetString("mission3stars", "2");
  store().SetString("coin3coin", "lots");
  // Out of the range their users can take.
  store().SetString("mission4stars", "4");
  // The smallest int parses, so it is the range check that must refuse it; the largest int does
  // the same for the bucks.
  store().SetString("coin4coin", "-2147483648");
  store().SetString("buck01buck", "2147483647");
  engine::LogCapture log;
  Init& init = table();
  // The row value here is 1, which tells "kept the table value" apart from "fell back to 0".
  EXPECT_EQ(init.getShip("ship_ca_01")->have, 1);
  EXPECT_EQ(init.getLevel("mission1")->have, 1);
  EXPECT_EQ(init.getLevel("mission3")->complete, 0);
  EXPECT_EQ(init.getLevel("mission3")->stars, 2);
  EXPECT_EQ(init.getCoin("coin3")->coin, 30000);
  EXPECT_EQ(log.Count("ship_ca_01have"), 1u);
  EXPECT_EQ(log.Count("mission1have"), 1u);
  EXPECT_EQ(log.Count("mission3complete"), 1u);
  EXPECT_EQ(log.Count("coin3coin"), 1u);
  EXPECT_EQ(log.Count("mission3stars"), 0u);
  EXPECT_EQ(init.getLevel("mission4")->stars, 0);
  EXPECT_EQ(init.getCoin("coin4")->coin, 65000);
  EXPECT_EQ(init.getBuck("buck01")->buck, 20);
  // The key is searched with its quotes, as the message prints it, so a longer key that contains
  // it would not count.
  for (const char* key : {"\"mission4stars\"", "\"coin4coin\"", "\"buck01buck\""}) EXPECT_EQ(log.Count(key), 1u) << key;
  EXPECT_EQ(store().GetString("coin4coin"), std::optional<std::string>("-2147483648"));
  EXPECT_EQ(store().GetString("ship_ca_01have"), std::optional<std::string>("yes"));
}

// `WriteFile` leaves text in the store even for an int. This row is put in as a number instead,
// and the load must accept that form too.
TEST_F(ContentTest, ProgressWrittenAsANumberRowStillReads) {
  store().SetInt("mission5have", 1);
  EXPECT_EQ(table().getLevel("mission5")->have, 1);
}

}  // namespace
}  // namespace Korvel::Info
