/*
 * Tests the list-backed dictionary and the flag set built on it. The dictionary tests cover
 * duplicates, missing keys and lists that no longer match; the flag tests count how often the
 * completion event fires.
 */
#include "library/subscribing.h"

#include <gtest/gtest.h>

#include <string>

#include "library/vantle_dictionary.h"

namespace {

// Reaches the stored lists, as a damaged stored copy would have them.
class Dictionary : public VantleDictionary<std::string, int> {
 public:
  // Shortens only the value list, leaving a key without a value.
  void DropLastValue() { values.pop_back(); }
  std::size_t size() const { return keys.size(); }
};

TEST(VantleDictionaryTest, AddKeepsTheFirstValueAndChangeValueNeverAdds) {
  Dictionary d;
  d.Add("a", 1);
  d.Add("a", 2);
  d.ChangeValue("b", 3);
  int v = -1;
  EXPECT_TRUE(d.TryGetValue("a", v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(d.TryGetValue("b", v));
  // A failed lookup overwrites the output with 0 and does not keep the earlier value.
  EXPECT_EQ(v, 0);
  d.ChangeValue("a", 4);
  EXPECT_TRUE(d.TryGetValue("a", v));
  EXPECT_EQ(v, 4);
}

// Looking up c after b is gone shows that the keys and values behind it moved together; removing
// an unknown key changes nothing.
TEST(VantleDictionaryTest, RemoveTakesTheKeyAndItsValueTogether) {
  Dictionary d;
  d.Add("a", 1);
  d.Add("b", 2);
  d.Add("c", 3);
  d.Remove("b");
  d.Remove("zz");
  int v = 0;
  EXPECT_TRUE(d.TryGetValue("c", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(d.TryGetValue("b", v));
  EXPECT_EQ(d.size(), 2u);
}

TEST(VantleDictionaryTest, ListsOfUnequalLengthAreEmptiedAndTheLookupFails) {
  Dictionary d;
  d.Add("a", 1);
  d.Add("b", 2);
  d.DropLastValue();
  int v = 9;
  EXPECT_FALSE(d.TryGetValue("a", v));
  // The failed lookup itself clears both lists, so no key is left over.
  EXPECT_EQ(d.size(), 0u);
  d.Add("a", 5);  // usable again
  EXPECT_TRUE(d.TryGetValue("a", v));
  EXPECT_EQ(v, 5);
}

TEST(SubscribingTest, AnnouncesOnceWhenTheLastFlagIsSet) {
  Subscribing s;
  int calls = 0;
  s.onSubscribingDone += [&] { ++calls; };
  s.Add("a", false);
  s.Add("b", false);
  s.Subscribe("a");
  s.Subscribe("never added");  // changes no flag, still checks
  EXPECT_EQ(calls, 0);
  s.Subscribe("b");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(s.done);
  // Both calls find all flags set, but the done mark stops a second event.
  s.Subscribe("b");
  s.Check();
  EXPECT_EQ(calls, 1);
}

TEST(SubscribingTest, NoFlagsAnnouncesAtOnceButOnlyToASubscriber) {
  Subscribing s;
  s.Check();  // nobody listens: nothing is marked
  EXPECT_FALSE(s.done);
  int calls = 0;
  s.onSubscribingDone += [&] { ++calls; };
  s.Check();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(s.done);
}

}  // namespace
