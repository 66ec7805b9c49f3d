/*
 * Exercises the texture helpers inside a running engine fixture and compares results mostly pixel
 * by pixel. Gradient and Noise build sources whose pixels give away a wrong position or a wrong
 * resampling, WithMaterials hangs them on renderers, and Combiner prepares a component whose Start
 * runs with the next Step. Two tests leave Step out and call GetTextures, PackAndSetTextures and
 * CheckSize themselves, in that order, so that they can alter textures or ownership between
 * packing and checking. Log messages are counted or searched to show which path ran, so their
 * wording is part of what the tests pin down.
 */
#include "devtools/texture_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "engine/render_assets.h"
#include "tests/support/engine_fixture.h"

namespace {

using engine::Color32;
using engine::GameObject;
using engine::Ref;
using engine::Texture2D;
using engine::Vector2;
using Info = Texture2DHelper::TextureInfo;

// Each pixel holds its own coordinates in red and green, so a shifted or flipped block cannot
// compare equal; tag tells textures of one size apart. Coordinates would wrap above 255.
std::shared_ptr<Texture2D> Gradient(int w, int h, std::uint8_t tag) {
  auto t = std::make_shared<Texture2D>(w, h);
  std::vector<Color32> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.emplace_back(std::uint8_t(x), std::uint8_t(y), tag, 255);
  t->SetPixels32(px);
  return t;
}

class TextureToolsTest : public naval::testing::EngineFixture {
 protected:
  // One renderer gets one material per entry, in order. A null entry still makes a material, just
  // one without a main texture, which gives the empty entry that GetTextures has to cope with.
  Ref<GameObject> WithMaterials(const std::string& name, std::vector<std::shared_ptr<Texture2D>> textures) {
    auto go = GameObject::Create(name);
    std::vector<std::shared_ptr<engine::Material>> materials;
    for (auto& t : textures) {
      auto m = std::make_shared<engine::Material>();
      m->mainTexture(t);
      materials.push_back(m);
    }
    go->AddComponent<engine::MeshRenderer>()->sharedMaterials(materials);
    return go;
  }
  Ref<TextureCombiner> Combiner(std::vector<Ref<GameObject>> objects, int size) {
    auto go = GameObject::Create("Combiner");
    // The object stays inactive until both fields are set, so nothing that activation starts can
    // see the default size or an empty object list.
    go->SetActive(false);
    auto c = go->AddComponent<TextureCombiner>();
    c->gameObjects = std::move(objects);
    c->textureSize = size;
    go->SetActive(true);
    return c;
  }
};

// The filled record doubles as the baseline: a text that is refused must leave "a/b,1,2,3,4"
// standing, while an accepted one replaces all five fields. Negative numbers and an empty path are
// accepted; a missing or sixth part, an empty number, a trailing space and a value too large for
// int are not.
TEST(TextureInfoText, WritesAndReadsTheColumnText) {
  Info info;
  info.path = "a/b";
  info.x = 1;
  info.y = 2;
  info.blockWidth = 3;
  info.blockHeight = 4;
  EXPECT_EQ(info.ToString(), "a/b,1,2,3,4");
  const struct {
    const char* text;
    const char* result;  // the record's text after reading
  } cases[] = {
      {"Textures/eye_2,64,128,32,16", "Textures/eye_2,64,128,32,16"},
      {"-1,2,3,4,5", "-1,2,3,4,5"},
      {"a/b,1,2,3", "a/b,1,2,3,4"},
      {"a/b,1,2,3,4,5", "a/b,1,2,3,4"},
      {"x,1,2,three,4", "a/b,1,2,3,4"},  // no field changes when one number does not read
      {"x,1,2,3,", "a/b,1,2,3,4"},
      {"x,1,2,3,4 ", "a/b,1,2,3,4"},
      {"x,1,2,3,99999999999", "a/b,1,2,3,4"},
      {",0,0,0,0", ",0,0,0,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Every case starts from a new copy, so a field changed by one text cannot hide a failure in
    // the next.
    Info read = info;
    read.FromString(c.text);
    EXPECT_EQ(read.ToString(), c.result);
  }
}

TEST_F(TextureToolsTest, OnePackingWhenEverythingFits) {
  // 32 x 32 and 16 x 16 fit side by side in a 64 x 64 atlas, so neither the resize nor the second
  // packing may leave its message.
  auto a = Gradient(32, 32, 1), b = Gradient(16, 16, 2);
  auto first = WithMaterials("first", {a, nullptr});
  auto second = WithMaterials("second", {b});
  auto c = Combiner({first, second}, 64);
  Step();
  ASSERT_TRUE(c->combined2Texture);
  EXPECT_EQ(log_.Count("needResize"), 0u);
  EXPECT_EQ(log_.Count("newWith:"), 0u);
  const auto materials = first->GetComponent<engine::Renderer>()->sharedMaterials();
  EXPECT_EQ(materials[0]->mainTexture(), c->combined2Texture);
  // Scale and offset are fractions of the atlas. Times 64 they become pixels: a scale of 0.5 is
  // the 32 pixel width, which also shows that the atlas is 64 wide.
  const Vector2 scale = materials[0]->mainTextureScale(), offset = materials[0]->mainTextureOffset();
  EXPECT_FLOAT_EQ(scale.x * 64.f, 32.f);
  // Pixel-exact: the texture's block in the atlas is the texture.
  EXPECT_EQ(c->combined2Texture->GetPixels32(static_cast<int>(offset.x * 64.f), static_cast<int>(offset.y * 64.f), 32, 32), a->raw());
  EXPECT_EQ(a->width(), 32);
}

TEST_F(TextureToolsTest, ATextureThatDoesNotFitIsResizedOnceAsACopyAndPackedAgain) {
  // Either texture alone would fill the 64 x 64 atlas, so packing both has to shrink them, here to
  // 32 x 32 each.
  auto big = Gradient(64, 64, 3), other = Gradient(64, 64, 4);
  auto user = WithMaterials("user", {big});  // a renderer outside the combiner shares the texture
  auto o1 = WithMaterials("o1", {big, other});
  auto o2 = WithMaterials("o2", {big});
  auto c = Combiner({o1, o2}, 64);
  Step();
  EXPECT_EQ(log_.Count("!textureMap.Contains"), 2u);  // big and other, once each
  EXPECT_EQ(log_.Count("needResize"), 1u);
  // The width messages come once per material entry, two in o1 and one in o2, although big and
  // other have only two copies between them.
  EXPECT_EQ(log_.Count("newWith:32"), 3u);
  EXPECT_EQ(log_.Count("texture.width:32"), 3u);
  ASSERT_EQ(c->textureMap.size(), 2u);
  const auto& copy = c->textureMap.at(big.get());
  EXPECT_EQ(copy->width(), 32);
  EXPECT_EQ(big->width(), 64);  // the source and its other users keep their size
  EXPECT_EQ(user->GetComponent<engine::Renderer>()->sharedMaterial()->mainTexture(), big);
  // Both materials of big point into the one atlas at the copy's rectangle, at full copy size.
  const auto m1 = o1->GetComponent<engine::Renderer>()->sharedMaterials()[0];
  const auto m2 = o2->GetComponent<engine::Renderer>()->sharedMaterials()[0];
  EXPECT_EQ(m1->mainTexture(), c->combined2Texture);
  EXPECT_EQ(m1->mainTextureOffset(), m2->mainTextureOffset());
  // A copy 32 wide in an atlas 64 wide gives 32 / 64 = 0.5.
  EXPECT_FLOAT_EQ(m1->mainTextureScale().x, 0.5f);
  const Vector2 at = m1->mainTextureOffset() * 64.f;
  EXPECT_EQ(c->combined2Texture->GetPixels32(static_cast<int>(at.x), static_cast<int>(at.y), 32, 32), copy->raw());
  // The atlas is also kept as an image, with its path in the test report, so that a person can
  // look at the packing.
  const auto png = std::filesystem::path(::testing::TempDir()) / "texture_combiner_atlas.png";
  EXPECT_TRUE(c->combined2Texture->WritePNG(png.string()));
  RecordProperty("atlas_png", png.string());
}

// Noise in every channel, so a copy that is not the source's resampling shows.
std::shared_ptr<Texture2D> Noise(int w, int h, std::uint32_t seed, engine::TextureFormat format = engine::TextureFormat::RGBA32) {
  auto t = std::make_shared<Texture2D>(w, h, format);
  std::vector<Color32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // A fixed seed gives the same pixels on each run, and the unsigned arithmetic wraps by
  // definition. The channels read bits 24-31, 16-23, 8-15 and 4-11, so alpha shares four bits with
  // blue and the lowest bits, which repeat soonest in such a generator, stay out.
  for (auto& p : px) {
    seed = seed * 1664525u + 1013904223u;
    p = Color32(std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8), std::uint8_t(seed >> 4));
  }
  t->SetPixels32(px);
  // The name comes from the last seed value, so it labels the trace and lets the test see whether
  // a copy took over its source's name.
  t->name("noise " + std::to_string(seed));
  return t;
}

// The resized copies are the sources' bilinear resampling whether CheckSize takes them from the
// atlas packing left or resamples anew because a source or the atlas changed in between.
TEST_F(TextureToolsTest, ResizedCopiesAreTheSourcesResampledPixelForPixel) {
  // Each value is one thing that may happen between packing and CheckSize; only some of them make
  // the pixels left in the atlas unusable as copies.
  enum class Between { Nothing, SourceChanged, AtlasChanged, SourceRenamed, OtherRectangles };
  for (Between between : {Between::Nothing, Between::SourceChanged, Between::AtlasChanged, Between::SourceRenamed,
                          Between::OtherRectangles}) {
    SCOPED_TRACE(static_cast<int>(between));
    // The areas add up to 2048 + 2048 + 960 = 5056 pixels, more than the 4096 of a 64 x 64 atlas,
    // so shrinking is certain. The RGB24 source checks that a copy keeps its format.
    auto a = Noise(64, 32, 1), b = Noise(32, 64, 2), rgb = Noise(40, 24, 3, engine::TextureFormat::RGB24);
    auto o1 = WithMaterials("o1", {a, b});
    // The second use of a makes four material entries but must still give only three copies.
    auto o2 = WithMaterials("o2", {rgb, a});
    const std::vector<Ref<GameObject>> objects = {o1, o2};
    auto go = GameObject::Create("Combiner");
    auto c = go->AddComponent<TextureCombiner>();
    c->textureSize = 64;
    const auto textures = TextureCombiner::GetTextures(objects);
    auto rects = c->PackAndSetTextures(objects, textures);
    const auto atlas = c->combined2Texture;
    ASSERT_TRUE(atlas);
    switch (between) {
      case Between::Nothing: break;
      // The atlas still shows the source as it was before this pixel changed, so a copy cut from
      // it would be stale.
      case Between::SourceChanged: a->SetPixel(3, 3, engine::Color::white); break;
      // With the whole atlas in one colour, any copy taken from it would differ from the resampled
      // noise.
      case Between::AtlasChanged: atlas->SetPixels32(std::vector<Color32>(atlas->raw().size(), Color32(9, 9, 9, 9))); break;
      case Between::SourceRenamed: a->name("renamed"); break;
      case Between::OtherRectangles:
        // Halved rectangles no longer match the blocks that packing drew, so a cut from the atlas
        // would have the wrong size.
        for (auto& r : rects) r = engine::Rect(r.x, r.y, r.width / 2.f, r.height / 2.f);
        break;
    }
    c->CheckSize(atlas, objects, rects, textures);
    ASSERT_EQ(c->textureMap.size(), 3u);
    for (const auto& source : {a, b, rgb}) {
      const auto& copy = c->textureMap.at(source.get());
      SCOPED_TRACE(source->name());
      // The expected pixels are computed at the copy's own size, so the check holds for whatever
      // size the rectangles led to.
      EXPECT_EQ(copy->raw(), source->ScaledBilinear(copy->width(), copy->height()).raw());
      EXPECT_EQ(copy->name(), source->name());
      EXPECT_EQ(copy->format(), source->format());
      EXPECT_LT(copy->width(), source->width());
    }
  }
}

// Packing again empties and reuses the previous atlas only when no one else holds it; either way
// the result is the atlas a fresh texture would give.
TEST_F(TextureToolsTest, PackingAgainGivesAFreshAtlasWhoeverHoldsTheOldOne) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    // One texture takes the full width of 64 and the other the full height, so they cannot share
    // the atlas unshrunk and CheckSize has to pack again.
    auto a = Noise(64, 32, 11), b = Noise(32, 64, 12);
    auto o = WithMaterials("o", {a, b});
    auto go = GameObject::Create("Combiner");
    auto c = go->AddComponent<TextureCombiner>();
    c->textureSize = 64;
    const auto textures = TextureCombiner::GetTextures({o});
    const auto rects = c->PackAndSetTextures({o}, textures);
    // A raw pointer adds no owner; a shared one here would turn the unheld case into the held one.
    engine::Texture2D* first = c->combined2Texture.get();
    std::shared_ptr<Texture2D> holder = held ? c->combined2Texture : nullptr;
    const auto before = first->raw();
    // These two calls leave marks on the old atlas, a wrap mode and an apply count, which would
    // show up below if it were reused without being reset.
    first->wrapMode(engine::TextureWrapMode::Clamp);
    first->Apply();
    c->CheckSize(c->combined2Texture, {o}, rects, textures);

