/*
 * Checks merging on small generated meshes whose vertex, normal and coordinate counts each test
 * picks. Helpers build parts with their own named material, hand them to a merger and read the
 * result back from its skinned renderer. The tests mostly call Merge directly; the last one steps
 * a frame to exercise Start. Expected values follow from the order of the parts, since a part's
 * position in the list decides its bone and where its vertices and indices begin.
 */
#include "devtools/mesh_merger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/render_material.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Vertices lie along x at 0, 1, 2 and so on, so a baked position tells which vertex it came from.
// The normal and coordinate counts are independent of the vertex count, which lets a test build
// mismatched parts.
std::shared_ptr<engine::Mesh> MakeMesh(int vertices, int normals, int uvs) {
  auto mesh = std::make_shared<engine::Mesh>("part");
  std::vector<Vector3> v;
  for (int i = 0; i < vertices; ++i) v.emplace_back(float(i), 0.f, 0.f);
  mesh->vertices(v);
  mesh->normals(std::vector<Vector3>(static_cast<std::size_t>(normals), Vector3(0.f, 1.f, 0.f)));
  mesh->uv(std::vector<Vector2>(static_cast<std::size_t>(uvs), Vector2(0.5f, 0.5f)));
  std::vector<int> t;
  // Takes whole triples first; the line for leftovers then ties the last two vertices to vertex 0.
  // For 4 vertices this gives {0, 1, 2} and {0, 2, 3}; for 6 it gives two separate triangles.
  for (int i = 0; i + 2 < vertices; i += 3) t.insert(t.end(), {i, i + 1, i + 2});
  if (vertices >= 3 && t.empty()) t = {0, 1, 2};
  if (vertices % 3 != 0 && vertices > 3) t.insert(t.end(), {0, vertices - 2, vertices - 1});
  mesh->triangles(t);
  return mesh;
}

class MeshMergerTest : public naval::testing::EngineFixture {
 protected:
  // A negative count means "as many as vertices", while 0 really means none. The material is named
  // after the part, so a test can tell whose material the merged mesh took.
  Ref<engine::MeshFilter> Part(const std::string& name, int vertices, const Vector3& at, Ref<GameObject> parent = {},
                               int normals = -1, int uvs = -1) {
    auto go = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    go->transform().position(at);
    auto filter = go->AddComponent<engine::MeshFilter>();
    filter->sharedMesh(MakeMesh(vertices, normals < 0 ? vertices : normals, uvs < 0 ? vertices : uvs));
    auto renderer = go->AddComponent<engine::MeshRenderer>();
    auto m = std::make_shared<engine::Material>();
    m->name("mat_" + name);
    renderer->sharedMaterial(m);
    return filter;
  }
  Ref<MeshMerger> Merger(std::vector<Ref<engine::MeshFilter>> parts) {
    auto merger = GameObject::Create("Mesh Merger")->AddComponent<MeshMerger>();
    merger->meshFilters = std::move(parts);
    return merger;
  }
  // The reference points into the mesh the renderer holds at that moment. Merge puts a new mesh
  // there, so fetch it again after each merge.
  static const engine::Mesh& Merged(const Ref<MeshMerger>& m) {
    return *m->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh();
  }
};

