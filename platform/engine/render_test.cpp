/*
 * Pins down how materials, meshes, renderers, global render settings and registered assets behave,
 * mostly through small scenes with hand-computed results. A recurring theme is shared versus own
 * data: reading material() or mesh() swaps a private copy into the component, while the shared
 * accessors hand out the common object. Tests that need game objects, time steps or an engine
 * reset run on the fixture; pure material and mesh data tests do without it. Refused calls are
 * checked twice, by the unchanged state and by the captured log text.
 */
#include "engine/render.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render_assets.h"
#include "engine/render_lighting.h"
#include "engine/time.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Mesh;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using naval::testing::EngineFixture;

// Compares per component with a tolerance, for results that pass through rotation or normalisation
// and so may miss the exact value by rounding.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// A unit quad in the xy plane facing the camera (-z), clockwise as seen from the front.
std::shared_ptr<Mesh> Quad(const std::string& name = "quad") {
  auto m = std::make_shared<Mesh>(name);
  m->vertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
  m->uv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  // Must follow the vertices, because indices are checked against the vertex count at the moment
  // of the call.
  m->triangles({0, 1, 2, 0, 2, 3});
  return m;
}

using RenderTest = EngineFixture;

// ---------------------------------------------------------------------------------------------
// Materials

TEST_F(RenderTest, MaterialsAreSharedUntilARendererAsksForItsOwn) {
  auto water = std::make_shared<Material>(engine::Shader::Find("Naval/Water"));
  water->name("sea");
  auto a = GameObject::Create("a")->AddComponent<engine::MeshRenderer>();
  auto b = GameObject::Create("b")->AddComponent<engine::MeshRenderer>();
  a->sharedMaterial(water);
  b->sharedMaterial(water);

  // The first read copies water and puts the copy into a's slot, so a change to own no longer
  // reaches water or b.
  auto own = a->material();
  EXPECT_NE(own, water);
  EXPECT_EQ(own->name(), "sea (Instance)");
  EXPECT_EQ(own->shader(), water->shader());
  EXPECT_EQ(a->material(), own);  // made once
  EXPECT_EQ(a->sharedMaterial(), own);
  own->mainTextureOffset({0.25f, 0.f});
  EXPECT_EQ(water->mainTextureOffset(), Vector2(0.f));
  EXPECT_EQ(b->sharedMaterial(), water);

  // Writing through sharedMaterial reaches everyone who shares it.
  b->sharedMaterial()->SetColor("_TintColor", Color::red);
  EXPECT_EQ(water->GetColor("_TintColor"), Color::red);
  // own was copied before the tint was set, so the name is unset there and reads as zero, which
  // equals Color::clear.
  EXPECT_EQ(own->GetColor("_TintColor"), Color::clear);

  // Assigning a material gives up the instance: the next read copies the new one.
  a->material(water);
  EXPECT_EQ(a->sharedMaterial(), water);
  // This read makes a fresh copy again, so a ends up with an instance different from water.
  EXPECT_NE(a->material(), water);
}

TEST_F(RenderTest, ClonesShareTheOriginalsMaterialAndInstanceOnTheirOwn) {
  auto mat = std::make_shared<Material>();
  mat->name("hull");
  auto go = GameObject::Create("ship");
  auto r = go->AddComponent<engine::MeshRenderer>();
  r->sharedMaterials({mat, mat});
  // Only the first slot is instanced; the second still holds mat, as the last check of this test
  // confirms.
  auto inst = r->material();

  auto copy = engine::Instantiate(*go)->GetComponent<engine::MeshRenderer>();
  // Cloning the object copies the reference, not the material, so both renderers hold inst until
  // one asks for its own.
  EXPECT_EQ(copy->sharedMaterial(), inst);
  auto copy_own = copy->material();
  EXPECT_NE(copy_own, inst);
  // The suffix is added to the name of the material being copied, and that was already an
  // instance, hence twice.
  EXPECT_EQ(copy_own->name(), "hull (Instance) (Instance)");

  // Instances the slots that are still shared. Slot 0 already has its own copy and keeps it; slot
  // 1 gets a new one in place of mat.
  auto all = copy->materials();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], copy_own);
  EXPECT_NE(all[1], mat);
  EXPECT_EQ(copy->materials(), all);  // stable once instanced
  EXPECT_EQ(r->sharedMaterials()[1], mat);
}

