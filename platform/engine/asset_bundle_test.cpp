/*
 * Checks the bundle reader against files made by the bundle writer, and file requests against a
 * temporary data folder. Full() writes one good file from live objects. The tests load it as it
 * is, or spoil it either in its raw bytes or in its decoded document, which Document() takes out
 * and WithDocument() puts back behind a fresh header. A refusal is judged by a part of its reason,
 * so the wording of the reader's messages is part of what is tested here.
 */
#include "engine/asset_bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/engine.h"
#include "engine/file_request.h"
#include "engine/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace engine;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A component the format has no entry for, so it travels by its registered type name alone. The 7
// comes from the default constructor, not from the file.
class BundleProbe : public Component {
 public:
  int value = 7;
};

// Gives each of the 8 pixels its own colour, so swapped rows or columns show up when raw() is
// compared: pixel (3, 1) is (120, 100, 5, 255).
std::shared_ptr<Texture2D> Checker() {
  auto t = std::make_shared<Texture2D>(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Color32(std::uint8_t(40 * x), std::uint8_t(100 * y), 5, 255).ToColor());
  // Materials refer to a texture by its own name, so this must equal the name Full() passes to
  // AddTexture.
  t->name("checker");
  return t;
}

// Two triangles sharing four vertices, each in a submesh of its own, so that the order and the
// borders of the submeshes are tested as well as the indices.
std::shared_ptr<Mesh> Quad() {
  auto m = std::make_shared<Mesh>("quad");
  m->vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  m->normals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
  m->uv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // Every vertex hangs wholly on bone 1. The two bind poses below match the two bones that Full()
  // gives the skinned renderer.
  BoneWeight w;
  w.boneIndex0 = 1;
  w.weight0 = 1.f;
  m->boneWeights(std::vector<BoneWeight>(4, w));
  m->bindposes({Matrix4x4(1.f), glm::translate(Matrix4x4(1.f), Vector3(0, -1, 0))});
  m->subMeshCount(2);
  m->SetTriangles({0, 1, 2}, 0);
  m->SetTriangles({0, 2, 3}, 1);
  return m;
}

class AssetBundleTest : public naval::testing::EngineFixture {
 protected:
  // A bundle of every kind: a texture, a mesh, a material and a template with a child bone.
  Bytes Full() {
    auto texture = Checker();
    auto mesh = Quad();
    auto material = std::make_shared<Material>(Shader::Find("Diffuse"));
    material->name("paint");
    material->mainTexture(texture);
    material->mainTextureOffset(Vector2(0.5f, 0.f));
    material->SetFloat("_Glossiness", 0.25f);
    material->color(Color(1.f, 0.5f, 0.f, 1.f));

    auto root = GameObject::Create("Ship");
    root->transform().position(Vector3(1, 2, 3));
    auto child = GameObject::Create("Mast", &root->transform());
    child->transform().localPosition(Vector3(0, 1, 0));
    child->transform().localRotation(Euler(10.f, 20.f, 30.f));
    child->transform().localScale(Vector3(2, 1, 1));
    child->AddComponent<MeshFilter>()->sharedMesh(mesh);
    child->AddComponent<MeshRenderer>()->sharedMaterial(material);
    auto skinned = root->AddComponent<SkinnedMeshRenderer>();
    skinned->sharedMesh(mesh);
    skinned->sharedMaterial(material);
    // Bone 0 is the template's root, which the file writes as an empty path; bone 1 is written as
    // "Mast". Both kinds of path are covered this way.
    skinned->bones({Ref<Transform>(&root->transform()), Ref<Transform>(&child->transform())});
    auto animation = root->AddComponent<Animation>();
    animation->AddClip(std::make_shared<AnimationClip>(AnimationClip{"idle", 2.f, WrapMode::Loop}));
    // Setting the default clip lets a copy start "idle" by itself when it is enabled, which the
    // round-trip test looks for.
    animation->clip(animation->GetClip("idle"));
    // Registration must come before the writer runs, since the component is written by its
    // registered name, and the reader looks the same name up.
    TypeRegistry::Register<BundleProbe>();
    root->AddComponent<BundleProbe>();
    auto hidden = GameObject::Create("Flag", &child->transform());
    hidden->SetActive(false);

    AssetBundleWriter w;
    w.AddTexture("checker", *texture);
    w.AddMesh("quad", *mesh);
    w.AddMaterial("paint", *material);
    w.AddObject(*root);
    // The live tree goes away before the bytes are handed out, so what a test finds later was made
    // from the bundle. The step lets the destruction take effect.
    Destroy(root);
    Step();
    return w.Bytes();
  }

