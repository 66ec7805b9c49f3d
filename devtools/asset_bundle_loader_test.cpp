/*
 * Runs the bundle loader against real files in the download folder, then drives the two components
 * built around bundles. The first fixture pairs handwritten records with filler files, which is
 * enough for lookups, length checks and the loader's lifetime. The second writes a genuine bundle
 * and derives each record's size and MD5 from its bytes, so loads can succeed, and a failing case
 * has to spoil one thing. Tests edit the loader's record list and request map directly. A load
 * needs frames to finish, so a test starts it, steps the engine and then inspects events, log and
 * objects whose names end in "(Clone)".
 */
#include "devtools/asset_bundle_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "assets/templates/devtools_templates.h"
#include "devtools/asset_bundle_printer.h"
#include "engine/asset_bundle.h"
#include "engine/engine.h"
#include "engine/file_request.h"
#include "engine/game_object.h"
#include "engine/render.h"
#include "library/net/download_manager.h"
#include "library/storage/storage_test_fixture.h"

namespace {

// Leaves md5 unset, so these records serve lookups and length checks but could not pass a load.
AssetBundleData Record(std::string name, std::string path, std::string bundle, std::string size = "0") {
  AssetBundleData d;
  d.name = std::move(name);
  d.originalPath = std::move(path);
  d.assetBundleName = std::move(bundle);
  d.size = std::move(size);
  return d;
}

// Ship_3 and Ship_4 share one bundle file with Harbour between them, so tests can tell the first
// match from a later one.
class AssetBundleLoaderTest : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    loader_ = AssetBundleLoader::Instance();
    // AddOrUpdate keeps nothing while the list is absent, so it has to exist before the records go
    // in.
    loader_->assetBundleDatas.emplace();
    loader_->AddOrUpdate(Record("Ship_3", "Assets/Ships/Ship_3.prefab", "ships.assetbundle", "10"));
    loader_->AddOrUpdate(Record("Harbour", "Assets/Scenes/Harbour.unity", "harbour.scene.assetbundle", "4"));
    loader_->AddOrUpdate(Record("Ship_4", "Assets/Ships/Ship_4.prefab", "ships.assetbundle", "10"));
  }
  // Writes filler of the given length. Downloaded looks only at the length, so the content need
  // not be a bundle.
  void WriteBundle(const std::string& name, std::size_t bytes) {
    std::filesystem::create_directories(zB::Net::DownloadManager::DIR());
    // The stream is a temporary that closes at the end of this statement, so the whole length is
    // on disk when the caller checks it. The name is joined without a separator, which DIR() must
    // therefore end with.
    std::ofstream(zB::Net::DownloadManager::DIR() + name, std::ios::binary) << std::string(bytes, 'b');
  }
  engine::Ref<AssetBundleLoader> loader_;
};

TEST_F(AssetBundleLoaderTest, LookupsByNamePathAndBundleFile) {
  EXPECT_TRUE(loader_->Exists("Ship_3"));
  EXPECT_TRUE(loader_->Exists("Assets/Scenes/Harbour.unity"));
  // Matching is case-sensitive.
  EXPECT_FALSE(loader_->Exists("ship_3"));
  ASSERT_NE(loader_->GetAssetBundleData("Ship_4"), nullptr);
  EXPECT_EQ(loader_->GetAssetBundleData("Ship_4")->originalPath, "Assets/Ships/Ship_4.prefab");
  EXPECT_EQ(loader_->GetAssetBundleData(""), nullptr);
  EXPECT_EQ(loader_->GetAssetBundleData("Nope"), nullptr);
  // The first record of a shared bundle file.
  EXPECT_EQ(loader_->GetAssetBundleDataWithBundleName("ships.assetbundle")->name, "Ship_3");
  EXPECT_EQ(loader_->GetAssetBundleDataByAssetBundleName(""), nullptr);
  EXPECT_EQ(loader_->GetAssetBundleNameWithExt("Harbour"), "harbour.scene.assetbundle");
  // Both suffixes go: "harbour.scene.assetbundle" gives "harbour", not "harbour.scene".
  EXPECT_EQ(loader_->GetAssetBundleName("Harbour"), "harbour");
  EXPECT_EQ(loader_->GetAssetBundleName("Nope"), std::nullopt);
  EXPECT_EQ(Record("a", "", "x.assetbundle").localUrl(), "file://" + zB::Net::DownloadManager::DIR() + "x.assetbundle");
}