TEST_F(RenderTest, ARendererWithoutMaterialsStillGivesOne) {
  auto r = GameObject::Create("bare")->AddComponent<engine::MeshRenderer>();
  EXPECT_EQ(r->sharedMaterial(), nullptr);
  // With no material to copy, a default one is created and stored in the renderer, so the shared
  // accessor returns it from now on.
  auto m = r->material();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->color(), Color::white);
  EXPECT_EQ(r->sharedMaterial(), m);
}

TEST(MaterialProperties, ColoursVectorsFloatsTexturesAndPlacements) {
  Material m;
  EXPECT_EQ(m.color(), Color::white);
  EXPECT_TRUE(m.HasProperty("_Color"));
  EXPECT_FALSE(m.HasProperty("_GAmplitude"));
  EXPECT_EQ(m.GetVector("_GAmplitude"), engine::Vector4(0.f));
  EXPECT_EQ(m.GetFloat("_SpecularZ"), 0.f);
  // An unset scale reads as one rather than zero, so an untouched texture placement leaves the
  // coordinates as they are.
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2(1.f));

  m.SetColor("_TintColor", Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(m.GetVector("_TintColor"), engine::Vector4(0.1f, 0.2f, 0.3f, 0.4f));  // one store
  m.SetVector("_GAmplitude", {0.01f, 0.02f, 0.03f, 0.2f});
  EXPECT_EQ(m.GetColor("_GAmplitude").a, 0.2f);
  m.SetFloat("_SpecularZ", -10.f);
  // Integers go through the float store, which is why GetFloat sees 1.
  m.SetInt("_have", 1);
  EXPECT_EQ(m.GetFloat("_have"), 1.f);

  auto tex = std::make_shared<engine::Texture2D>(4, 4);
  m.mainTexture(tex);
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  m.mainTextureOffset({0.5f, 0.25f});
  m.SetTextureScale("_MainTex", {0.5f, 0.5f});
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vector2(0.5f, 0.25f));
  EXPECT_EQ(m.mainTextureScale(), Vector2(0.5f));
  EXPECT_EQ(m.GetTextureOffset("_DetailTex"), Vector2(0.f));
  m.SetTexture("_MainTex", nullptr);
  EXPECT_EQ(m.mainTexture(), nullptr);

  Material other(engine::Shader::Find("Unlit/Texture"));
  // A material built from a shader takes the shader's name as its own.
  EXPECT_EQ(other.name(), "Unlit/Texture");
  other.CopyPropertiesFromMaterial(m);
  EXPECT_EQ(other.GetFloat("_SpecularZ"), -10.f);
  EXPECT_EQ(other.shader()->name(), "Unlit/Texture");
  // The order is by character code, so "_have" comes last: lowercase letters sort after uppercase
  // ones. "_MainTex" is listed although its texture was set to null; an offset and a scale are
  // still set under that name.
  EXPECT_EQ(other.PropertyNames(), (std::vector<std::string>{"_Color", "_GAmplitude", "_MainTex", "_SpecularZ",
                                                            "_TintColor", "_have"}));
}

TEST(MaterialProperties, ShadersAreNamedHandles) {
  engine::LogCapture log;
  EXPECT_EQ(engine::Shader::Find("Mobile/Diffuse"), engine::Shader::Find("Mobile/Diffuse"));
  EXPECT_NE(engine::Shader::Find("Mobile/Diffuse"), engine::Shader::Find("Mobile/Unlit"));
  EXPECT_EQ(engine::Shader::Find(""), nullptr);
  EXPECT_TRUE(log.Contains("empty name"));
}

// ---------------------------------------------------------------------------------------------
// Meshes

TEST(MeshData, TrianglesMustStayInsideTheVertices) {
  engine::LogCapture log;
  auto m = Quad();
  EXPECT_EQ(m->subMeshCount(), 1);
  // The quad has four vertices, so index 4 is the first one out of range; the next call fails on
  // its count, two not being a multiple of three.
  m->triangles({0, 1, 4});
  m->triangles({0, 1});
  EXPECT_EQ(m->triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));  // both refused
  EXPECT_EQ(log.Count("nothing changed"), 2u);
  // Refused because the triangles reach index 3 and so need four vertices.
  m->vertices({{0, 0, 0}});
  EXPECT_EQ(m->vertexCount(), 4);
  EXPECT_TRUE(log.Contains("fewer than the triangles"));
  EXPECT_TRUE(m->GetTriangles(3).empty());

  // Adds sub-meshes 1 and 2, with 1 left empty, so triangles() joins six, zero and three indices.
  m->SetTriangles({1, 2, 3}, 2);
  EXPECT_EQ(m->subMeshCount(), 3);
  EXPECT_EQ(m->triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 1, 2, 3}));
}