    const auto& atlas = *c->combined2Texture;
    // In the held case holder keeps the first atlas alive, so a new one cannot happen to get the
    // same address.
    EXPECT_EQ(&atlas == first, !held);
    if (held) {
      EXPECT_EQ(holder->raw(), before);  // what others hold is left alone
    }
    // The reference is packed from the same copies into an untouched texture, under the same limit
    // of 64.
    Texture2D fresh(0, 0);
    fresh.PackTextures({c->textureMap.at(a.get()), c->textureMap.at(b.get())}, 0, 64);
    EXPECT_EQ(atlas.raw(), fresh.raw());
    EXPECT_EQ(atlas.width(), fresh.width());
    EXPECT_EQ(atlas.wrapMode(), fresh.wrapMode());
    EXPECT_EQ(atlas.applyCount(), 0);
    EXPECT_EQ(atlas.name(), "Combiner atlas");
    for (const auto& m : o->GetComponent<engine::Renderer>()->sharedMaterials()) EXPECT_EQ(m->mainTexture(), c->combined2Texture);
  }
}

TEST_F(TextureToolsTest, ScaleTextureAndATextureSizeBelowOneAreRefused) {
  auto t = Gradient(4, 4, 5);
  // Half of 4 x 4 is 2 x 2, so four pixels are taken: the whole bottom row of the source, not its
  // lower-left quarter.
  auto half = TextureCombiner::ScaleTexture(*t, 0.5f);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width(), 2);
  // The first four pixels of the source, no resampling.
  EXPECT_EQ(half->raw(), std::vector<Color32>(t->raw().begin(), t->raw().begin() + 4));
  EXPECT_EQ(TextureCombiner::ScaleTexture(*t, 0.3f)->width(), 2);  // ceiling(1.2)
  // NaN makes every ordered comparison false, so it is refused only if the range test is written
  // to demand a factor inside the range.
  for (float f : {0.f, -1.f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(TextureCombiner::ScaleTexture(*t, f));
  }
  EXPECT_TRUE(log_.Contains("is outside (0, 1]"));
  auto c = Combiner({WithMaterials("o", {t})}, 0);
  Step();
  EXPECT_FALSE(c->combined2Texture);
  EXPECT_TRUE(log_.Contains("textureSize 0 is below 1"));
}

