/*
 * Builds characters from tiny parts on a base with two bones and checks the merged result. Each
 * slot's part has its own vertex count, so the total shows which parts went in. The fixture keeps
 * the designer inactive until Begin, which activates it and steps one frame, so most tests start
 * with one character already built by Start. They then ask for further characters, portraits or
 * invalid configurations and look at the mesh, the materials, the animation and the log.
 */
#include "devtools/ph_character_designer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;
using Config = PHCharacterDesigner::Config;

class DesignerTest : public naval::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    base = GameObject::Create("Base");
    auto hip = GameObject::Create("Hip", &base->transform());
    auto head = GameObject::Create("Head", &hip->transform());
    head->transform().localPosition(Vector3(0, 1, 0));
    auto r = base->AddComponent<engine::SkinnedMeshRenderer>();
    r->bones({Ref<engine::Transform>(&hip->transform()), Ref<engine::Transform>(&head->transform())});
    r->sharedMaterial(Material("body"));
    auto animation = base->AddComponent<engine::Animation>();
    // With automatic play off, a playing clip can only come from the designer, which lets the
    // tests tell full characters from portraits.
    animation->playAutomatically(false);
    animation->clip(std::make_shared<engine::AnimationClip>(engine::AnimationClip{"idle", 1.f, engine::WrapMode::Loop}));

    auto go = GameObject::Create("Designer");
    // Inactive, so that Start does not run before the part lists below are filled; it copies them
    // only once.
    go->SetActive(false);
    designer = go->AddComponent<PHCharacterDesigner>();
    designer->root = base;
    const char* slots[] = {"skin", "hair", "brow", "eye", "mouth", "cloth", "pant"};
    PHCharacterDesigner::Parts* arrays[] = {&designer->skins, &designer->hairs, &designer->eyebrows, &designer->eyes,
                                            &designer->mouths, &designer->clothes, &designer->pants};
    // Slot i has 3 + i vertices and hangs on bone i % 2, so neighbouring slots differ in both.
    // Only hair has two variants, and a material name of its own.
    for (int i = 0; i < 7; ++i)
      for (int v = 0; v < (i == 1 ? 2 : 1); ++v)
        arrays[i]->push_back(Part(std::string(slots[i]) + std::to_string(v), 3 + i, i % 2, i == 1 ? "hair_mat" : "body"));
    // Five vertices instead of the skin's three, so a portrait's total shows which head was used.
    designer->skinheads.push_back(Part("bald", 2 + 3, 1, "head_mat"));
  }
  static std::shared_ptr<engine::Material> Material(const std::string& name) {
    auto m = std::make_shared<engine::Material>();
    m->name(name);
    return m;
  }
  // A part of n vertices at height y = its slot, weighted fully to one bone.
  Ref<engine::SkinnedMeshRenderer> Part(const std::string& name, int n, int bone, const std::string& material) {
    auto go = GameObject::Create(name);
    auto mesh = std::make_shared<engine::Mesh>(name);
    std::vector<Vector3> v;
    // The height equals the vertex count: skin lies at y = 3, hair at y = 4 and pants at y = 9.
    for (int i = 0; i < n; ++i) v.emplace_back(float(i), float(n), 0.f);
    mesh->vertices(v);
    mesh->triangles({0, 1, 2});
    engine::BoneWeight w;
    w.boneIndex0 = bone;
    w.weight0 = 1.f;
    mesh->boneWeights(std::vector<engine::BoneWeight>(static_cast<std::size_t>(n), w));
    auto r = go->AddComponent<engine::SkinnedMeshRenderer>();
    r->sharedMesh(mesh);
    r->sharedMaterial(Material(material));
    return r;
  }
  // Start builds a character in this frame, so counts taken later include that first copy.
  void Begin() {
    designer->gameObject().SetActive(true);
    Step();
  }
  std::size_t Copies() const { return GameObject::FindAll("Base(Clone)").size(); }

  Ref<GameObject> base;
  Ref<PHCharacterDesigner> designer;
};

