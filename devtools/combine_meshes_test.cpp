/*
 * Checks both combiners on small scenes whose results can be worked out by hand. The fixture
 * builds textured objects and a combiner that holds them; the combine itself runs in the next
 * Step, when the component starts, so a test sets everything up first and looks at meshes, pixels
 * and materials afterwards. Triangles with known corners and swatches with a marked pixel make a
 * wrong cell, offset or order visible as an exact mismatch.
 */
#include "devtools/combine_meshes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Its coordinates touch 0 and 1 on both axes, so after a combine they show the full extent of the
// atlas cell. Each call gives a new mesh.
std::shared_ptr<engine::Mesh> Triangle() {
  auto m = std::make_shared<engine::Mesh>("tri");
  m->vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  m->uv({{0, 0}, {1, 0}, {0.5f, 1}});
  m->triangles({0, 1, 2});
  return m;
}

// A B x B texture of one colour with a marked corner, so cells can be told apart pixel by pixel.
std::shared_ptr<engine::Texture2D> Swatch(int b, std::uint8_t shade) {
  auto t = std::make_shared<engine::Texture2D>(b, b);
  std::vector<Color32> px(static_cast<std::size_t>(b * b), Color32(shade, std::uint8_t(255 - shade), 9, 255));
  // One odd pixel at index 0 makes the swatch asymmetric, so a flipped or shifted copy fails the
  // comparison.
  px[0] = Color32(1, 2, 3, 255);
  t->SetPixels32(px);
  t->name("swatch" + std::to_string(shade));
  return t;
}

class CombineTest : public naval::testing::EngineFixture {
 protected:
  // Each object gets a material of its own, so finding one common material later proves that the
  // combiner assigned it. The default mesh is built anew for each call; pass one explicitly to
  // share it between objects, or null for an object without a mesh.
  Ref<GameObject> Textured(const std::string& name, std::shared_ptr<engine::Texture2D> texture, bool is_static = false,
                           std::shared_ptr<engine::Mesh> mesh = Triangle()) {
    auto go = GameObject::Create(name);
    go->AddComponent<engine::MeshFilter>()->sharedMesh(std::move(mesh));
    auto material = std::make_shared<engine::Material>();
    material->name("mat_" + name);
    material->mainTexture(std::move(texture));
    go->AddComponent<engine::MeshRenderer>()->sharedMaterial(material);
    go->isStatic(is_static);
    return go;
  }
  // The list is filled after the component is added, which works because Start does not run before
  // the next Step.
  Ref<CombineMeshesAndTextures> Combiner(std::vector<Ref<GameObject>> objects) {
    auto c = GameObject::Create("Combiner")->AddComponent<CombineMeshesAndTextures>();
    c->objectsToCombine = std::move(objects);
    return c;
  }
  // Reads sharedMesh and not mesh, because mesh would give the object its own copy and so change
  // what is being tested.
  static std::vector<Vector2> Uv(const Ref<GameObject>& go) { return go->GetComponent<engine::MeshFilter>()->sharedMesh()->uv(); }
};

TEST_F(CombineTest, CombineMeshesGivesWorldVerticesDisplacedByTheObjectsTransform) {
  auto root = GameObject::Create("Root");
  root->transform().position(Vector3(10, 0, 0));
  auto child = GameObject::Create("Child", &root->transform());
  // The child's world position is (10, 0, 0) + (1, 2, 0) = (11, 2, 0), which is where the first
  // merged vertex must lie.
  child->transform().localPosition(Vector3(1, 2, 0));
  child->AddComponent<engine::MeshFilter>()->sharedMesh(Triangle());
  auto off = GameObject::Create("Off", &root->transform());
  off->AddComponent<engine::MeshFilter>()->sharedMesh(Triangle());
  off->SetActive(false);
  root->AddComponent<CombineMeshes>();
  Step();
  auto merged = root->GetComponent<engine::MeshFilter>()->sharedMesh();
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->vertices(), (std::vector<Vector3>{{11, 2, 0}, {12, 2, 0}, {11, 3, 0}}));  // inactive parts left out
  EXPECT_EQ(merged->subMeshCount(), 1);
  EXPECT_FALSE(child->activeSelf());
  // The root got its mesh filter only from the component, and it must stay active to draw the
  // result.
  EXPECT_TRUE(root->activeSelf());
  // Drawn with the root's transform, the merged mesh shows 10 units further along x.
  EXPECT_EQ(root->transform().TransformPoint(merged->vertices()[0]), Vector3(21, 2, 0));
}