TEST(MeshData, NormalsFaceTheViewerOfAClockwiseTriangleAndBoundsFollowVertices) {
  auto m = Quad();
  m->RecalculateNormals();
  ASSERT_EQ(m->normals().size(), 4u);
  for (const auto& n : m->normals()) ExpectNear(n, {0, 0, -1});
  EXPECT_EQ(m->bounds().center, Vector3(0.5f, 0.5f, 0.f));
  EXPECT_EQ(m->bounds().size(), Vector3(1.f, 1.f, 0.f));

  // Shared vertex of two faces at a right angle: the average of both.
  Mesh corner;
  corner.vertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  // The first face gives (0,0,-1) and the second (-1,0,0). Both have the same area, so vertex 0
  // gets their plain sum (-1,0,-1), normalised.
  corner.triangles({0, 1, 2, 0, 3, 1});
  corner.RecalculateNormals();
  ExpectNear(corner.normals()[0], engine::Normalized(Vector3(-1, 0, -1)));
}

TEST(MeshData, CombineAppendsEntriesWithTheirMatrices) {
  auto a = Quad("a");
  auto b = Quad("b");
  b->colors(std::vector<Color>(4, Color::red));
  Mesh merged("merged");
  const engine::CombineInstance entries[] = {
      {a, 0, engine::TRS({10, 0, 0}, engine::Identity(), Vector3(1))},
      {b, 0, engine::TRS({0, 5, 0}, engine::Identity(), Vector3(2))},
      {nullptr, 0, engine::Matrix4x4(1.f)},
  };
  // The entry without a mesh is skipped, which leaves two quads with four vertices each.
  merged.CombineMeshes(entries);
  ASSERT_EQ(merged.vertexCount(), 8);
  EXPECT_EQ(merged.subMeshCount(), 1);
  EXPECT_EQ(merged.vertices()[2], Vector3(11, 1, 0));
  // Index 6 is vertex 2 of b: (1,1,0) scaled by 2 is (2,2,0), then moved by (0,5,0) to (2,7,0).
  EXPECT_EQ(merged.vertices()[6], Vector3(2, 7, 0));
  EXPECT_EQ(merged.GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  ASSERT_EQ(merged.colors().size(), 8u);
  EXPECT_EQ(merged.colors()[0], Color::white);  // padded for the entry without colours
  EXPECT_EQ(merged.colors()[5], Color::red);
  EXPECT_EQ(merged.uv().size(), 8u);
  EXPECT_EQ(merged.bounds().min(), Vector3(0, 0, 0));
  // a spans x 10 to 11 and y 0 to 1, b spans x 0 to 2 and y 5 to 7, so the joint box ends at
  // (11,7,0).
  EXPECT_EQ(merged.bounds().max(), Vector3(11, 7, 0));

  // Separate sub-meshes, no matrices; a mirror keeps the faces facing out.
  merged.CombineMeshes(entries, false, false);
  EXPECT_EQ(merged.subMeshCount(), 2);
  EXPECT_EQ(merged.vertices()[6], Vector3(1, 1, 0));
  const engine::CombineInstance mirrored[] = {{a, 0, engine::TRS({}, engine::Identity(), Vector3(-1, 1, 1))}};
  // Scaling x by -1 has a negative determinant. Without the swapped corners the recalculated
  // normal would be (0,0,1), facing away.
  merged.CombineMeshes(mirrored);
  merged.RecalculateNormals();
  ExpectNear(merged.normals()[0], {0, 0, -1});
}

// ---------------------------------------------------------------------------------------------
// Renderers

TEST_F(RenderTest, MeshFilterCopiesItsMeshOnFirstRead) {
  auto shared = Quad();
  auto a = GameObject::Create("a")->AddComponent<engine::MeshFilter>();
  auto b = GameObject::Create("b")->AddComponent<engine::MeshFilter>();
  a->sharedMesh(shared);
  b->sharedMesh(shared);
  auto own = a->mesh();
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "quad Instance");
  // Moves only the private copy's coordinates; the shared quad must still start at (0,0).
  own->uv({{0.5f, 0.5f}, {0.5f, 1}, {1, 1}, {1, 0.5f}});
  EXPECT_EQ(shared->uv()[0], Vector2(0.f));
  EXPECT_EQ(a->mesh(), own);
  EXPECT_EQ(b->sharedMesh(), shared);
}