TEST_F(TextureToolsTest, PatchesArePixelExact) {
  auto target = std::make_shared<Texture2D>(8, 8);
  auto patch = Gradient(3, 2, 9);
  // The 3 x 2 block covers x 4 to 6 and y 5 to 6, inside the 8 x 8 target; the corner pixel
  // checked next must stay untouched.
  Texture2DHelper::replaceTexture2D(*target, *patch, 4, 5);
  EXPECT_EQ(target->GetPixels32(4, 5, 3, 2), patch->raw());
  EXPECT_EQ(target->GetPixels32(0, 0, 1, 1)[0], Color32());
  EXPECT_EQ(target->applyCount(), 1);
  // The cut starts at x 1 of the source, so its bottom row holds the pixels with red 1 and 2.
  Texture2DHelper::replaceTexture2D(*target, *patch, 0, 0, 1, 0, 2, 2);
  EXPECT_EQ(target->GetPixels32(0, 0, 2, 1), (std::vector<Color32>{{1, 0, 9, 255}, {2, 0, 9, 255}}));
  // From (7, 7) the block would need columns up to 9 and rows up to 8, but both end at 7.
  EXPECT_THROW(Texture2DHelper::replaceTexture2D(*target, *patch, 7, 7), engine::TextureError);
  engine::Assets::Register<Texture2D>("Textures/eye_2", [] { return Gradient(2, 2, 7); });
  Texture2DHelper::replaceTexture2D(*target, std::string("Textures/eye_2"), 6, 6);
  EXPECT_EQ(target->GetPixels32(6, 6, 2, 2), Gradient(2, 2, 7)->raw());
  Info info;
  Texture2DHelper::replaceTexture2D(*target, info);  // does nothing
  // The whole patch, the cut and the resource applied the target once each; the throwing call and
  // the default record added nothing.
  EXPECT_EQ(target->applyCount(), 3);
}