TEST_F(CombineTest, CellsAndCoordinatesFollowTheOrderOfFirstAppearance) {
  auto t1 = Swatch(8, 10), t2 = Swatch(8, 20), t3 = Swatch(8, 30);
  std::vector<Ref<GameObject>> objects = {Textured("a", t1), Textured("b", t1), Textured("c", t2), Textured("d", t3),
                                          Textured("e", t1)};
  auto c = Combiner(objects);
  // Asked before the combine, while the materials still carry their own textures: three distinct
  // ones need a 2 x 2 grid.
  EXPECT_EQ(CombineMeshesAndTextures::GetTextureSize(objects), 2);
  Step();
  ASSERT_TRUE(c->atlas);
  EXPECT_EQ(c->atlas->width(), 16);
  EXPECT_EQ(c->atlas->format(), engine::TextureFormat::RGB24);
  EXPECT_TRUE(c->atlas->mipmap());
  // Cells: T1 (0, 0), T2 (1, 0), T3 (0, 1); each copied whole, pixel for pixel.
  EXPECT_EQ(c->atlas->GetPixels32(0, 0, 8, 8), t1->raw());
  EXPECT_EQ(c->atlas->GetPixels32(8, 0, 8, 8), t2->raw());
  EXPECT_EQ(c->atlas->GetPixels32(0, 8, 8, 8), t3->raw());
  // Three textures leave the fourth cell of the grid unwritten, and it reads as opaque black.
  EXPECT_EQ(c->atlas->GetPixels32(8, 8, 8, 8), std::vector<Color32>(64, Color32(0, 0, 0, 255)));
  // Object c uses the second texture, in column 1 and row 0, so its corner (0.5, 1) becomes ((0.5
  // + 1) / 2, 1 / 2) = (0.75, 0.5).
  EXPECT_EQ(Uv(objects[2]), (std::vector<Vector2>{{0.5f, 0}, {1, 0}, {0.75f, 0.5f}}));
  EXPECT_EQ(Uv(objects[3]), (std::vector<Vector2>{{0, 0.5f}, {0.5f, 0.5f}, {0.25f, 1}}));
  // The last object repeats the first texture and must land in cell (0, 0) again instead of taking
  // a new one.
  EXPECT_EQ(Uv(objects[4]), (std::vector<Vector2>{{0, 0}, {0.5f, 0}, {0.25f, 0.5f}}));
  for (const auto& o : objects) EXPECT_EQ(o->GetComponent<engine::MeshRenderer>()->sharedMaterial(), c->atlasMaterial);
  EXPECT_EQ(c->atlasMaterial->mainTexture(), c->atlas);
  EXPECT_EQ(engine().unloadUnusedAssetsCalls(), 1);
  // For a person to look at.
  const auto png = std::filesystem::path(::testing::TempDir()) / "combine_meshes_and_textures_atlas.png";
  EXPECT_TRUE(c->atlas->WritePNG(png.string()));
  RecordProperty("atlas_png", png.string());
}

TEST_F(CombineTest, GridSizeByTheNumberOfDistinctTextures) {
  // Values on both sides of the limits 4, 16 and 64; 65 is the first count without a grid.
  const struct {
    int distinct, grid;
  } cases[] = {{1, 1}, {2, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {64, 8}, {65, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distinct);
    EXPECT_EQ(CombineMeshesAndTextures::GridFor(c.distinct), c.grid);
  }
  // 16 textures fill a 4 x 4 grid exactly, and one more makes the grid jump to 8 x 8.
  for (int m : {16, 17}) {
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < m; ++i) objects.push_back(Textured("o" + std::to_string(i), Swatch(4, std::uint8_t(i))));
    auto c = Combiner(objects);
    Step();
    ASSERT_TRUE(c->atlas);
    const int n = m == 16 ? 4 : 8;
    EXPECT_EQ(c->atlas->width(), n * 4);
    // The last texture sits in cell m - 1.
    const int k = m - 1;
    // For 16 textures k = 15 is column 3, row 3, so pixel (12, 12); for 17 textures k = 16 is
    // column 0, row 2 of eight, so pixel (0, 8). A fresh swatch of the same shade serves as the
    // expected content.
    EXPECT_EQ(c->atlas->GetPixels32((k % n) * 4, (k / n) * 4, 4, 4), Swatch(4, std::uint8_t(k))->raw());
    for (auto& o : objects) engine::Destroy(o);
    engine::Destroy(&c->gameObject());
    Step();
  }
}

