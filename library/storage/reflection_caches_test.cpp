/*
 * Exercises the caches at three levels: the bare template with a counting subclass, the type cache
 * through a factory of the test's own, and attribute lookups on described sample members. Counters
 * in the overriding Create methods show how often a value was really made, while pointer equality
 * shows that callers got the stored object. The test that installs a factory does so before its
 * first lookup, so that the counts start from nothing.
 */
#include "library/storage/reflection_caches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace cache_test {

class MarkAttribute : public sys::AttributeOf<MarkAttribute> {
 public:
  explicit MarkAttribute(int v = 0) : value(v) {}
  int value;
};
void Describe(sys::TypeBuilder<MarkAttribute>& b) { b.Name("Test.MarkAttribute"); }

// Names MarkAttribute as its base, so it also answers a lookup for MarkAttribute; the inherited
// constructor carries the value through.
class StrongMarkAttribute : public sys::AttributeOf<StrongMarkAttribute, MarkAttribute> {
 public:
  using AttributeOf::AttributeOf;
};
void Describe(sys::TypeBuilder<StrongMarkAttribute>& b) { b.Name("Test.StrongMarkAttribute"); }

class OtherAttribute : public sys::AttributeOf<OtherAttribute> {};

struct Sample {
  int open = 1;
  int hidden = 2;
  static inline int shared = 3;
};
// The numbers tell the attributes apart: open has two of one class, hidden just a derived one, and
// shared a derived one ahead of an exact one.
void Describe(sys::TypeBuilder<Sample>& b) {
  b.Name("Test.Sample")
      .Field("open", &Sample::open, sys::Attr<MarkAttribute>(1), sys::Attr<MarkAttribute>(2))
      .PrivateField("hidden", &Sample::hidden, sys::Attr<StrongMarkAttribute>(9))
      .StaticField("shared", &Sample::shared, sys::Attr<StrongMarkAttribute>(1), sys::Attr<MarkAttribute>(2));
}

}  // namespace cache_test

namespace {

using namespace cache_test;
using namespace Zb::Qn::Reflections;

// Counts its Create calls; the value is the key doubled, or an error for key 13.
class CountingCache : public AbsCache<int, std::shared_ptr<int>> {
 public:
  std::atomic<int> creates{0};

