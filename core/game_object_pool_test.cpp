#include "core/game_object_pool.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;

class Marker : public engine::Component {};

class GameObjectPoolTest : public naval::testing::EngineFixture {
 protected:
  static void SetUpTestSuite() {
    engine::Engine::RegisterScene("gop_empty", [] { GameObject::Create("Ground"); });
  }
};

TEST_F(GameObjectPoolTest, InstanceIsMadeOnceOnItsOwnObject) {
  Ref<GameObjectPool> pool = GameObjectPool::Instance();
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->gameObject().name(), "_GameObjectPool");
  EXPECT_EQ(GameObjectPool::Instance(), pool);
  EXPECT_EQ(GameObject::FindAll("_GameObjectPool").size(), 1u);
}

TEST_F(GameObjectPoolTest, FoundObjectsAreReusedFromThePool) {
  Ref<GameObjectPool> pool = GameObjectPool::Instance();
  auto effect = GameObject::Create("Explosion");
  EXPECT_EQ(pool->Find("Explosion"), effect);
  ASSERT_EQ(pool->gameObjects.size(), 1u);
  // Hidden, the scene cannot find it any more; the pool still hands it out, without a new entry.
  effect->SetActive(false);
  EXPECT_FALSE(GameObject::Find("Explosion"));
  EXPECT_EQ(pool->Find("Explosion"), effect);
  EXPECT_EQ(pool->gameObjects.size(), 1u);

  // Once destroyed, the entry is skipped and a live object of the name takes its place.
  engine::Destroy(effect);
  Step();
  auto replacement = GameObject::Create("Explosion");
  EXPECT_EQ(pool->Find("Explosion"), replacement);
  EXPECT_EQ(pool->gameObjects.size(), 2u);
}

TEST_F(GameObjectPoolTest, AddRemoveAndFindComponent) {
  Ref<GameObjectPool> pool = GameObjectPool::Instance();
  auto a = GameObject::Create("A");
  a->SetActive(false);
  pool->Add(a);
  pool->Add(a);
  pool->Remove(a);
  ASSERT_EQ(pool->gameObjects.size(), 1u);
  Ref<Marker> m = pool->FindComponent<Marker>("A");
  ASSERT_TRUE(m);
  EXPECT_EQ(pool->FindComponent<Marker>("A"), m);
  EXPECT_EQ(a->GetComponents<Marker>().size(), 1u);
  // A name found nowhere gives nothing and says so.
  EXPECT_FALSE(pool->FindComponent<Marker>("Nowhere"));
  EXPECT_TRUE(log_.Contains("Nowhere"));
}

TEST_F(GameObjectPoolTest, ALaterPoolReplacesTheCurrentAndADeadPoolIsForgotten) {
  Ref<GameObjectPool> first = GameObjectPool::Instance();
  Ref<GameObjectPool> second = GameObject::Create("SecondPool")->AddComponent<GameObjectPool>();
  EXPECT_EQ(GameObjectPool::Instance(), second);
  engine::Destroy(first->gameObject());
  Step();
  EXPECT_EQ(GameObjectPool::Instance(), second);  // only its own entry is cleared
  LoadScene("gop_empty");
  EXPECT_FALSE(second);
  Ref<GameObjectPool> fresh = GameObjectPool::Instance();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->gameObject().name(), "_GameObjectPool");
}

}  // namespace