TEST_F(TextureToolsTest, TextureManagerStampsAPatchIntoTheSkinnedMainTexture) {
  engine::Assets::Register<Texture2D>("Textures/eye_2", [] { return Gradient(2, 2, 7); });
  auto body = std::make_shared<Texture2D>(8, 8);
  auto go = GameObject::Create("Hero");
  auto material = std::make_shared<engine::Material>();
  material->mainTexture(body);
  go->AddComponent<engine::SkinnedMeshRenderer>()->sharedMaterial(material);
  Info info;
  // A 32 x 16 block could not fit the 8 x 8 body, so a successful stamp proves that the column's
  // block size is not used.
  info.FromString("Textures/eye_2,5,1,32,16");
  auto& manager = TextureManager::sTextureManager();
  EXPECT_EQ(manager.textureState(), TextureManager::TextureState::Normal);
  manager.Set(*go, info);
  EXPECT_EQ(body->GetPixels32(5, 1, 2, 2), Gradient(2, 2, 7)->raw());  // the patch's own size
  // The texture is written in place, so whatever else shares body shows the patch too.
  EXPECT_EQ(go->GetComponent<engine::SkinnedMeshRenderer>()->material()->mainTexture(), body);

  const auto before = body->raw();
  info.x = 7;  // the block leaves the texture
  // Columns 7 and 8 would be needed. Unlike the direct helper call, Set lets no exception out and
  // reports through the log.
  manager.Set(*go, info);
  EXPECT_EQ(body->raw(), before);
  EXPECT_TRUE(log_.Contains("TextureManager.Set:"));
  auto bare = GameObject::Create("Bare");
  manager.Set(*bare, info);
  EXPECT_TRUE(log_.Contains("\"Bare\" has no skinned renderer"));
}