  // The same file with its document replaced.
  static Bytes WithDocument(const json& doc) {
    // The magic, then version 1 as four little-endian bytes. to_cbor appends to the vector, so the
    // document lands right behind this header.
    Bytes out = {'N', 'V', 'A', 'B', 1, 0, 0, 0};
    json::to_cbor(doc, out);
    return out;
  }
  // Skips 8 bytes: 4 of magic and 4 of version.
  static json Document(const Bytes& file) { return json::from_cbor(file.begin() + 8, file.end()); }
};

TEST_F(AssetBundleTest, EveryAssetKindGoesThroughWriterAndReader) {
  std::string why;
  auto bundle = AssetBundle::LoadFromMemory(Full(), &why);
  ASSERT_TRUE(bundle) << why;
  // The order is by kind, textures, meshes, materials, templates, not the order of adding. The
  // indices into LoadAllAssets below rely on the same order.
  EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"checker", "quad", "paint", "Ship"}));

  auto texture = bundle->LoadAsset<Texture2D>("checker");
  ASSERT_TRUE(texture);
  // PNG keeps pixels exactly, so the decoded texture can be compared byte for byte with a freshly
  // made one.
  EXPECT_EQ(texture->raw(), Checker()->raw());

  auto mesh = bundle->LoadAsset<Mesh>("quad");
  ASSERT_TRUE(mesh);
  const auto quad = Quad();
  EXPECT_EQ(mesh->vertices(), quad->vertices());
  EXPECT_EQ(mesh->normals(), quad->normals());
  EXPECT_EQ(mesh->uv(), quad->uv());
  EXPECT_EQ(mesh->boneWeights(), quad->boneWeights());
  EXPECT_EQ(mesh->bindposes(), quad->bindposes());
  ASSERT_EQ(mesh->subMeshCount(), 2);
  EXPECT_EQ(mesh->GetTriangles(1), (std::vector<int>{0, 2, 3}));

  auto material = bundle->LoadAsset<Material>("paint");
  ASSERT_TRUE(material);
  EXPECT_EQ(material->shader(), Shader::Find("Diffuse"));
  // Compares identity, not content: the material must hold the very texture the bundle hands out,
  // not a second decoded copy.
  EXPECT_EQ(material->mainTexture(), texture);
  EXPECT_EQ(material->mainTextureOffset(), Vector2(0.5f, 0.f));
  EXPECT_EQ(material->GetFloat("_Glossiness"), 0.25f);
  EXPECT_EQ(material->color(), Color(1.f, 0.5f, 0.f, 1.f));

  auto ship = bundle->Instantiate("Ship");
  ASSERT_TRUE(ship);
  EXPECT_EQ(ship->transform().position(), Vector3(1, 2, 3));
  Transform* mast = ship->transform().Find("Mast");
  ASSERT_NE(mast, nullptr);
  // The rotation is compared by angle with a small tolerance, because quaternion components may
  // differ by rounding.
  EXPECT_LT(Angle(mast->localRotation(), Euler(10.f, 20.f, 30.f)), 1e-3f);
  EXPECT_EQ(mast->localScale(), Vector3(2, 1, 1));
  EXPECT_EQ(mast->gameObject().GetComponent<MeshFilter>()->sharedMesh(), mesh);
  EXPECT_EQ(mast->gameObject().GetComponent<MeshRenderer>()->sharedMaterial(), material);
  auto skinned = ship->GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(skinned);
  ASSERT_EQ(skinned->bones().size(), 2u);
  EXPECT_EQ(skinned->bones()[0].get(), &ship->transform());  // bones point into the copy
  EXPECT_EQ(skinned->bones()[1].get(), mast);
  auto animation = ship->GetComponent<Animation>();
  ASSERT_TRUE(animation);
  EXPECT_TRUE(animation->IsPlaying("idle"));  // played at enable
  ASSERT_TRUE(ship->GetComponent<BundleProbe>());
  EXPECT_EQ(ship->GetComponent<BundleProbe>()->value, 7);
  // Find must reach the child although it is inactive; the flag has to survive both the file and
  // the copying of the template.
  EXPECT_FALSE(ship->transform().Find("Mast/Flag")->gameObject().activeSelf());

  const auto all = bundle->LoadAllAssets();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].type, "GameObject");
  EXPECT_EQ(all[0].type, "Texture2D");
}

