/*
 * Checks the wrapping list cursor and the list adapter that keeps named child views for its items.
 * The test adapter writes a line to a shared log for each view it fills, so a rebuild can be
 * compared by order, view name and item. A test sets the items, rebuilds at once or through a
 * coroutine, then looks at the log, the active flags and the object count. Setting items fills no
 * view by itself; the rebuild does.
 */
#include "library/abs_list_adapter.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "library/abs_list_selector.h"
#include "library/i_ui_page.h"
#include "library/i_ui_scroller.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Lines = std::vector<std::string>;

struct Mission {
  std::string title;
};

// Shared by all MissionList objects, so the fixture empties it before each test; some tests empty
// it midway to see one rebuild alone.
Lines gLog;

class MissionList : public Zb::UI::AbsListAdapter<Mission> {
 public:
  // Reads the item unchecked, so the index must have one. The throw comes before the log line, so
  // a failed view leaves no entry.
  void ResetView(int index, View view) override {
    if (GetItem(index)->title == "broken") throw std::runtime_error("no such mission art");
    gLog.push_back("fill " + view->name() + " " + GetItem(index)->title);
  }
};

class Picker : public Zb::UI::AbsListSelector<int> {};

// Titles count from zero, so Missions(3) gives m0, m1, m2 and a title's number matches its view's
// index.
std::vector<Mission> Missions(int n) {
  std::vector<Mission> m;
  for (int i = 0; i < n; ++i) m.push_back({"m" + std::to_string(i)});
  return m;
}

class ListTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    gLog.clear();
    list_ = GameObject::Create("list")->AddComponent<MissionList>();
    picker_ = GameObject::Create("picker")->AddComponent<Picker>();
  }
  Ref<MissionList> list_;
  Ref<Picker> picker_;
};

// Wrapping goes to an end, not by remainder: with five items Goto(7) lands on 0, not 2, and
// Goto(-3) on 4, not 2.
TEST_F(ListTest, TheCursorWrapsToTheFirstPastTheEndAndToTheLastBelowZero) {
  picker_->Items(std::vector<int>{10, 11, 12, 13, 14});
  struct Case {
    const char* op;
    int arg;
    int index;
  };
  // The cases share one cursor and depend on their order: after goto 2, three nexts give 3, 4 and
  // 0. The arg counts for goto alone.
  const Case cases[] = {{"goto", 7, 0}, {"goto", -3, 4}, {"goto", 2, 2}, {"next", 0, 3}, {"next", 0, 4},
                        {"next", 0, 0}, {"last", 0, 4}, {"last", 0, 3}, {"goto", 5, 0}, {"last", 0, 4}};
  for (const Case& c : cases) {
    // The first letter picks the call; anything but g or n means Last.
    std::optional<int> got = c.op[0] == 'g' ? picker_->Goto(c.arg) : c.op[0] == 'n' ? picker_->Next() : picker_->Last();
    EXPECT_EQ(picker_->CurrentIndex(), c.index) << c.op << " " << c.arg;
    EXPECT_EQ(got, 10 + c.index);
    EXPECT_EQ(picker_->Current(), got);
  }
  EXPECT_EQ(picker_->GetItem(-1), std::nullopt);
  EXPECT_EQ(picker_->GetItem(5), std::nullopt);

  // The cursor keeps its value when the items change; only its write rule keeps it in range.
  picker_->Goto(4);
  picker_->Items(std::vector<int>{1, 2});
  EXPECT_EQ(picker_->CurrentIndex(), 4);
  EXPECT_EQ(picker_->Current(), std::nullopt);
  // From 4 the cursor tries 5, which is past two items, so it wraps to index 0, whose value is 1.
  EXPECT_EQ(picker_->Next(), 1);
}

// With a count of 0, Next tries 1, past the end, and gives 0; Last tries -1, below zero, and gives
// count minus one, again -1.
TEST_F(ListTest, AnEmptyOrMissingListGivesNoneAndTheWriteRuleSetsTheCursor) {
  for (bool missing : {true, false}) {
    if (missing) picker_->Items(std::nullopt);
    else picker_->Items(std::vector<int>{});
    picker_->CurrentIndex(0);
    EXPECT_EQ(picker_->Next(), std::nullopt);
    EXPECT_EQ(picker_->CurrentIndex(), 0);
    EXPECT_EQ(picker_->Last(), std::nullopt);
    EXPECT_EQ(picker_->CurrentIndex(), -1);
    EXPECT_EQ(picker_->Goto(3), std::nullopt);
    EXPECT_EQ(picker_->CurrentIndex(), 0);
  }
  EXPECT_EQ(list_->GetItemCount(), 0);
  EXPECT_EQ(list_->Current(), std::nullopt);
}

TEST_F(ListTest, ViewsAreNamedAfterTheItemTypeAndTheirIndex) {
  // The number is padded with zeros to three digits, and a longer one keeps all its digits.
  EXPECT_EQ(MissionList::ViewName(7), "Mission007");
  EXPECT_EQ(MissionList::ViewName(1234), "Mission1234");
  EXPECT_EQ(Zb::UI::AbsListAdapter<int>::ViewName(3), "Int32003");
}