TEST_F(MeshMergerTest, EachPartBecomesABoneOfOneSkinnedMeshDrawnWithTheFirstPartsMaterial) {
  auto a = Part("hull", 4, Vector3(10.f, 0.f, 0.f));
  auto b = Part("mast", 3, Vector3(0.f, 5.f, 0.f));
  auto merger = Merger({a, b});
  merger->Merge();

  auto skinned = merger->GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_TRUE(skinned);
  const engine::Mesh& mesh = Merged(merger);
  EXPECT_EQ(mesh.name(), "Mesh Merger");
  ASSERT_EQ(mesh.vertexCount(), 7);
  // Vertices 0 to 3 come from the hull and 4 to 6 from the mast, so the bone changes at index 4.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(mesh.boneWeights()[i].boneIndex0, i < 4 ? 0 : 1) << i;
    EXPECT_EQ(mesh.boneWeights()[i].weight0, 1.f);
    EXPECT_EQ(mesh.boneWeights()[i].weight1, 0.f);
  }
  const auto firstTriangles = a->sharedMesh()->triangles();
  const auto secondTriangles = b->sharedMesh()->triangles();
  const auto merged = mesh.triangles();
  ASSERT_EQ(merged.size(), firstTriangles.size() + secondTriangles.size());
  // The hull's 4 vertices make 6 indices, so the mast's triangle starts at position 6 and its {0,
  // 1, 2} must read {4, 5, 6}.
  for (std::size_t i = 0; i < secondTriangles.size(); ++i)
    EXPECT_EQ(merged[firstTriangles.size() + i], secondTriangles[i] + 4);
  EXPECT_EQ(mesh.normals().size(), 7u);
  EXPECT_EQ(mesh.uv().size(), 7u);
  ASSERT_EQ(mesh.bindposes().size(), 2u);
  EXPECT_EQ(mesh.bindposes()[1], engine::Matrix4x4(1.f));
  ASSERT_EQ(skinned->bones().size(), 2u);
  EXPECT_EQ(skinned->bones()[0], &a->transform());
  EXPECT_EQ(skinned->bones()[1], &b->transform());
  EXPECT_EQ(skinned->sharedMaterial()->name(), "mat_hull");
  EXPECT_FALSE(a->GetComponent<engine::MeshRenderer>()->enabled());
  EXPECT_FALSE(b->GetComponent<engine::MeshRenderer>()->enabled());

  // The parts stay where they are and keep moving with their own objects.
  engine::Mesh baked;
  skinned->BakeMesh(baked);
  // Vertex 1 of the hull is (1, 0, 0) in its own space and the hull stands at x = 10, hence 11.
  EXPECT_EQ(baked.vertices()[1], Vector3(11.f, 0.f, 0.f));
  // Moves the mast without merging again, so only its bone can carry the change. Merged vertex 4
  // is the mast's vertex 0, which sits at its origin.
  b->transform().position(Vector3(0.f, 7.f, 0.f));
  skinned->BakeMesh(baked);
  EXPECT_EQ(baked.vertices()[4], Vector3(0.f, 7.f, 0.f));
}

TEST_F(MeshMergerTest, AnEmptyListTakesTheActiveDescendantsInHierarchyOrderAndKeepsThem) {
  auto merger = GameObject::Create("Mesh Merger")->AddComponent<MeshMerger>();
  auto root = Ref<GameObject>(&merger->gameObject());
  auto first = Part("first", 3, Vector3(0.f), root);
  auto hidden = Part("hidden", 3, Vector3(0.f), root);
  hidden->gameObject().SetActive(false);
  auto nested = Part("nested", 6, Vector3(0.f), Ref<GameObject>(&first->gameObject()));
  auto last = Part("last", 4, Vector3(0.f), root);
  merger->Merge();
  // The hidden object is left out, and a child comes before its parent's next sibling: first,
  // nested, last. That makes 3 + 6 + 4 = 13 vertices.
  ASSERT_EQ(merger->meshFilters.size(), 3u);
  EXPECT_EQ(merger->meshFilters[0], first);
  EXPECT_EQ(merger->meshFilters[1], nested);
  EXPECT_EQ(merger->meshFilters[2], last);
  EXPECT_EQ(Merged(merger).vertexCount(), 13);
  // A part that was not merged must keep drawing itself.
  EXPECT_TRUE(hidden->GetComponent<engine::MeshRenderer>()->enabled());

  hidden->gameObject().SetActive(true);
  // The list is no longer empty, so this merge does not search again and the newly active object
  // stays out.
  merger->Merge();
  EXPECT_EQ(merger->meshFilters.size(), 3u);  // the list is kept
}

TEST_F(MeshMergerTest, SkippedEntriesLeaveEmptyBoneSlotsAtTheEnd) {
  auto a = Part("a", 3, Vector3(0.f));
  auto gone = Part("gone", 3, Vector3(0.f));
  auto bare = GameObject::Create("bare")->AddComponent<engine::MeshFilter>();
  auto b = Part("b", 3, Vector3(0.f));
  // The frame after Destroy lets the object go, so the merger finds an empty reference in the
  // list. Unlike the filter without a mesh, such an entry is skipped without a log line.
  engine::Destroy(&gone->gameObject());
  Step();
  auto merger = Merger({a, gone, bare, b});
  merger->Merge();
  auto skinned = merger->GetComponent<engine::SkinnedMeshRenderer>();
  // Four list entries give four slots, though only two parts remain. The second kept part moves up
  // to bone 1 instead of keeping its list position 3.
  ASSERT_EQ(skinned->bones().size(), 4u);
  EXPECT_EQ(skinned->bones()[0], &a->transform());
  EXPECT_EQ(skinned->bones()[1], &b->transform());
  EXPECT_FALSE(skinned->bones()[2]);
  EXPECT_FALSE(skinned->bones()[3]);
  EXPECT_EQ(Merged(merger).vertexCount(), 6);
  EXPECT_EQ(Merged(merger).bindposes().size(), 4u);
  EXPECT_EQ(log_.Count("\"bare\" has no mesh; skipped"), 1u);
}