TEST_F(AssetBundleTest, UnloadForgetsTheAssetsAndWithTrueDestroysWhatWasMade) {
  auto bundle = AssetBundle::LoadFromMemory(Full());
  ASSERT_TRUE(bundle);
  // A second bundle from equal bytes, so that the two kinds of Unload can be compared side by side
  // in one frame.
  auto kept = AssetBundle::LoadFromMemory(Full());
  auto a = bundle->Instantiate("Ship");
  auto b = kept->Instantiate("Ship");
  kept->Unload(false);
  bundle->Unload(true);
  // Destruction takes effect with the step; only then does the reference to the destroyed copy
  // turn false.
  Step();
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);  // objects outlive an Unload(false)
  EXPECT_FALSE(bundle->LoadAsset("Ship"));
  EXPECT_FALSE(kept->LoadAsset<Texture2D>("checker"));
  EXPECT_FALSE(kept->Instantiate("Ship"));
  EXPECT_TRUE(kept->GetAllAssetNames().empty());
}

TEST_F(AssetBundleTest, DamagedFilesAreRefusedWithAClearErrorAndNothingBuilt) {
  const Bytes good = Full();
  const json doc = Document(good);
  // Counted after Full() has destroyed its own tree, so the comparison at the end sees only what
  // the refused loads might leave behind.
  const std::size_t objects_before = engine().objectCount();

  json deep = json::array();
  // Wraps the empty array 40 times, which goes past the default max_depth of 32.
  for (int i = 0; i < 40; ++i) deep = json::array({deep});
  // A map whose "objects" array claims 2^32 members.
  const Bytes oversize = {'N', 'V', 'A', 'B', 1, 0, 0, 0, 0xBF, 0x67, 'o', 'b', 'j', 'e', 'c', 't', 's', 0x9B, 0, 0, 0, 1, 0, 0, 0, 0};
  Bytes broken_png = good;
  json png_doc = doc;
  auto& png = png_doc["textures"][0]["png"].get_binary();
  // XOR with a non-zero value is sure to change the byte. The length stays the same, so the
  // document still parses and only the PNG check can refuse it.
  png[png.size() / 2] ^= 0x55;
  json unknown = doc;
  unknown["objects"][0]["components"].push_back({{"type", "NoSuchComponent"}});
  json bad_bone = doc;
  for (auto& c : bad_bone["objects"][0]["components"])
    if (c["type"] == "SkinnedMeshRenderer") c["bones"].push_back("Nowhere");
  json bad_index = doc;
  // Three little-endian indices, 9, 1 and 2, for a mesh with 4 vertices. The array size is valid,
  // so only the range check can catch the 9.
  bad_index["meshes"][0]["subMeshes"][0] = json::binary({9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0});
  json short_normals = doc;
  // Twelve bytes are three floats, that is one normal, while the mesh has 4 vertices.
  short_normals["meshes"][0]["normals"] = json::binary(Bytes(12, 0));
  json nan_vertex = doc;
  {
    // 4 vertices of 3 floats of 4 bytes make 48 bytes. The size is therefore right, and only the
    // first x is not a number.
    Bytes v(48, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(v.data(), &nan, 4);
    nan_vertex["meshes"][0]["vertices"] = json::binary(v);
  }
  json missing_material = doc;
  // Full() adds the mesh filter before the renderer, so the renderer is component 1 of the child.
  missing_material["objects"][0]["children"][0]["components"][1]["materials"] = {"other"};
  json twice = doc;
  twice["textures"].push_back(twice["textures"][0]);
  json wrong_kind = doc;
  wrong_kind["meshes"] = "quad";
  json bad_layer = doc;
  bad_layer["objects"][0]["layer"] = 32;

  Bytes version2 = good;
  // Byte 4 is the lowest byte of the little-endian version, so this file claims version 2.
  version2[4] = 2;
  Bytes magic = good;
  magic[0] = 'X';
  const struct {
    const char* what;
    Bytes data;
    const char* reason;
  } cases[] = {
      {"empty", {}, "no NVAB magic"},
      {"wrong magic", magic, "no NVAB magic"},
      {"wrong version", version2, "version 2"},
      {"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() - 10)), "damaged document"},
      {"oversize count", oversize, "declares"},
      {"deep nesting", WithDocument({{"objects", deep}}), "nesting deeper"},
      {"broken PNG", WithDocument(png_doc), "texture \"checker\""},
      {"unknown component type", WithDocument(unknown), "unknown component type \"NoSuchComponent\""},
      {"bone outside the template", WithDocument(bad_bone), "names bone \"Nowhere\""},
      {"index past the vertices", WithDocument(bad_index), "uses vertex 9 of 4"},
      {"normals short", WithDocument(short_normals), "1 normals for 4 vertices"},
      {"NaN vertex", WithDocument(nan_vertex), "not a finite number"},
      {"missing material", WithDocument(missing_material), "material \"other\""},
      {"duplicate name", WithDocument(twice), "a second asset named \"checker\""},
      {"section of the wrong kind", WithDocument(wrong_kind), "meshes must be an array"},
      {"layer out of range", WithDocument(bad_layer), "layer = 32"},
      {"not a map", WithDocument(json::array({1, 2})), "must be a map"},
      {"unknown section", WithDocument({{"scripts", json::array()}}), "unknown section \"scripts\""},
      // {h'0102': 1}: keys are texts.
      {"byte string as a key", {'N', 'V', 'A', 'B', 1, 0, 0, 0, 0xA1, 0x42, 1, 2, 0x01}, "damaged document"},
      // A byte string whose length runs past the end of the file.
      {"byte string past the end", {'N', 'V', 'A', 'B', 1, 0, 0, 0, 0xA1, 0x61, 'x', 0x5A, 0, 0, 1, 0, 7}, "damaged document"},
  };
  // Refusal alone would not do: a case could fail an earlier check than the one it is meant for.
  // Matching the reason ties each case to its own check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(c.data, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // No refused file may leave objects in the engine, not even one whose fault sits deep in a
  // template.
  EXPECT_EQ(engine().objectCount(), objects_before);

  // Caps that are settings: a smaller limit refuses what the default takes.
  AssetBundleLimits tight;
  tight.max_bytes = 16;
  std::string why;
  EXPECT_FALSE(AssetBundle::LoadFromMemory(good, &why, tight));
  EXPECT_NE(why.find("byte string of"), std::string::npos) << why;
  // Back to the defaults, so that the file size is the only limit that can refuse the file this
  // time.
  tight = {};
  tight.max_file_bytes = 100;
  EXPECT_FALSE(AssetBundle::LoadFromMemory(good, &why, tight));
  EXPECT_NE(why.find("over the limit of 100"), std::string::npos) << why;
}

// Byte strings are read from their place in the file; ones sent in chunks (an indefinite length)
// are joined by the reader and read the same.
TEST_F(AssetBundleTest, ByteStringsInChunksReadAsWhole) {
  const Bytes good = Full();
  const json doc = Document(good);
  const Bytes png = doc["textures"][0]["png"].get_binary();
  const auto vertices = doc["meshes"][0]["vertices"].get_binary();
  Bytes file = good;
  // Each byte string's definite head and payload give way to chunks of at most 23 bytes.
  const auto chunk = [](Bytes& file, const std::vector<std::uint8_t>& payload) {
    // The payload is searched for afresh behind the header, so a call still finds its place after
    // an earlier call has changed the length of the file.
    const auto at = std::search(file.begin() + 8, file.end(), payload.begin(), payload.end());
    ASSERT_NE(at, file.end());
    // In CBOR a length below 24 sits in the head byte itself, one below 256 takes one more byte,
    // and one up to 65535 takes two. The 48 bytes of vertices have the head 0x58 0x30.
    const std::size_t head = payload.size() < 24 ? 1 : payload.size() < 256 ? 2 : 3;
    ASSERT_EQ(*(at - static_cast<long>(head)) >> 5, 2);  // a byte string's head
    // 0x5F opens a byte string of indefinite length and the 0xFF below closes it. The 48 vertex
    // bytes become chunks of 23, 23 and 2 bytes.
    Bytes chunks = {0x5F};
    for (std::size_t k = 0; k < payload.size(); k += 23) {
      const std::size_t n = std::min<std::size_t>(23, payload.size() - k);
      // A chunk's length fits into its head byte only up to 23, hence the chunk size: 23 gives
      // 0x57 and 2 gives 0x42.
      chunks.push_back(static_cast<std::uint8_t>(0x40 + n));
      chunks.insert(chunks.end(), payload.begin() + static_cast<long>(k), payload.begin() + static_cast<long>(k + n));
    }
    chunks.push_back(0xFF);
    const auto start = at - static_cast<long>(head);
    const auto end = at + static_cast<long>(payload.size());
    file.erase(start, end);
    file.insert(start, chunks.begin(), chunks.end());
  };
  chunk(file, png);
  chunk(file, vertices);
  // The library's own decoder must find the two files equal, otherwise a failure below could come
  // from the rewriting and not from the reader.
  ASSERT_EQ(Document(file), doc);  // the same document, written otherwise

  std::string why;
  auto bundle = AssetBundle::LoadFromMemory(file, &why);
  ASSERT_TRUE(bundle) << why;
  EXPECT_EQ(bundle->LoadAsset<Texture2D>("checker")->raw(), Checker()->raw());
  EXPECT_EQ(bundle->LoadAsset<Mesh>("quad")->vertices(), Quad()->vertices());

  // The cap on one byte string holds for joined chunks as for whole ones.
  const Bytes whole = WithDocument({{"textures", {{{"name", "checker"}, {"png", json::binary(png)}}}}});
  Bytes chunked = whole;
  chunk(chunked, png);
  AssetBundleLimits tight;
  // A string exactly as long as the limit is accepted; one byte less below refuses it. The chunks
  // are far smaller than either limit, so the reader has to add them up.
  tight.max_bytes = png.size();
  EXPECT_TRUE(AssetBundle::LoadFromMemory(chunked, &why, tight)) << why;
  EXPECT_TRUE(AssetBundle::LoadFromMemory(whole, &why, tight)) << why;
  tight.max_bytes = png.size() - 1;
  // Both pointers must have the same type for the braced list; whole is const already, so chunked
  // is made const as well.
  for (const Bytes* f : {&std::as_const(chunked), &whole}) {
    EXPECT_FALSE(AssetBundle::LoadFromMemory(*f, &why, tight));
    // The reason must give the joined length, not that of the chunk which went over the limit.
    EXPECT_NE(why.find("byte string of " + std::to_string(png.size()) + " bytes"), std::string::npos) << why;
  }
}

// The place a damage is reported at counts every byte of the document, also the byte strings
// the reader was not shown.
TEST_F(AssetBundleTest, DamageIsReportedAtItsPlaceInTheDocument) {
  const Bytes good = Full();
  // Losing one byte, ten bytes and half of the file puts the break at different depths of the
  // document.
  for (std::size_t cut : {good.size() - 1, good.size() - 10, good.size() / 2}) {
    SCOPED_TRACE(cut);
    const Bytes truncated(good.begin(), good.begin() + static_cast<long>(cut));
    std::size_t expected = 0;
    // The library's parse of the same bytes supplies the expected place. It starts behind the
    // header, so positions count from the start of the document, not of the file.
    try {
      const json read = json::from_cbor(truncated.begin() + 8, truncated.end());
      (void)read;
      FAIL() << "the library read a truncated document";
    } catch (const json::parse_error& e) {
      expected = e.byte;
    }
    std::string why;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(truncated, &why));
    EXPECT_NE(why.find("damaged document at byte " + std::to_string(expected) + ": "), std::string::npos) << why;
    // The reader gives its own wording; the library's exception prefix must not leak into it.
    EXPECT_EQ(why.find("json.exception"), std::string::npos) << why;
  }
}

TEST_F(AssetBundleTest, HostileNamesAreRefused) {
  const json doc = Document(Full());
  // An empty name, a path leading upwards, both kinds of slash and two control characters. Each is
  // tried on a texture and on a template.
  const char* names[] = {"", "../../etc/passwd", "a/b", "back\\slash", "bell\x07", "line\nbreak"};
  for (const char* name : names) {
    for (const char* section : {"textures", "objects"}) {
      SCOPED_TRACE(std::string(section) + " " + name);
      json d = doc;
      d[section][0]["name"] = name;
      std::string why;
      EXPECT_FALSE(AssetBundle::LoadFromMemory(WithDocument(d), &why));
      EXPECT_NE(why.find(section[0] == 't' ? "texture 0 name" : "object 0 name"), std::string::npos) << why;
    }
  }
  json long_name = doc;
  // 5000 bytes exceed the default max_text of 1024, so the text cap refuses it, and the reason
  // gives the length instead of the asset.
  long_name["textures"][0]["name"] = std::string(5000, 'a');
  std::string why;
  EXPECT_FALSE(AssetBundle::LoadFromMemory(WithDocument(long_name), &why));
  EXPECT_NE(why.find("a text of 5000 bytes"), std::string::npos) << why;
}

class FileRequestTest : public naval::testing::EngineFixture {
 protected:
  engine::EngineSettings Settings() const override {
    engine::EngineSettings s;
    s.data_path = dir_.string();
    return s;
  }
  void SetUp() override {
    // Clears what an aborted run may have left, and creates the folder before the engine starts
    // with it as its data path.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Downloads");
    EngineFixture::SetUp();
  }
  void TearDown() override {
    // The engine goes down first, so its data folder still exists while it shuts down.
    EngineFixture::TearDown();
    std::filesystem::remove_all(dir_);
    std::filesystem::remove_all(outside_);
  }
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() / "naval_file_request_test";
  std::filesystem::path outside_ = std::filesystem::temp_directory_path() / "naval_file_request_outside";
};

TEST_F(FileRequestTest, ServesFilesInsideTheDataFolderAFrameLater) {
  const auto file = dir_ / "Downloads" / "a.bin";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // request is made.
  std::ofstream(file, std::ios::binary) << "abc";
  auto request = FileRequest::Get("file://" + file.string());
  EXPECT_FALSE(request->isDone());
  Step();
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), std::nullopt);
  EXPECT_EQ(request->bytes(), (Bytes{'a', 'b', 'c'}));
  // Three bytes make a good file but no bundle: the request itself succeeds, and the bundle's
  // failure is reported separately.
  EXPECT_FALSE(request->assetBundle());
  EXPECT_NE(request->bundleError().find("no NVAB magic"), std::string::npos);
}

