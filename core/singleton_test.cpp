/*
 * Counts constructor runs and compares addresses to show when the two singleton templates make an
 * object, and when they return the one they have.
 */
#include "core/singleton.h"

#include <gtest/gtest.h>

#include "core/singleton_main.h"
#include "engine/reset.h"

namespace {

int g_made = 0;

struct Counted {
  Counted() { ++g_made; }
  int value = 0;
};

struct CountedToo {
  CountedToo() { ++g_made; }
};

TEST(SingletonTest, MadeOnceOnFirstUseAndRemadeOnlyAfterAReset) {
  // Drops instances made earlier in the process, so that the count starts with none alive.
  engine::StaticReset::ResetAll();
  g_made = 0;
  Counted& a = Zb::Qn::Singleton<Counted>::Instance();
  a.value = 7;
  Counted& b = Zb::Qn::Singleton<Counted>::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(g_made, 1);

  // The main module's twin keeps its own instance of the same type.
  Counted& c = zB::Qn::Singleton<Counted>::Instance();
  EXPECT_NE(&a, &c);
  EXPECT_EQ(c.value, 0);
  EXPECT_EQ(&zB::Qn::Singleton<Counted>::Instance(), &c);
  EXPECT_EQ(g_made, 2);
  zB::Qn::Singleton<CountedToo>::Instance();
  EXPECT_EQ(g_made, 3);

  engine::StaticReset::ResetAll();
  // The 7 written earlier is gone, because this is a newly constructed object.
  EXPECT_EQ(Zb::Qn::Singleton<Counted>::Instance().value, 0);
  // Only one of the three dropped objects was asked for again, so the count goes from 3 to 4.
  EXPECT_EQ(g_made, 4);
  engine::StaticReset::ResetAll();
}

}  // namespace