 protected:
  std::shared_ptr<int> Create(const int& key) override {
    ++creates;
    if (key == 13) throw std::runtime_error("unlucky");
    if (key < 0) return nullptr;
    return std::make_shared<int>(key * 2);
  }
};

TEST(AbsCache, CreatesOncePerKeyRemembersMissesAndStoresNothingOnError) {
  CountingCache c;
  auto first = c.Get(4);
  EXPECT_EQ(*first, 8);
  EXPECT_EQ(c.Get(4), first);  // the same object
  EXPECT_EQ(c.Get(-1), nullptr);
  EXPECT_EQ(c.Get(-1), nullptr);
  // One Create for 4 and one for -1: the stored null answers the second request.
  EXPECT_EQ(c.creates, 2);
  EXPECT_THROW(c.Get(13), std::runtime_error);
  EXPECT_THROW(c.Get(13), std::runtime_error);
  EXPECT_EQ(c.creates, 4);  // a failed Create is tried again
}

TEST(AbsCache, ThreadsAskingForOneKeyShareOneCreate) {
  CountingCache c;
  std::vector<std::shared_ptr<int>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      // Keys run from 0 to 4, so 400 lookups need five creations. The last k is 49, key 4, which
      // leaves every thread holding the same object.
      for (int k = 0; k < 50; ++k) got[i] = c.Get(k % 5);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(c.creates, 5);
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

class CountingTypeCache : public TypeInfoCache {
 public:
  // A plain int is enough, as Get calls Create with the cache's lock held.
  int creates = 0;

 protected:
  std::shared_ptr<TypeInfo> Create(const sys::Type* const& type) override {
    ++creates;
    return TypeInfoCache::Create(type);
  }
};

class CountingTypeFactory : public AbsCacheFactory<TypeInfoCache> {
 public:
  std::atomic<int> makes{0};
  // Keeps the concrete type, whose counter can't be reached through the base pointer that Get
  // returns.
  std::shared_ptr<CountingTypeCache> made;

 protected:
  std::shared_ptr<TypeInfoCache> Create() override {
    ++makes;
    made = std::make_shared<CountingTypeCache>();
    return made;
  }
};

class ReflectionCachesTest : public naval::testing::EngineFixture {};  // restores the shared factories

TEST_F(ReflectionCachesTest, GetFieldZbFindsPublicFieldsOnceAndRemembersMisses) {
  auto factory = std::make_shared<CountingTypeFactory>();
  CacheFactories::TypeInfoCacheFactory(factory);
  const sys::Type& t = sys::TypeOf<Sample>();

  const sys::FieldInfo* open = ReflectionExtentions::GetFieldZb(t, "open");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open, ReflectionExtentions::GetFieldZb(t, "open"));
  EXPECT_NE(ReflectionExtentions::GetFieldZb(t, "shared"), nullptr);  // static fields too
  EXPECT_EQ(ReflectionExtentions::GetFieldZb(t, "hidden"), nullptr);  // not public...
  EXPECT_NE(t.GetField("hidden", sys::AllInstance), nullptr);          // ...though the class has it
  EXPECT_EQ(ReflectionExtentions::GetFieldZb(t, "nothing"), nullptr);
  EXPECT_EQ(factory->makes, 1);
  // Five lookups have run by now; misses such as hidden are stored one level down, in the field
  // cache, and leave this count at 1.
  EXPECT_EQ(factory->made->creates, 1);  // one type description for all lookups

  auto info = factory->Get()->Get(&t);
  EXPECT_EQ(info->fieldInfoCache->Get("nothing"), nullptr);  // a remembered miss
  EXPECT_EQ(ReflectionExtentions::GetValueZb(open, sys::ObjectRef{}).has_value(), false);
}

TEST_F(ReflectionCachesTest, AFactoryMakesItsCacheOnceAcrossThreads) {
  // Used directly rather than installed, so the threads meet in Get's call_once alone.
  CountingTypeFactory factory;
  std::vector<std::shared_ptr<TypeInfoCache>> got(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = factory.Get(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(factory.makes, 1);
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
}

TEST_F(ReflectionCachesTest, AttributeLookupsMatchExactAndDerivedClasses) {
  const sys::Type& t = sys::TypeOf<Sample>();
  const sys::FieldInfo& open = *t.GetField("open");
  const sys::FieldInfo& hidden = *t.GetField("hidden", sys::AllInstance);
  const sys::FieldInfo& shared = *t.GetField("shared");

  auto exact = ReflectionExtentions::GetCustomAttributeZb<MarkAttribute>(open);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->value, 2);  // the later of two of one class
  // No exact MarkAttribute is stored for hidden, so Create scans the list and accepts the derived
  // one.
  auto viaBase = ReflectionExtentions::GetCustomAttributeZb<MarkAttribute>(hidden);
  ASSERT_TRUE(viaBase);
  EXPECT_EQ(viaBase->value, 9);  // the StrongMark attached, found as a Mark
  // Matching goes from derived to base: a MarkAttribute is no StrongMarkAttribute.
  EXPECT_EQ(ReflectionExtentions::GetCustomAttributeZb<StrongMarkAttribute>(open), nullptr);
  EXPECT_EQ(ReflectionExtentions::GetCustomAttributeZb<OtherAttribute>(open), nullptr);
  // Exact classes are stored first, so an exact match never looks at derived ones.
  EXPECT_EQ(ReflectionExtentions::GetCustomAttributeZb<MarkAttribute>(shared)->value, 2);

  auto cache = CacheFactories::AttributeCacheCacheFactory()->Get();
  EXPECT_EQ(cache->Get(&open), cache->Get(&open));
}

TEST_F(ReflectionCachesTest, TwoMatchingDerivedAttributesAreAmbiguous) {
  // A member whose two attributes both derive from the asked class.
  sys::FieldInfo member("m", &sys::TypeOf<int>(), &sys::TypeOf<Sample>(), true, false,
                        {sys::Attr<StrongMarkAttribute>(1), sys::Attr<StrongMarkAttribute>(2), sys::Attr<OtherAttribute>()},
                        nullptr, nullptr);
  // Built by hand around a local member, so no shared cache keeps its address after the test.
  AttributeCache c(member);
  // The constructor stored this exact class, with 2 replacing 1, so Create and its ambiguity check
  // don't run.
  EXPECT_EQ(std::static_pointer_cast<const MarkAttribute>(c.Get(&sys::TypeOf<StrongMarkAttribute>()))->value, 2);
  EXPECT_NE(c.Get(&sys::TypeOf<OtherAttribute>()), nullptr);
  // Two of the member's attributes derive from the asked class: no single one answers.
  EXPECT_THROW(c.Get(&sys::TypeOf<MarkAttribute>()), AmbiguousMatchException);
}

}  // namespace