TEST_F(CombineTest, InvalidInputsRefuseTheWholeCombineAndChangeNothing) {
  // One texture more than the limit, each valid by itself, so the refusal can only come from the
  // count.
  const auto many = [&] {
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 65; ++i) objects.push_back(Textured("m" + std::to_string(i), Swatch(2, std::uint8_t(i))));
    return objects;
  };
  // Objects are made by a function, so those of a case exist only once that case runs. In the
  // cases of two, the first object is valid and the second is not: a combiner that changed things
  // while still checking would leave its mark on the first.
  const struct {
    const char* what;
    std::function<std::vector<Ref<GameObject>>()> objects;
    const char* reason;
  } cases[] = {
      {"65 textures", many, "65 distinct textures"},
      {"not square", [&] { return std::vector{Textured("a", Swatch(4, 1)), Textured("b", std::make_shared<engine::Texture2D>(4, 2))}; }, "is 4x2, not 4x4"},
      {"other size", [&] { return std::vector{Textured("a", Swatch(4, 1)), Textured("b", Swatch(8, 2))}; }, "is 8x8, not 4x4"},
      {"no texture", [&] { return std::vector{Textured("a", Swatch(4, 1)), Textured("b", nullptr)}; }, "has no 2D main texture"},
      {"unreadable", [&] {
         auto t = Swatch(4, 2);
         // The second argument gives up the readable pixels, which is what this case needs.
         t->Apply(true, true);
         return std::vector{Textured("a", Swatch(4, 1)), Textured("b", t)};
       }, "is not readable"},
      {"no mesh", [&] { return std::vector{Textured("a", Swatch(4, 1)), Textured("b", Swatch(4, 2), false, nullptr)}; }, "has no mesh"},
      {"no renderer", [&] {
         auto bare = GameObject::Create("bare");
         bare->AddComponent<engine::MeshFilter>()->sharedMesh(Triangle());
         return std::vector{Textured("a", Swatch(4, 1)), bare};
       }, "has no renderer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a message from the case before could satisfy the checks below.
    log_.Clear();
    auto objects = c.objects();
    std::vector<std::vector<Vector2>> before;
    // An object without a mesh gets an empty entry, which the comparison below skips.
    for (auto& o : objects) before.push_back(o->GetComponent<engine::MeshFilter>() && o->GetComponent<engine::MeshFilter>()->sharedMesh() ? Uv(o) : std::vector<Vector2>{});
    std::vector<std::shared_ptr<engine::Material>> materials;
    for (auto& o : objects) materials.push_back(o->GetComponent<engine::Renderer>() ? o->GetComponent<engine::Renderer>()->sharedMaterial() : nullptr);
    auto combiner = Combiner(objects);
    Step();
    EXPECT_TRUE(log_.Contains(c.reason));
    EXPECT_TRUE(log_.Contains("nothing combined"));
    EXPECT_FALSE(combiner->atlas);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (!before[i].empty()) {
        EXPECT_EQ(Uv(objects[i]), before[i]);
      }
      if (auto r = objects[i]->GetComponent<engine::Renderer>()) {
        // Compares the pointers, so even an equal copy of the material would count as a change.
        EXPECT_EQ(r->sharedMaterial(), materials[i]);
      }
    }
    for (auto& o : objects) engine::Destroy(o);
    Step();
  }
}

TEST_F(CombineTest, SharedMeshesKeepTheirCoordinatesAndStaticObjectsMergeWhenMoreThanOne) {
  auto shared = Triangle();
  auto t1 = Swatch(4, 1), t2 = Swatch(4, 2);
  auto a = Textured("a", t1, true, shared);
  // Both objects use one mesh but different textures, so they need different coordinates and the
  // shared mesh cannot be rewritten in place.
  auto b = Textured("b", t2, true, shared);
  b->transform().position(Vector3(5, 0, 0));
  auto c = Textured("c", t2, false);
  auto combiner = Combiner({a, b, c});
  Step();
  EXPECT_EQ(shared->uv(), Triangle()->uv());  // rewritten on each object's own copy
  auto merged = combiner->GetComponent<engine::MeshFilter>();
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->sharedMesh()->vertexCount(), 6);
  // The parts are joined in list order with three vertices each, so index 3 is b's first corner
  // (0, 0, 0) moved by b's position.
  EXPECT_EQ(merged->sharedMesh()->vertices()[3], Vector3(5, 0, 0));
  EXPECT_EQ(merged->sharedMesh()->uv()[3], Vector2(0.5f, 0.f));  // b's cell
  EXPECT_EQ(combiner->GetComponent<engine::MeshRenderer>()->sharedMaterial(), combiner->atlasMaterial);
  // A merged source loses its mesh and its renderer is disabled, or it would be drawn a second
  // time. The non-static c below keeps its own.
  EXPECT_FALSE(a->GetComponent<engine::MeshFilter>()->sharedMesh());
  EXPECT_FALSE(a->GetComponent<engine::MeshRenderer>()->enabled());
  EXPECT_TRUE(c->GetComponent<engine::MeshRenderer>()->enabled());

  // One static object is not merged; one object alone does nothing.
  auto d = Textured("d", t1, true), e = Textured("e", t2, false);
  auto single = Combiner({d, e});
  auto alone = Combiner({Textured("f", t1, true)});
  Step();
  EXPECT_FALSE(single->GetComponent<engine::MeshFilter>());
  EXPECT_TRUE(d->GetComponent<engine::MeshFilter>()->sharedMesh());
  // Although nothing was merged, the atlas was still built and applied to both objects.
  EXPECT_EQ(d->GetComponent<engine::MeshRenderer>()->sharedMaterial(), single->atlasMaterial);
  EXPECT_FALSE(alone->atlas);
}

}  // namespace
