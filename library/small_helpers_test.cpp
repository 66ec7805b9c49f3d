/*
 * Tests a group of small helpers: a run-time enumeration, a switch on an object's type, list
 * search, float comparison, screen grids, the time scale and a per-type instance. The enumeration
 * tests depend on a fresh registry, because their expected numbers follow from the order in which
 * members are created. Tests that touch the screen or the time scale run on an engine fixture; the
 * others are plain tests on local objects.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/engine.h"
#include "engine/time.h"
#include "library/game_settings.h"
#include "library/game_time_helper.h"
#include "library/gesture.h"
#include "library/h_enum.h"
#include "library/i_game_info.h"
#include "library/i_game_manager.h"
#include "library/i_game_time.h"
#include "library/i_value.h"
#include "library/list_extensions.h"
#include "library/math_helper.h"
#include "library/matrix_world.h"
#include "library/screen_helper.h"
#include "library/switch_type.h"
#include "tests/support/engine_fixture.h"

namespace {

using Zb::Qn::HEnum;

// The fixture resets the enumeration's registry before each test.
class HEnumTest : public naval::testing::EngineFixture {};

TEST_F(HEnumTest, MembersByNameAreNumberedInOrderAndConversionFindsThem) {
  HEnum a("a"), b("b"), c("c");
  EXPECT_EQ(a.Value(), 0);
  EXPECT_EQ(b.Value(), 1);
  EXPECT_EQ(c.Value(), 2);
  EXPECT_TRUE(HEnum(1).SameMember(b));
  EXPECT_EQ(static_cast<int>(c), 2);
  EXPECT_EQ(b.ToString(), "b");

  // Moves the counter to 7 as well, which is why the next automatic value is 8.
  HEnum seven(7);  // unregistered: a new member named by its text
  EXPECT_EQ(seven.Name(), "7");
  EXPECT_EQ(seven.Value(), 7);
  EXPECT_EQ(HEnum("next").Value(), 8);
  EXPECT_TRUE(HEnum(7).SameMember(seven));
  // The five are a, b, c, 7 and next; HEnum(1) and the second HEnum(7) found existing members and
  // added none.
  EXPECT_EQ(HEnum::MemberCount(), 5u);
}

TEST_F(HEnumTest, ComparisonsFollowTheValues) {
  HEnum a("a"), b("b");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(b > a);
  EXPECT_EQ(a.CompareTo(b), -1);
  EXPECT_EQ(b.CompareTo(a), 1);
  // Equality and order look at the number, SameMember at the member itself, so twin equals b
  // without being b.
  HEnum twin("twin", 1);  // the same value as b, another member
  EXPECT_TRUE(twin == b);
  EXPECT_TRUE(twin.Equals(b));
  EXPECT_FALSE(twin.SameMember(b));
}

TEST_F(HEnumTest, ExplicitValuesAreRegisteredUnderThemAndTheCounterFollows) {
  HEnum a("a");
  HEnum ten("ten", 10);
  // The counter holds the last value given out, not the next one: 10 here, so "eleven" gets 11.
  EXPECT_EQ(HEnum::sCounter(), 10);
  EXPECT_EQ(HEnum("eleven").Value(), 11);
  EXPECT_TRUE(HEnum(10).SameMember(ten));
  // An explicit value moves the counter even when it is lower or already taken. It drops from 11
  // to 0 here, so "after late" gets 1, a value below ten's.
  HEnum late("late", 0);  // 0 is a's: the first registration stays
  EXPECT_TRUE(HEnum(0).SameMember(a));
  EXPECT_EQ(HEnum("after late").Value(), 1);  // automatic values continue after the last explicit one
}

TEST_F(HEnumTest, HashCodesAndForEach) {
  HEnum a("a"), b("b");
  HEnum copy = a;
  EXPECT_EQ(copy.GetHashCode(), a.GetHashCode());
  EXPECT_NE(a.GetHashCode(), b.GetHashCode());
  // The value 0 still leads to a, the first member registered under it, and the hash follows that
  // member.
  HEnum other("other", 0);  // same value, another name: hashes as the registered member
  EXPECT_EQ(other.GetHashCode(), a.GetHashCode());

  std::vector<std::string> names;
  // The walk goes by registration, not by distinct value: "other" is visited although it shares 0
  // with a, while the copy of a adds no entry.
  HEnum::ForEach([&](const HEnum& m) { names.push_back(m.Name()); });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "other"}));
}

// The virtual destructor makes the hierarchy polymorphic, so that the real type can be found
// through a Shape pointer.
struct Shape {
  virtual ~Shape() = default;
};
struct Circle : Shape {
  int r = 3;
};
// A Ring is also a Circle and so fits two of the cases below, which makes their order matter.
struct Ring : Circle {};
struct Square : Shape {};

// Square does not fit, Circle does through the base class and receives the object with r = 3,
// hence "circle3". The exact Ring case and the default come later and are skipped because the
// switch is already handled.
TEST(SwitchTypeTest, OnlyTheFirstMatchingCaseRuns) {
  Ring ring;
  std::vector<std::string> calls;
  auto s = Zb::Qn::SwitchType::On<Shape>(&ring);
  s.Case<Square>(std::function<void()>([&] { calls.push_back("square"); }))
      .Case<Circle>(std::function<void(Circle&)>([&](Circle& c) { calls.push_back("circle" + std::to_string(c.r)); }))
      .Case<Ring>(std::function<void()>([&] { calls.push_back("ring"); }))
      .Default(std::function<void()>([&] { calls.push_back("default"); }));
  EXPECT_EQ(calls, (std::vector<std::string>{"circle3"}));
  EXPECT_TRUE(s.handled);
}

// A null value fits no case and reaches the default as null. Running a default leaves handled
// false, so a matching case chained after it still runs; a default therefore belongs at the end of
// a chain.
TEST(SwitchTypeTest, DefaultRunsForNoneAndUnmatchedValuesWithoutEndingTheSwitch) {
  std::vector<std::string> calls;
  auto none = Zb::Qn::SwitchType::On<Shape>(nullptr);
  none.Case<Circle>(std::function<void()>([&] { calls.push_back("circle"); }))
      .Default(std::function<void(Shape*)>([&](Shape* v) { calls.push_back(v ? "value" : "none"); }));
  EXPECT_FALSE(none.handled);
  Square sq;
  Zb::Qn::SwitchType::On<Shape>(&sq)
      .Default(std::function<void()>([&] { calls.push_back("first default"); }))
      .Case<Square>(std::function<void()>([&] { calls.push_back("square"); }));
  EXPECT_EQ(calls, (std::vector<std::string>{"none", "first default", "square"}));
}

// An empty std::function is refused when it is passed in, in both the plain form and the one that
// takes the value.
TEST(SwitchTypeTest, AMissingActionIsRefused) {
  Circle c;
  auto s = Zb::Qn::SwitchType::On<Shape>(&c);
  EXPECT_THROW(s.Case<Circle>(std::function<void()>()), std::invalid_argument);
  EXPECT_THROW(s.Case<Circle>(std::function<void(Circle&)>()), std::invalid_argument);
  EXPECT_THROW(s.Default(std::function<void()>()), std::invalid_argument);
  EXPECT_THROW(s.Default(std::function<void(Shape*)>()), std::invalid_argument);
}

TEST(ListExtensionsTest, FindOneGivesTheFirstMatchOrNone) {
  std::vector<int> v{1, 4, 6, 9};
  int* even = Zb::Qn::ListExtensions::FindOne(v, [](int x) { return x % 2 == 0; });
  ASSERT_NE(even, nullptr);
  // Comparing addresses shows that the result points into the vector, not at a copy, so it is
  // valid only until the vector reallocates.
  EXPECT_EQ(even, &v[1]);
  EXPECT_EQ(Zb::Qn::ListExtensions::FindOne(v, [](int x) { return x > 10; }), nullptr);
}

TEST(MathHelperTest, EqualWithinATolerance) {
  struct Case {
    float l, r;
    bool equal;
  };
  for (const Case& c : {Case{1.f, 1.005f, true}, Case{1.f, 1.02f, false}, Case{-1.f, -1.009f, true}, Case{0.f, 0.f, true}})
    EXPECT_EQ(Zb::Maths::MathHelper::Equal(c.l, c.r), c.equal) << c.l << " " << c.r;
  // The difference is exactly 0.5 and counts as equal, so the tolerance itself is included.
  EXPECT_TRUE(Zb::Maths::MathHelper::Equal(1.f, 1.5f, 0.5f));
  EXPECT_FALSE(Zb::Maths::MathHelper::Equal(1.f, 1.6f, 0.5f));
}

class ScreenHelperTest : public naval::testing::EngineFixture {
 protected:
  // A fixed size lets the cells be worked out by hand: 4 x 3 parts of 1920 x 1080 are 480 x 360
  // px.
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.screen_width = 1920;
    s.screen_height = 1080;
    return s;
  }
};

TEST_F(ScreenHelperTest, FractionsAndGridCells) {
  using Zb::Screens::ScreenHelper;
  EXPECT_FLOAT_EQ(ScreenHelper::GetWidth(0.5f), 960.f);
  EXPECT_FLOAT_EQ(ScreenHelper::GetHeight(0.25f), 270.f);
  struct Case {
    float x, y;
    int xc, yc;
    engine::Vector2 cell;
  };
  // 479.9 stays in column 0, while y = 360 already opens row 1. Truncation toward zero puts x =
  // -100 in column 0 too, since -100 / 480 is above -1. In the 7 x 7 grid 1000 / 274 is 3.6 and
  // 1000 / 154 is 6.5, giving (3, 6).
  for (const Case& c : {Case{1000, 10, 4, 3, {2, 0}}, Case{479.9f, 360, 4, 3, {0, 1}}, Case{1919, 1079, 4, 3, {3, 2}},
                        Case{-100, 5, 4, 3, {0, 0}}, Case{1000, 1000, 7, 7, {3, 6}} /* cells of 274 x 154 px */})
    EXPECT_EQ(ScreenHelper::PartOfScreen(c.x, c.y, c.xc, c.yc), c.cell) << c.x << "," << c.y;
  // Counts given as a 2-vector are truncated: 4.9 x 3.2 is 4 x 3.
  EXPECT_EQ(ScreenHelper::PartOfScreen(engine::Vector2(1000, 10), engine::Vector2(4.9f, 3.2f)), engine::Vector2(2, 0));
  EXPECT_EQ(ScreenHelper::PartOfScreen(engine::Vector2(1000, 10), 4, 3), engine::Vector2(2, 0));
  EXPECT_THROW(ScreenHelper::PartOfScreen(1, 1, 0, 3), std::invalid_argument);
  EXPECT_THROW(ScreenHelper::PartOfScreen(1, 1, 4000, 3), std::invalid_argument);
}

TEST_F(ScreenHelperTest, GameTimeHelperSetsTheTimeScale) {
  Zb::Games::GameTimeHelper::TimeScale(0.f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
  // The scale is engine-wide state; this second call also takes it back from 0 to 1.
  Zb::Games::GameTimeHelper::TimeScale(1.f);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
}

TEST(ReservedNamesTest, MatrixWorldIsOneObjectPerType) {
  auto& w = Zb::Matrix::MatrixWorld<int>::Instance();
  EXPECT_EQ(&w, &Zb::Matrix::MatrixWorld<int>::Instance());
}

}  // namespace