TEST_F(RenderTest, BoundsAreTheMeshBoxPlacedInTheWorld) {
  auto go = GameObject::Create("box");
  auto r = go->AddComponent<engine::MeshRenderer>();
  EXPECT_EQ(r->bounds().size(), Vector3(0.f));  // no mesh: a point at the position
  go->AddComponent<engine::MeshFilter>()->sharedMesh(Quad());
  go->transform().position({10, 0, 0});
  go->transform().localScale({2, 2, 2});
  go->transform().eulerAngles({0, 90, 0});
  const engine::Bounds b = r->bounds();
  // The quad scaled by 2 spans 0 to 2 in x and y. Turning it 90 degrees about y sends local x to
  // world -z, so z runs from -2 to 0, while x is flat at 10.
  ExpectNear(b.min(), {10, 0, -2});
  ExpectNear(b.max(), {10, 2, 0});

  auto line = GameObject::Create("line")->AddComponent<engine::LineRenderer>();
  line->positionCount(2);
  line->SetPosition(0, {1, 2, 3});
  line->SetPosition(1, {-1, 0, 5});
  // Index 2 is one past the end: it is logged and ignored, and the bounds below show no trace of
  // (9,9,9).
  line->SetPosition(2, {9, 9, 9});
  EXPECT_TRUE(log_.Contains("outside its 2 positions"));
  EXPECT_EQ(line->bounds().min(), Vector3(-1, 0, 3));
  EXPECT_EQ(line->GetPosition(1), Vector3(-1, 0, 5));
}

TEST_F(RenderTest, SkinnedMeshFollowsItsBones) {
  // Two parts of one merged mesh, each driven by its own bone with an identity bind pose.
  auto mesh = std::make_shared<Mesh>("merged");
  mesh->vertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}});
  mesh->triangles({0, 1, 2, 1, 3, 2});
  engine::BoneWeight to0, to1;
  to0.weight0 = 1.f;
  to1.boneIndex0 = 1;
  to1.weight0 = 1.f;
  // One entry per vertex, in vertex order: 0 and 1 follow bone 0, 2 and 3 follow bone 1.
  mesh->boneWeights({to0, to0, to1, to1});
  mesh->bindposes({engine::Matrix4x4(1.f), engine::Matrix4x4(1.f)});

  auto root = GameObject::Create("merger");
  auto bone0 = GameObject::Create("part0");
  auto bone1 = GameObject::Create("part1");
  bone1->transform().position({0, 3, 0});
  auto skin = root->AddComponent<engine::SkinnedMeshRenderer>();
  skin->sharedMesh(mesh);
  skin->bones({Ref<engine::Transform>(&bone0->transform()), Ref<engine::Transform>(&bone1->transform())});
  // A skinned renderer is not found when a MeshRenderer is asked for.
  EXPECT_EQ(GameObject::Find("merger")->GetComponent<engine::MeshRenderer>(), nullptr);

  Mesh baked;
  skin->BakeMesh(baked);
  EXPECT_EQ(baked.vertices()[1], Vector3(1, 0, 0));
  // Vertex 3 follows bone 1, which stands at height 3, so (2,0,0) becomes (2,3,0).
  EXPECT_EQ(baked.vertices()[3], Vector3(2, 3, 0));
  bone0->transform().position({5, 0, 0});
  root->transform().position({0, 0, 1});  // baked into the renderer's own space
  skin->BakeMesh(baked);
  // Bone 0 carries the vertex to (5,0,0) in the world; taking off the root's position (0,0,1)
  // leaves (5,0,-1). The bones are not children of the root, so moving it does not move them.
  EXPECT_EQ(baked.vertices()[0], Vector3(5, 0, -1));
  EXPECT_EQ(baked.triangles(), mesh->triangles());
}

TEST_F(RenderTest, TrailKeepsRecentPositionsWhileEmitting) {
  auto go = GameObject::Create("torpedo");
  auto trail = go->AddComponent<engine::TrailRenderer>();
  trail->time(0.5f);
  for (int i = 0; i < 4; ++i) {
    go->transform().position({0, 0, static_cast<float>(i)});
    Step(0.125f);
  }
  EXPECT_EQ(trail->positionCount(), 4);
  EXPECT_EQ(trail->GetPosition(3), Vector3(0, 0, 3));
  go->transform().position({0, 0, 3.05f});  // closer than minVertexDistance
  Step(0.125f);
  // The first point is now four steps of 0.125 old, which is the whole trail time of 0.5.
  EXPECT_EQ(trail->positionCount(), 3);  // the oldest fell off, nothing new
  trail->emitting(false);
  // Four more steps take another 0.5, so the remaining points all expire while none are added.
  Step(0.125f, 4);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->emitting(true);
  Step(0.125f);
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);

  trail->autodestruct(true);
  Step(0.125f, 6);  // standing still for a whole trail time
  EXPECT_FALSE(GameObject::Find("torpedo"));
}