TEST_F(AssetBundleLoaderTest, AddOrUpdateReplacesTheRecordOfTheSameNameAtTheEnd) {
  auto changed = Record("Ship_3", "elsewhere", "ships2.assetbundle");
  loader_->AddOrUpdate(changed);
  ASSERT_EQ(loader_->assetBundleDatas->size(), 3u);
  EXPECT_EQ(loader_->assetBundleDatas->back().originalPath, "elsewhere");
  // The list now runs Harbour, Ship_4, Ship_3, and Ship_3 points to another file, so Ship_4 is the
  // first record left for ships.assetbundle.
  EXPECT_EQ(loader_->GetAssetBundleDataWithBundleName("ships.assetbundle")->name, "Ship_4");
  // Only the name has to agree for a removal; the empty path and bundle name here differ from the
  // stored ones.
  loader_->Remove(Record("Harbour", "", ""));
  EXPECT_FALSE(loader_->Exists("Harbour"));
  // Without a list nothing is kept.
  loader_->assetBundleDatas.reset();
  loader_->AddOrUpdate(changed);
  EXPECT_FALSE(loader_->Exists("Ship_3"));
}

TEST_F(AssetBundleLoaderTest, DownloadedComparesTheFileLengthWithTheRecordsSize) {
  struct Case {
    const char* asked;
    std::size_t written;  // bytes of ships.assetbundle on disk; 0: none
    bool downloaded;
  };
  const std::vector<Case> cases = {
      {"ships", 10, true}, {"ships.assetbundle", 10, true}, {"ships", 9, false}, {"ships", 0, false},
      {"unknown", 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + " " + std::to_string(c.written));
    // Clears the file of the previous case; otherwise the case with 0 bytes would still find the 9
    // written before it.
    std::filesystem::remove_all(zB::Net::DownloadManager::DIR());
    if (c.written) WriteBundle("ships.assetbundle", c.written);
    EXPECT_EQ(loader_->Downloaded(c.asked), c.downloaded);
  }
  // A size that is no whole decimal number never matches.
  WriteBundle("ships.assetbundle", 10);
  // The file is 10 bytes long, so a lenient parse would wrongly match: strtoull, for one, skips
  // the blank or plus in front of 10 and stops quietly at a trailing blank or dot. The last value
  // is too large for 64 bits.
  for (const char* size : {"", " 10", "10 ", "+10", "-10", "0x0a", "1e1", "10.0", "99999999999999999999999"}) {
    SCOPED_TRACE(size);
    // A copy, because the returned pointer leads into the list that is cleared two lines below.
    auto d = *loader_->GetAssetBundleData("Ship_3");
    d.size = size;
    loader_->assetBundleDatas->clear();
    loader_->AddOrUpdate(d);
    EXPECT_FALSE(loader_->Downloaded("ships"));
  }
}

TEST_F(AssetBundleLoaderTest, OneLoaderLivesAndSurvivesSceneLoads) {
  // With another name the loader can no longer be found as a scene object, so Instance() has to
  // return the live one it remembers.
  loader_->gameObject().name("renamed");
  EXPECT_EQ(AssetBundleLoader::Instance(), loader_);
  auto second = engine::GameObject::Create("another")->AddComponent<AssetBundleLoader>();
  Step();
  EXPECT_FALSE(second);  // destroyed its own object
  EXPECT_FALSE(engine::GameObject::Find("another"));
  engine::Engine::RegisterScene("BundleScene", [] {});
  LoadScene("BundleScene");
  EXPECT_TRUE(loader_);
  EXPECT_EQ(AssetBundleLoader::Instance(), loader_);
  EXPECT_TRUE(loader_->Exists("Ship_3"));
}

// Gives the digest as lower-case hex, high half of each byte first: 0xa7 becomes "a7", and the 16
// bytes of an MD5 become the 32 characters a record must hold.
std::string Md5Of(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
  return out;
}