TEST_F(MeshMergerTest, NormalsAndCoordinatesThatDoNotMatchTheirVerticesArePaddedOrCut) {
  struct Case {
    int normals, uvs;
    std::size_t logs;
  };
  // Each mismatched attribute costs one line: 0 normals and 9 coordinates for 4 vertices are
  // padded and cut, so 2. The matching part beside it has both attributes, which is why a count of
  // 0 is padded here.
  const Case cases[] = {{4, 4, 0}, {2, 4, 1}, {6, 4, 1}, {4, 0, 1}, {0, 9, 2}};
  for (const Case& c : cases) {
    log_.Clear();
    auto good = Part("good", 3, Vector3(0.f));
    auto odd = Part("odd", 4, Vector3(0.f), {}, c.normals, c.uvs);
    auto merger = Merger({good, odd});
    merger->Merge();
    const engine::Mesh& mesh = Merged(merger);
    SCOPED_TRACE(std::to_string(c.normals) + " normals, " + std::to_string(c.uvs) + " uvs");
    ASSERT_EQ(mesh.normals().size(), 7u);
    ASSERT_EQ(mesh.uv().size(), 7u);
    // Merged vertices 3 to 6 belong to the odd part, so i - 3 is its own vertex number. With 2
    // normals, vertices 3 and 4 keep theirs and 5 and 6 get zero.
    for (int i = 3; i < 7; ++i) {
      EXPECT_EQ(mesh.normals()[i], i - 3 < c.normals ? Vector3(0.f, 1.f, 0.f) : Vector3(0.f));
      EXPECT_EQ(mesh.uv()[i], i - 3 < c.uvs ? Vector2(0.5f) : Vector2(0.f));
    }
    EXPECT_EQ(log_.Count("MeshMerger: \"odd\""), c.logs);
  }

  log_.Clear();
  auto plain = Merger({Part("p", 3, Vector3(0.f), {}, 0, 0), Part("q", 3, Vector3(0.f), {}, 0, 0)});
  plain->Merge();
  EXPECT_TRUE(Merged(plain).normals().empty());  // none had any: nothing to line up
  EXPECT_TRUE(Merged(plain).uv().empty());
  EXPECT_EQ(log_.Count("MeshMerger"), 0u);
}

TEST_F(MeshMergerTest, MergingAgainRebuildsTheSameMeshOnTheSameRendererWithTheFirstMaterial) {
  auto a = Part("a", 3, Vector3(0.f));
  auto b = Part("b", 4, Vector3(0.f));
  auto merger = Merger({a, b});
  merger->Merge();
  // A copy, because the next merge replaces the mesh it is read from.
  const auto firstMesh = Merged(merger).vertices();
  // The first merge stored the material in the merger, so swapping the part's own material
  // afterwards must not show.
  a->GetComponent<engine::MeshRenderer>()->sharedMaterial(std::make_shared<engine::Material>());
  merger->Merge();
  EXPECT_EQ(merger->gameObject().GetComponents<engine::SkinnedMeshRenderer>().size(), 1u);
  EXPECT_EQ(Merged(merger).vertices(), firstMesh);
  EXPECT_EQ(merger->GetComponent<engine::SkinnedMeshRenderer>()->sharedMaterial()->name(), "mat_a");
}

TEST_F(MeshMergerTest, TheFirstFrameMergesOnlyAListThatIsNotEmpty) {
  auto filled = Merger({Part("a", 3, Vector3(0.f))});
  auto empty = GameObject::Create("empty")->AddComponent<MeshMerger>();
  // Both components start in this frame. The one with an empty list never reaches Merge, so it
  // gets no skinned renderer.
  Step();
  EXPECT_TRUE(filled->GetComponent<engine::SkinnedMeshRenderer>());
  EXPECT_FALSE(empty->GetComponent<engine::SkinnedMeshRenderer>());
}

}  // namespace