// ---------------------------------------------------------------------------------------------
// Lighting and assets

TEST_F(RenderTest, RenderAndLightmapSettingsBelongToTheEngine) {
  EXPECT_FALSE(engine::RenderSettings::fog());
  engine::RenderSettings::fog(true);
  engine::RenderSettings::fogMode(engine::FogMode::Linear);
  engine::RenderSettings::fogColor(Color(0.3f, 0.4f, 0.5f, 1.f));
  engine::RenderSettings::fogStartDistance(50.f);
  engine::RenderSettings::fogEndDistance(700.f);
  engine::RenderSettings::ambientLight(Color::gray);
  auto lm = std::make_shared<engine::Texture2D>(8, 8);
  // The second entry is left empty, so its textures read back as null.
  engine::LightmapSettings::lightmaps({{lm, lm}, {}});
  engine::LightmapSettings::lightProbes(std::make_shared<engine::LightProbes>(std::vector<Vector3>{{0, 1, 0}}));

  EXPECT_EQ(engine::RenderSettings::fogMode(), engine::FogMode::Linear);
  EXPECT_EQ(engine::RenderSettings::fogEndDistance(), 700.f);
  ASSERT_EQ(engine::LightmapSettings::lightmaps().size(), 2u);
  EXPECT_EQ(engine::LightmapSettings::lightmaps()[0].lightmapDir, lm);
  EXPECT_EQ(engine::LightmapSettings::lightmaps()[1].lightmapColor, nullptr);
  EXPECT_EQ(engine::LightmapSettings::lightProbes()->count(), 1);

  // These settings are reached through static calls, so the reset must put the defaults back or
  // one test would leak into the next.
  engine::Engine::Reset();
  EXPECT_FALSE(engine::RenderSettings::fog());
  EXPECT_EQ(engine::RenderSettings::fogColor(), Color(0.5f, 0.5f, 0.5f, 1.f));
  EXPECT_TRUE(engine::LightmapSettings::lightmaps().empty());
}

TEST_F(RenderTest, AssetsAreBuiltOncePerEngineAndLoadByType) {
  int builds = 0;
  // Registering only stores the builder; the counter shows that it runs once, however many loads
  // follow.
  engine::Assets::Register<engine::Texture2D>("Test/LightMapping/1/LightmapFar-0", [&builds] {
    ++builds;
    auto t = std::make_shared<engine::Texture2D>(4, 4);
    t->name("LightmapFar-0");
    return t;
  });
  engine::Assets::Register<engine::LightProbes>("Test/LightMapping/1/LightProbes",
                                                [] { return std::make_shared<engine::LightProbes>(); });
  auto t = engine::Assets::Load<engine::Texture2D>("Test/LightMapping/1/LightmapFar-0");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(engine::Assets::Load<engine::Texture2D>("Test/LightMapping/1/LightmapFar-0"), t);
  // Asking for the base type finds the same object, not a second build.
  EXPECT_EQ(engine::Assets::Load<engine::Texture>("Test/LightMapping/1/LightmapFar-0"), t);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(engine::Assets::Load<engine::LightProbes>("Test/LightMapping/1/LightmapFar-0"), nullptr);  // wrong type
  EXPECT_EQ(engine::Assets::Load<engine::Texture2D>("Test/Nothing"), nullptr);
  EXPECT_NE(engine::Assets::Load<engine::LightProbes>("Test/LightMapping/1/LightProbes"), nullptr);

  auto mine = engine::Assets::Instantiate<engine::Texture2D>("Test/LightMapping/1/LightmapFar-0");
  ASSERT_NE(mine, nullptr);
  // Instantiate hands out a separate copy, and unlike a renderer's instance it keeps the plain
  // name.
  EXPECT_NE(mine, t);
  EXPECT_EQ(mine->name(), "LightmapFar-0");

  engine::Engine::Reset();
  // The reset drops the built asset but keeps its registration, so the builder runs again. t still
  // holds the old texture, so the new one cannot share its address.
  EXPECT_NE(engine::Assets::Load<engine::Texture2D>("Test/LightMapping/1/LightmapFar-0"), t);
  EXPECT_EQ(builds, 2);
}

}  // namespace