// A bundle with two ship templates, written into the data folder with records that match it.
class BundleLoadTest : public naval::testing::StorageFixture {
 protected:
  // The templates are registered before the first Instance() call because the loader's template
  // supplies the empty record list; without it the AddOrUpdate calls at the end would keep
  // nothing. bytes_ must also be filled before Record() runs, since size and MD5 are computed from
  // it.
  void SetUp() override {
    StorageFixture::SetUp();
    assets::RegisterDevtoolsTemplates();
    loader_ = AssetBundleLoader::Instance();
    auto mesh = std::make_shared<engine::Mesh>("hull");
    mesh->vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->triangles({0, 1, 2});
    engine::AssetBundleWriter w;
    w.AddMesh("hull", *mesh);
    for (const char* name : {"Ship_3", "Ship_4"}) {
      auto ship = engine::GameObject::Create(name);
      ship->AddComponent<engine::MeshFilter>()->sharedMesh(mesh);
      w.AddObject(*ship);
      // The ship was needed only as a source for the writer. Removing it means a ship found later
      // was built from the bundle file.
      engine::Destroy(ship);
    }
    Step();
    bytes_ = w.Bytes();
    std::filesystem::create_directories(zB::Net::DownloadManager::DIR());
    Put(bytes_);
    for (const char* name : {"Ship_3", "Ship_4"}) loader_->AddOrUpdate(Record(name));
  }
  // Size and MD5 describe bytes_ whatever bundle name is given, so the record fits any file that
  // Put(bytes_, name) wrote.
  AssetBundleData Record(const std::string& name, const std::string& bundle = "ships.assetbundle") const {
    AssetBundleData d;
    d.name = name;
    d.originalPath = "Assets/Ships/" + name + ".prefab";
    d.assetBundleName = bundle;
    d.size = std::to_string(bytes_.size());
    d.md5 = Md5Of(bytes_);
    return d;
  }
  // Truncates first, so a shorter content leaves no tail of the earlier file behind.
  void Put(const std::vector<std::uint8_t>& bytes, const std::string& name = "ships.assetbundle") {
    std::ofstream out(zB::Net::DownloadManager::DIR() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Loads by name and steps until every callback has come; gives the events in order.
  std::vector<std::pair<AssetBundleEvent, std::string>> Run(bool instantiate, const std::string& name) {
    std::vector<std::pair<AssetBundleEvent, std::string>> events;
    // Holds a reference to the local list, so a load has to finish within the three steps below.
    auto cb = [&](AssetBundleEvent e, const AssetBundleData& d) { events.emplace_back(e, d.name); };
    if (instantiate) loader_->InstantiateByName<engine::GameObject>(name, cb);
    else loader_->LoadByName<engine::GameObject>(name, cb);
    Step(1.f / 60.f, 3);
    return events;
  }
  std::size_t Copies(const std::string& name) const { return engine::GameObject::FindAll(name + "(Clone)").size(); }

  engine::Ref<AssetBundleLoader> loader_;
  std::vector<std::uint8_t> bytes_;
};

TEST_F(BundleLoadTest, TheTemplateGivesAnEmptyRecordList) {
  ASSERT_TRUE(loader_->assetBundleDatas);
  EXPECT_EQ(loader_->gameObject().name(), "AssetBundleLoader");
  EXPECT_EQ(loader_->assetBundleDatas->size(), 2u);  // the two this fixture added
}

TEST_F(BundleLoadTest, InstantiateByNameBuildsTheAssetFromTheBundleFile) {
  const auto events = Run(true, "Ship_4");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(AssetBundleEvent::Loaded, std::string("Ship_4")));
  ASSERT_EQ(Copies("Ship_4"), 1u);
  auto copy = engine::GameObject::Find("Ship_4(Clone)");
  // The three corners of the hull mesh came back through the file, so the copy's mesh reference
  // was resolved inside the bundle.
  EXPECT_EQ(copy->GetComponent<engine::MeshFilter>()->sharedMesh()->vertexCount(), 3);
  EXPECT_EQ(Copies("Ship_3"), 0u);
  ASSERT_TRUE(loader_->GetAssetBundleData("Ship_4")->assetBundle);
  // Both records share the file: one request, one bundle.
  Run(false, "Ship_3");
  // Requests are keyed by local address, and both records lead to the same one.
  EXPECT_EQ(loader_->wwwDict.size(), 1u);
  EXPECT_EQ(loader_->GetAssetBundleData("Ship_3")->assetBundle, loader_->GetAssetBundleData("Ship_4")->assetBundle);
  // Loaded already: the callback comes at once.
  int calls = 0;
  loader_->LoadByName(std::string("Ship_3"), [&](AssetBundleEvent e, const AssetBundleData&) { calls += e == AssetBundleEvent::Loaded; });
  EXPECT_EQ(calls, 1);
}

TEST_F(BundleLoadTest, TwoRecordsOfOneNameAreBothLoadedWithOneCallbackEach) {
  Put(bytes_, "second.assetbundle");
  // Appended directly, because AddOrUpdate would replace the existing Ship_3 instead of adding a
  // second one.
  loader_->assetBundleDatas->push_back(Record("Ship_3", "second.assetbundle"));
  const auto events = Run(true, "Ship_3");
  EXPECT_EQ(events.size(), 2u);
  for (const auto& e : events) EXPECT_EQ(e.first, AssetBundleEvent::Loaded);
  EXPECT_EQ(Copies("Ship_3"), 2u);
  EXPECT_EQ(loader_->wwwDict.size(), 2u);
  // Empty names and paths start nothing.
  int calls = 0;
  loader_->LoadByPath(std::string(), [&](AssetBundleEvent, const AssetBundleData&) { ++calls; });
  loader_->LoadByName(std::string(), [&](AssetBundleEvent, const AssetBundleData&) { ++calls; });
  Step(1.f / 60.f, 3);
  EXPECT_EQ(calls, 0);
}

TEST_F(BundleLoadTest, AFileThatDoesNotMatchItsRecordIsNotReadAndNothingIsBuilt) {
  auto tampered = bytes_;
  // Flips one bit and keeps the length, so the size check passes and only the MD5 can tell.
  tampered[tampered.size() - 1] ^= 1;
  // Each case starts from a matching record and file; change spoils the record, file replaces the
  // bytes on disk, and reason is a piece of the expected log text. The last case gives "hello" its
  // true size of 5 and its true MD5, so it gets past both checks and fails at the bundle format
  // itself.
  const struct {
    const char* what;
    std::function<void(AssetBundleData&)> change;
    std::function<void()> file;
    const char* reason;
  } cases[] = {
      {"md5 mismatch", [](AssetBundleData&) {}, [&] { Put(tampered); }, "is not its record's"},
      {"empty md5", [](AssetBundleData& d) { d.md5.clear(); }, [] {}, "is not 32 lower-case"},
      {"upper-case md5", [](AssetBundleData& d) { for (char& c : d.md5) c = static_cast<char>(std::toupper(c)); }, [] {}, "is not 32 lower-case"},
      {"size one short", [](AssetBundleData& d) { d.size = std::to_string(std::stoul(d.size) - 1); }, [] {}, "its record says"},
      {"size no number", [](AssetBundleData& d) { d.size = "big"; }, [] {}, "is no decimal number"},
      {"file missing", [](AssetBundleData& d) { d.assetBundleName = "missing.assetbundle"; }, [] {}, "no such file"},
      {"name with a path", [](AssetBundleData& d) { d.assetBundleName = "../ships.assetbundle"; }, [] {}, "refused"},
      {"absolute name", [](AssetBundleData& d) { d.assetBundleName = "/etc/passwd"; }, [] {}, "refused"},
      {"not a bundle", [](AssetBundleData& d) { d.size = "5"; d.md5 = Md5Of({'h', 'e', 'l', 'l', 'o'}); },
       [&] { Put({'h', 'e', 'l', 'l', 'o'}); }, "no NVAB magic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the good file before the case changes it, so no case inherits the damage of the one
    // before.
    Put(bytes_);
    c.file();
    auto record = Record("Ship_3");
    c.change(record);
    loader_->assetBundleDatas->clear();
    // A request kept from an earlier case would be reused for the same address and answer with its
    // old bytes.
    loader_->wwwDict.clear();
    loader_->AddOrUpdate(record);
    // Makes sure the reason found below was logged by this case.
    log_.Clear();
    const auto events = Run(true, "Ship_3");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, AssetBundleEvent::Error);
    EXPECT_TRUE(log_.Contains(c.reason));
    EXPECT_FALSE(loader_->GetAssetBundleData("Ship_3")->assetBundle);
    EXPECT_EQ(Copies("Ship_3"), 0u);
    EXPECT_TRUE(loader_->wwwDict.empty());  // the failed request is not kept
  }
}

TEST_F(BundleLoadTest, AFailedLoadIsRetriedOnceTheFileIsRight) {
  // One byte cannot match the record's size, so the load fails and its request is dropped. That is
  // why the second run reads the corrected file.
  Put({'x'});
  EXPECT_EQ(Run(true, "Ship_3").at(0).first, AssetBundleEvent::Error);
  Put(bytes_);
  EXPECT_EQ(Run(true, "Ship_3").at(0).first, AssetBundleEvent::Loaded);
  EXPECT_EQ(Copies("Ship_3"), 1u);
}

TEST_F(BundleLoadTest, UnloadAndReleaseDestroyWhatTheBundlesMade) {
  Run(true, "Ship_3");
  Run(true, "Ship_4");
  ASSERT_EQ(Copies("Ship_3") + Copies("Ship_4"), 2u);
  loader_->Release("Ship_3");  // the bundle both records share
  // Objects are really gone only after a step, so counting before it could still find them.
  Step();
  EXPECT_EQ(Copies("Ship_3") + Copies("Ship_4"), 0u);
  // Only Ship_3 was named, yet Ship_4 loses its bundle too, since both records held the same one.
  EXPECT_FALSE(loader_->GetAssetBundleData("Ship_4")->assetBundle);
  // A later load reads the kept request's bytes afresh.
  EXPECT_EQ(Run(true, "Ship_4").at(0).first, AssetBundleEvent::Loaded);
  EXPECT_EQ(Copies("Ship_4"), 1u);
  loader_->Unload();
  Step();
  EXPECT_EQ(Copies("Ship_4"), 0u);
}

TEST_F(BundleLoadTest, ThePrinterListsTheAssetsOfAFileInsideTheDataFolder) {
  auto printer = engine::GameObject::Create("printer")->AddComponent<AssetBundlePrinter>();
  // Set before the first step, because Start runs there and returns at once on an empty path.
  printer->path = "Downloads/ships.assetbundle";
  Step(1.f / 60.f, 3);
  EXPECT_TRUE(log_.Contains("file://" + dir_.string() + "/Downloads/ships.assetbundle"));
  EXPECT_TRUE(log_.Contains("hull:Mesh"));
  EXPECT_TRUE(log_.Contains("Ship_3:GameObject"));
  EXPECT_TRUE(log_.Contains("Ship_4:GameObject"));

  for (const char* path : {"../outside.assetbundle", "/etc/passwd", "Downloads/../../x"}) {
    SCOPED_TRACE(path);
    log_.Clear();
    auto p = engine::GameObject::Create("printer2")->AddComponent<AssetBundlePrinter>();
    p->path = path;
    Step(1.f / 60.f, 3);
    EXPECT_TRUE(log_.Contains("leaves the data folder"));
    // The address is logged as the first act of PrintC, so its absence shows that the coroutine
    // never began.
    EXPECT_FALSE(log_.Contains("file://"));
  }
}

TEST_F(BundleLoadTest, TheBundleTestComponentDoesNothingWithEmptyFieldsAndLoadsWhenSet) {
  auto idle = engine::GameObject::Create("idle")->AddComponent<AssetBundleTest>();
  Step(1.f / 60.f, 3);
  idle->StartCoroutine(idle->LoadBundleC());
  Step(1.f / 60.f, 3);
  EXPECT_EQ(Copies("Ship_3") + Copies("Ship_4"), 0u);
  // Neither the empty record name nor the empty address led to a request through the loader.
  EXPECT_TRUE(loader_->wwwDict.empty());

  auto test = engine::GameObject::Create("test")->AddComponent<AssetBundleTest>();
  // The fields drive two separate routes: recordName goes through the loader when Start runs,
  // giving Ship_3, while BundleURL and assetName are used by LoadBundleC, which reads the file
  // itself and gives Ship_4.
  test->recordName = "Ship_3";
  test->BundleURL = "file://" + zB::Net::DownloadManager::DIR() + "ships.assetbundle";
  test->assetName = "Ship_4";
  Step(1.f / 60.f, 3);
  EXPECT_EQ(Copies("Ship_3"), 1u);
  test->StartCoroutine(test->LoadBundleC());
  Step(1.f / 60.f, 3);
  EXPECT_EQ(Copies("Ship_4"), 1u);
}

}  // namespace
