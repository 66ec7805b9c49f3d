/*
 * Builds scenes from lists of a small crate template and checks which copies are made, where they
 * hang and how their meshes are merged. The fixture registers the template and makes a "dock"
 * object as the parent the lists name. Since a crate has 3 vertices, the vertex count of a merger
 * object tells how many copies went into it. Log lines and object counts show what was skipped.
 */
#include "library/prefab_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devtools/mesh_merger.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "library/res_manager.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using Zb::Res::PrefabHelper;
using Zb::Scenes::PrefabInfo;
using Merge = PrefabInfo::MergeType;

// Makes a new mesh on each call, so copies of the template function's result do not depend on a
// mesh shared between tests.
std::shared_ptr<engine::Mesh> Triangle() {
  auto mesh = std::make_shared<engine::Mesh>("tri");
  mesh->vertices({engine::Vector3(0.f), engine::Vector3(1.f, 0.f, 0.f), engine::Vector3(0.f, 1.f, 0.f)});
  mesh->triangles({0, 1, 2});
  return mesh;
}

// A template of a root with a drawn child: 3 vertices per copy.
Ref<GameObject> Crate() {
  auto root = GameObject::Create("crate");
  auto lid = GameObject::Create("lid", &root->transform());
  // The mesh sits on the child and not on the root, so a merge finds it only by searching the
  // descendants.
  lid->AddComponent<engine::MeshFilter>()->sharedMesh(Triangle());
  lid->AddComponent<engine::MeshRenderer>();
  return root;
}

// Has both bases because the scene manager stores it as a SceneParam, while LoadPrefab casts that
// pointer across to the list interface.
class List : public Zb::Scenes::SceneParam, public Zb::Scenes::LoadPrefab {
 public:
  explicit List(std::vector<PrefabInfo> infos) : infos_(std::move(infos)) {}
  std::vector<PrefabInfo> GetPrefabsToLoad() const override { return infos_; }

 private:
  std::vector<PrefabInfo> infos_;
};
// A parameter without a list: the cast to the list interface gives null and the scene stays as it
// is.
class PlainParam : public Zb::Scenes::SceneParam {};

class PrefabHelperTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::Engine::RegisterTemplate("Tests/Prefab/crate", Crate);
    dock_ = GameObject::Create("dock");
    // Away from the origin, so that a copy keeping its place in the world (x = 0) differs from one
    // moved along with its parent (x = 5).
    dock_->transform().position(engine::Vector3(5.f, 0.f, 0.f));
  }
  // The merger objects in creation order, each with its vertex count.
  std::vector<int> Mergers() const {
    std::vector<int> out;
    for (auto& go : GameObject::FindAll("Mesh Merger")) {
      auto skinned = go->GetComponent<engine::SkinnedMeshRenderer>();
      // -1 marks a merger object without a skinned renderer, which is how one that had nothing to
      // merge looks.
      out.push_back(skinned ? skinned->sharedMesh()->vertexCount() : -1);
    }
    return out;
  }
  Ref<GameObject> dock_;
};