TEST_F(TextureToolsTest, TextureBinderSetsTheShaderAndTheMainTexture) {
  engine::Assets::Register<Texture2D>("Skins/hull", [] { return Gradient(2, 2, 1); });
  // No name leaves the texture alone, "hull" joins Location to give the registered "Skins/hull",
  // and "missing" finds no resource and so clears the property.
  const struct {
    std::optional<std::string> name;
    bool bound;
  } cases[] = {{std::nullopt, false}, {"hull", true}, {"missing", false}};
  for (const auto& c : cases) {
    auto go = GameObject::Create("Boat");
    go->SetActive(false);
    auto old = std::make_shared<engine::Material>();
    // The material starts with a texture, so that leaving it alone and clearing it give different
    // results.
    old->mainTexture(Gradient(1, 1, 0));
    go->AddComponent<engine::MeshRenderer>()->sharedMaterial(old);
    auto binder = go->AddComponent<TextureBinder>();
    binder->shader = "Mobile/Diffuse";
    binder->Location = "Skins/";
    binder->_MainTex = c.name;
    go->SetActive(true);
    Step();
    auto m = go->GetComponent<engine::MeshRenderer>()->material();
    EXPECT_EQ(m->shader(), engine::Shader::Find("Mobile/Diffuse"));
    if (!c.name) {
      EXPECT_EQ(m->mainTexture(), old->mainTexture());  // shader only
    } else {
      EXPECT_EQ(static_cast<bool>(m->mainTexture()), c.bound);
    }
  }
}

}  // namespace