TEST_F(ListTest, ResetFillsAViewPerItemAndAShorterListHidesTheRestForReuse) {
  list_->Items(Missions(5));
  list_->Reset();
  EXPECT_EQ(gLog, (Lines{"fill Mission000 m0", "fill Mission001 m1", "fill Mission002 m2", "fill Mission003 m3",
                         "fill Mission004 m4"}));
  ASSERT_EQ(list_->GetViewCount(), 5);
  // A copy of the list, compared later to show that the same objects come back in the same order.
  const auto views = list_->Views();
  EXPECT_EQ(&views[3]->transform().parent()->gameObject(), &list_->gameObject());
  // Taken once all five views exist, so a view made again later would raise the count.
  const auto objects = engine().objectCount();

  list_->Items(Missions(3));
  list_->Reset();
  EXPECT_EQ(list_->GetViewCount(), 5);
  EXPECT_TRUE(views[2]->activeSelf());
  EXPECT_FALSE(views[3]->activeSelf());
  EXPECT_FALSE(views[4]->activeSelf());

  // Both the spare view and its child are inactive here, so the next rebuild has to switch on the
  // two of them.
  auto badge = GameObject::Create("badge", &views[4]->transform());
  badge->SetActive(false);
  gLog.clear();
  list_->Items(Missions(5));
  list_->Reset();
  EXPECT_EQ(engine().objectCount(), objects + 1);  // only the badge is new
  EXPECT_EQ(list_->Views(), views);
  EXPECT_TRUE(views[4]->activeSelf());
  EXPECT_TRUE(badge->activeSelf());  // shown again with its descendants
  EXPECT_EQ(gLog.size(), 5u);
}

// The view is listed even though filling it fails: item 1 throws, yet the count is 3 and item 2 is
// still filled.
TEST_F(ListTest, AFailingViewIsLoggedAndTheNextFollows) {
  auto items = Missions(3);
  items[1].title = "broken";
  list_->Items(items);
  list_->Reset();
  EXPECT_EQ(gLog, (Lines{"fill Mission000 m0", "fill Mission002 m2"}));
  EXPECT_EQ(log_.Count("no such mission art"), 1u);
  EXPECT_EQ(list_->GetViewCount(), 3);
}

TEST_F(ListTest, ViewsAreMadeOnlyJustPastTheEndAndAListedViewIsNotAddedAgain) {
  EXPECT_FALSE(list_->GetOrNewView(-1));
  // With no views yet, index 0 is the one place a new view may go, so 2 gives an empty reference
  // and a log line.
  EXPECT_FALSE(list_->GetOrNewView(2));
  EXPECT_EQ(log_.Count("no view 2 past the end of 0"), 1u);
  EXPECT_EQ(list_->GetViewCount(), 0);
  auto first = list_->GetOrNewView(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Mission000");
  EXPECT_EQ(list_->GetView(0), first);
  EXPECT_FALSE(list_->GetView(1));

  // Renamed so that a second add, if it named the view by its index again, would show.
  first->name("renamed");
  list_->AddView(first);
  list_->AddView(0, first);
  EXPECT_EQ(list_->GetViewCount(), 1);
  EXPECT_EQ(first->name(), "renamed");

  auto loose = GameObject::Create("loose");
  // Moved off the origin so that the reset of the local position can be seen when the object is
  // added at index 0.
  loose->transform().position(engine::Vector3(5.f, 0.f, 0.f));
  list_->AddView(3, loose);
  EXPECT_EQ(list_->GetViewCount(), 1);
  list_->AddView(0, loose);
  EXPECT_EQ(list_->GetView(0), loose);
  EXPECT_EQ(loose->name(), "Mission000");
  EXPECT_EQ(loose->transform().localPosition(), engine::Vector3(0.f));
  list_->RemoveView(7);  // outside: nothing
}

TEST_F(ListTest, ResetCSpreadsTheRebuildOverFramesAndHidesFromTheLastDown) {
  list_->Items(Missions(4));
  list_->Reset();
  gLog.clear();
  list_->Items(Missions(2));
  // Starting the coroutine runs it up to its first yield, so item 0 is filled before any step.
  list_->StartCoroutine(list_->ResetC());
  EXPECT_EQ(gLog, (Lines{"fill Mission000 m0"}));
  Step();
  EXPECT_EQ(gLog.size(), 2u);
  // One character per view in index order, 1 for active and 0 for inactive, so 1110 means the last
  // view is hidden.
  auto hidden = [&] {
    std::string s;
    for (auto& v : list_->Views()) s += v->activeSelf() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(hidden(), "1111");
  Step();
  EXPECT_EQ(hidden(), "1110");
  Step();
  EXPECT_EQ(hidden(), "1100");
  // One step filled item 1 and two more hid views 3 and 2; these extra steps let the coroutine
  // finish without hiding a view that has an item.
  Step(1.f / 60.f, 3);
  EXPECT_EQ(hidden(), "1100");
  EXPECT_EQ(engine().coroutineCount(), 0u);
}

}  // namespace