TEST_F(FileRequestTest, RefusesAddressesOutsideTheDataFolder) {
  std::filesystem::create_directories(outside_);
  std::ofstream(outside_ / "secret", std::ios::binary) << "x";
  // The link lies inside the data folder and its target outside, so comparing the path's text is
  // not enough; the link has to be resolved.
  std::filesystem::create_symlink(outside_ / "secret", dir_ / "Downloads" / "link");
  const struct {
    std::string url;
    const char* reason;
  } cases[] = {
      {"file://" + (outside_ / "secret").string(), "outside the data folder"},
      {"file://" + (dir_ / "Downloads" / ".." / ".." / "naval_file_request_outside" / "secret").string(), "outside the data folder"},
      {"file://" + (dir_ / "Downloads" / "link").string(), "outside the data folder"},
      {"http://example.com/a", "only \"file://\""},
      {"file://" + (dir_ / "Downloads" / "missing").string(), "no such file"},
      {"file://" + (dir_ / "Downloads").string(), "no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = FileRequest::Get(c.url);
    // Refused requests also finish with the next frame, so callers can wait for both outcomes in
    // the same way.
    Step();
    ASSERT_TRUE(request->isDone());
    ASSERT_TRUE(request->error());
    EXPECT_NE(request->error()->find(c.reason), std::string::npos) << *request->error();
    EXPECT_TRUE(request->bytes().empty());
  }
}

}  // namespace