TEST_F(DesignerTest, TheFirstFrameBuildsOneCharacterFromAllSevenSlots) {
  Begin();
  ASSERT_EQ(Copies(), 1u);
  auto copy = GameObject::Find("Base(Clone)");
  auto r = copy->GetComponent<engine::SkinnedMeshRenderer>();
  const auto& mesh = *r->sharedMesh();
  // The sum is 42, and the bone weights below must come to the same number. Seven parts with one
  // triangle each give the 21 indices.
  EXPECT_EQ(mesh.vertexCount(), 3 + 4 + 5 + 6 + 7 + 8 + 9);
  EXPECT_EQ(mesh.triangles().size(), 21u);
  EXPECT_EQ(mesh.subMeshCount(), 1);
  EXPECT_EQ(mesh.boneWeights().size(), 42u);
  // Skin takes vertices 0 to 2, so vertex 3 is the first of the hair, which hangs on bone 1.
  EXPECT_EQ(mesh.boneWeights()[3].boneIndex0, 1);  // the hair's weights follow the skin's
  // The copy's own bones, one bind pose each.
  ASSERT_EQ(r->bones().size(), 2u);
  // Compared with the hip found under the copy: a bone still pointing at the base would make the
  // clone follow the wrong skeleton.
  EXPECT_EQ(r->bones()[0].get(), copy->transform().Find("Hip"));
  EXPECT_EQ(mesh.bindposes().size(), 2u);
  // One material per distinct name, in order of first appearance.
  ASSERT_EQ(r->sharedMaterials().size(), 2u);
  EXPECT_EQ(r->sharedMaterials()[0]->name(), "body");
  EXPECT_EQ(r->sharedMaterials()[1]->name(), "hair_mat");
  EXPECT_TRUE(copy->GetComponent<engine::Animation>()->IsPlaying("idle"));
  EXPECT_LT(engine::Angle(copy->transform().rotation(), engine::Euler(-90.f, 0.f, 0.f)), 1e-3f);
  EXPECT_EQ(designer->GetCurrentConfig(), Config(7, 0));
  // No part copies are left behind.
  EXPECT_FALSE(GameObject::Find("skin0(Clone)"));
}

TEST_F(DesignerTest, TheBakedPoseIsThePartsAsAuthored) {
  Begin();
  // Two bytes cover skin and the second hair only, hence 3 + 4 vertices.
  auto copy = designer->GenerateWithConfig(Config{0, 1});
  ASSERT_TRUE(copy);
  engine::Mesh baked;
  copy->GetComponent<engine::SkinnedMeshRenderer>()->BakeMesh(baked);
  const auto& authored = copy->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh()->vertices();
  ASSERT_EQ(baked.vertexCount(), 3 + 4);
  // With the bones at rest, bind pose and bone transform cancel out, so the baked vertices equal
  // the stored ones. The turn given to the whole copy does not show in them.
  for (int i = 0; i < baked.vertexCount(); ++i)
    EXPECT_LT(engine::Magnitude(baked.vertices()[static_cast<std::size_t>(i)] - authored[static_cast<std::size_t>(i)]), 1e-4f) << i;
}