TEST_F(PrefabHelperTest, AloneCopiesMergeAsTheListIsWalkedAndAllCopiesTogetherAfterIt) {
  List list({{"Tests/Prefab/crate", "a", "dock", Merge::All},
             {"Tests/Prefab/crate", "b", "dock", Merge::Alone},
             {"Tests/Prefab/crate", "c", "dock", Merge::None},
             {"Tests/Prefab/crate", "d", "dock", Merge::All}});
  PrefabHelper::LoadPrefab(&list);
  // b is merged alone during the walk and gives 3; a and d follow together and give 3 + 3 = 6,
  // although a is first in the list. c adds nothing.
  EXPECT_EQ(Mergers(), (std::vector<int>{3, 6}));
  EXPECT_EQ(log_.Count("MergeObject list"), 1u);
  // The shorter text is also found inside "MergeObject list", so the two lines are the one for b
  // and the one for a and d.
  EXPECT_EQ(log_.Count("MergeObject"), 2u);
  ASSERT_EQ(dock_->transform().childCount(), 4u);
  std::vector<std::string> names;
  for (auto* t : dock_->transform().children()) names.push_back(t->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
  // Attached keeping their place in the world; the sources stay, only undrawn.
  auto c = dock_->transform().Find("c");
  EXPECT_EQ(c->position(), engine::Vector3(0.f));
  // c asked for no merge and is still drawn, while the lid of a, whose mesh went into a merger,
  // has its renderer off.
  EXPECT_TRUE(c->Find("lid")->GetComponent<engine::MeshRenderer>()->enabled());
  EXPECT_FALSE(dock_->transform().Find("a/lid")->GetComponent<engine::MeshRenderer>()->enabled());
}

TEST_F(PrefabHelperTest, AnEntryWithoutItsTemplateOrParentIsSkippedWithOneLine) {
  List list({{"Tests/Prefab/none", "x", "dock", Merge::None},
             {"Tests/Prefab/crate", "y", "no such parent", Merge::Alone},
             {"Tests/Prefab/crate", "z", "", Merge::None},
             {"Tests/Prefab/crate", "w", "dock", Merge::None}});
  // Taken after the dock exists, so the difference counts only what the list creates. y matters
  // most here: its template exists, yet no copy may be left.
  const auto before = engine().objectCount();
  PrefabHelper::LoadPrefab(&list);
  EXPECT_EQ(engine().objectCount(), before + 2);  // w and its lid
  EXPECT_EQ(log_.Count("no template at \"Tests/Prefab/none\"; entry skipped"), 1u);
  EXPECT_EQ(log_.Count("no parent \"no such parent\""), 1u);
  // An empty parent name counts as a parent not found; it does not place the copy at the top of
  // the scene.
  EXPECT_EQ(log_.Count("no parent \"\""), 1u);
  // y asked to be merged alone, but a skipped entry never gets as far as its merge choice.
  EXPECT_TRUE(Mergers().empty());
}

TEST_F(PrefabHelperTest, OnlyASceneParameterThatListsTemplatesPopulatesItsScene) {
  auto& manager = Zb::Scenes::SceneManager::Instance();
  manager.SetSceneParams("harbour", std::make_shared<List>(std::vector<PrefabInfo>{{"Tests/Prefab/crate", "a", "dock", Merge::None}}));
  manager.SetSceneParams("plain", std::make_shared<PlainParam>());
  PrefabHelper::LoadPrefab(manager, "plain");
  PrefabHelper::LoadPrefab(manager, "never set");
  PrefabHelper::LoadPrefab(nullptr);
  // A plain parameter, an unknown scene name and a null list are judged together: none of them may
  // add a child.
  EXPECT_EQ(dock_->transform().childCount(), 0u);
  PrefabHelper::LoadPrefab(manager, "harbour");
  EXPECT_EQ(dock_->transform().childCount(), 1u);
}

TEST_F(PrefabHelperTest, AMergerIsMadeEvenWithNothingToMergeAndMergesAgainAtItsFirstFrame) {
  PrefabHelper::MergeObject(GameObject::Create("bare"));
  EXPECT_EQ(Mergers(), (std::vector<int>{-1}));
  auto copy = Zb::Res::ResManager::Instantiate("Tests/Prefab/crate");
  auto merged = PrefabHelper::MergeObject(copy);
  const auto first = merged->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh();
  // One frame lets the merger component merge again by itself, which gives a new mesh object with
  // equal vertices.
  Step();
  const auto second = merged->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh();
  EXPECT_NE(first, second);
  EXPECT_EQ(first->vertices(), second->vertices());
  // The filter list still holds just the lid's filter, so the second merge starts from the same
  // source and does not double the vertices.
  EXPECT_EQ(merged->GetComponent<MeshMerger>()->meshFilters.size(), 1u);
}

}  // namespace