TEST_F(DesignerTest, InvalidConfigurationsBuildNothing) {
  Begin();
  designer->eyes.clear();
  // This is the list the check reads; clearing `eyes` alone would change nothing, because Start
  // copied it.
  designer->elements[3].clear();
  const std::size_t before = Copies();
  const struct {
    const char* what;
    Config config;
    // The text expected in the log. The check stops at the first bad slot, so the four-byte case
    // has three valid slots ahead of the emptied one.
    const char* reason;
  } cases[] = {
      {"byte past the variants", Config{0, 2}, "byte 2 is past its 2 variants"},
      {"eight bytes", Config(8, 0), "8 configuration bytes"},
      {"slot without variants", Config{0, 0, 0, 0}, "slot 3 has no variants"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    EXPECT_FALSE(designer->GenerateWithConfig(c.config));
    EXPECT_TRUE(log_.Contains(c.reason));
    EXPECT_TRUE(log_.Contains("nothing built"));
  }
  // Parts whose weights miss vertices or name bones the base lacks.
  auto short_weights = designer->hairs[0]->sharedMesh();
  short_weights->boneWeights(std::vector<engine::BoneWeight>(2));
  EXPECT_FALSE(designer->GenerateWithConfig(Config{0, 0}));
  EXPECT_TRUE(log_.Contains("has 2 bone weights for 4 vertices"));
  // Bone 5 has full weight, while the base has only bones 0 and 1. The weight count is right this
  // time, so the check gets as far as the bone numbers.
  engine::BoneWeight far;
  far.boneIndex0 = 5;
  far.weight0 = 1.f;
  designer->hairs[1]->sharedMesh()->boneWeights(std::vector<engine::BoneWeight>(4, far));
  EXPECT_FALSE(designer->GenerateWithConfig(Config{0, 1}));
  EXPECT_TRUE(log_.Contains("names bone 5 of a base with 2"));
  Step();
  // None of the refused builds may have left a clone behind.
  EXPECT_EQ(Copies(), before);

  // Before the first frame there are no slots.
  auto early = GameObject::Create("Early")->AddComponent<PHCharacterDesigner>();
  early->root = base;
  EXPECT_FALSE(early->GenerateWithConfig(Config{0}));
  EXPECT_TRUE(log_.Contains("before the first frame"));
  EXPECT_EQ(early->GetElementLength(0), 0);
}

TEST_F(DesignerTest, PortraitsUseTheBaldHeadAndSkipClothesAndPants) {
  Begin();
  // The near list is set on purpose, to show that a portrait ignores it and a full character takes
  // it.
  designer->near = true;
  designer->nearMatList = {Material("near")};
  auto portrait = designer->GenerateProtraitWithConfig(Config(7, 0));
  ASSERT_TRUE(portrait);
  const auto& mesh = *portrait->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh();
  EXPECT_EQ(mesh.vertexCount(), 5 + 4 + 5 + 6 + 7);  // bald head, hair, brows, eyes, mouth
  EXPECT_EQ(portrait->GetComponent<engine::SkinnedMeshRenderer>()->sharedMaterials()[0]->name(), "body");  // never the near list
  EXPECT_FALSE(portrait->GetComponent<engine::Animation>()->isPlaying());
  // Five bytes are enough for a portrait, since the last two slots are not used. The other hair
  // variant also has 4 vertices, so the total is again 27.
  auto five = designer->GenerateProtraitWithConfig(Config{0, 1, 0, 0, 0});
  ASSERT_TRUE(five);
  EXPECT_EQ(five->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh()->vertexCount(), 5 + 4 + 5 + 6 + 7);
  // A full character with near takes the near materials.
  auto full = designer->Generate();
  EXPECT_EQ(full->GetComponent<engine::SkinnedMeshRenderer>()->sharedMaterials()[0]->name(), "near");
}

TEST_F(DesignerTest, ElementLengthsAndRandomConfigurations) {
  Begin();
  EXPECT_EQ(designer->GetElementLength(1), 2);
  EXPECT_EQ(designer->GetElementLength(7), 0);
  EXPECT_EQ(designer->GetElementLength(-1), 0);
  // Repeated draws, because a single one could stay in range by chance.
  for (int i = 0; i < 20; ++i) {
    const Config c = designer->GenerateConfig();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0], 0);  // a single variant
    EXPECT_LT(c[1], 2);
    EXPECT_EQ(designer->GetCurrentConfig(), c);
  }
  // Every slot has at least one variant here, so whatever bytes are drawn can be built.
  EXPECT_TRUE(designer->GenerateWithRandomConfig());
  // The given-object form builds into that object.
  auto target = engine::Instantiate(base);
  EXPECT_EQ(designer->GenerateWithConfig(target, Config{0}), target);
  EXPECT_EQ(target->GetComponent<engine::SkinnedMeshRenderer>()->sharedMesh()->vertexCount(), 3);
}

}  // namespace
