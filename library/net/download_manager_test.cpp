/*
 * Drives the shared download manager against a test server and checks queue order, the slot limit,
 * handler order, stopping, groups, file names and the MD5 check, then the queue container by
 * itself. The manager is one instance for the tests that use it, and the handlers they subscribe
 * capture local variables, so each such test unsubscribes before it ends. Slow routes keep
 * transfers in flight while the queue is inspected, SetRate lets chosen ones end, and RunUntil
 * waits for the outcome.
 */
#include "library/net/download_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common.h"
#include "devtools/asset_bundle_loader.h"
#include "library/net/dictionary_and_list.h"
#include "library/net/multi_downloader.h"
#include "library/net/net_settings.h"
#include "library/net/net_test_support.h"
#include "library/net/single_downloader.h"

namespace {

using namespace net_test;
using naval::testing::HttpRoute;
using zB::Net::DictionaryAndList;
using zB::Net::DownloadManager;
using zB::Net::IDownloader;
using zB::Net::MultiDownloader;
using zB::Net::SingleDownloader;
using zB::Net::State;

class DownloadManagerTest : public NetFixture {
 protected:
  DownloadManager& M() { return DownloadManager::Instance(); }
  // Three slow bodies and one quick one, each its own path.
  void SlowRoutes(int count) {
    // At 64 KiB a second a body of 256 KiB takes about four seconds, long enough to look at the
    // queue before anything finishes. The second argument of Body tells the contents apart: /slow4
    // serves Body(256 * 1024, 24).
    for (int i = 0; i < count; ++i)
      server_->Route("/slow" + std::to_string(i), {.body = Body(256 * 1024, 20 + i), .bytesPerSecond = 64 * 1024});
  }
  std::string Slow(int i) { return server_->Url("/slow" + std::to_string(i)); }
};

TEST_F(DownloadManagerTest, AtMostThreeRunAndTheQueueDrainsInOrderWithIsNextInFront) {
  SlowRoutes(5);
  std::vector<std::string> finished;
  const auto record = zB::Net::DownloadEvent::Handler([&](IDownloader& d) { finished.push_back(d.Id()); });
  M().onFinish.Add(record);
  for (int i = 0; i < 4; ++i) M().Download("d" + std::to_string(i), Slow(i), "", "", false);
  // The first three requests take the slots at once, inside Download, so no waiting is needed
  // before this check.
  EXPECT_EQ(M().DownloadingIds(), (std::vector<std::string>{"d0", "d1", "d2"}));
  EXPECT_EQ(M().WaitingIds(), std::vector<std::string>{"d3"});
  // Queued at the front; asking again for a queued id gives the same download.
  auto urgent = M().Download("urgent", Slow(4), "", "", true);
  EXPECT_EQ(M().WaitingIds(), (std::vector<std::string>{"urgent", "d3"}));
  // Asking with isNext moves a queued id to the front without creating a second downloader.
  EXPECT_EQ(M().Download("d3", Slow(3), "", "", true), M().GetDownloader("d3"));
  EXPECT_EQ(M().WaitingIds(), (std::vector<std::string>{"d3", "urgent"}));
  // Without isNext the queued download is returned and its place in the queue stays the same.
  EXPECT_EQ(M().Download("urgent", Slow(4), "", "", false), urgent);
  EXPECT_EQ(M().WaitingIds(), (std::vector<std::string>{"d3", "urgent"}));

  server_->SetRate("/slow1", 0);  // d1 ends first: d3 takes its slot
  ASSERT_TRUE(RunUntil([&] { return finished.size() == 1; }));
  EXPECT_EQ(finished, std::vector<std::string>{"d1"});
  // The ids come sorted from a map, so d3 is listed last because of its name, not because it
  // started last.
  EXPECT_EQ(M().DownloadingIds(), (std::vector<std::string>{"d0", "d2", "d3"}));
  EXPECT_EQ(M().WaitingIds(), std::vector<std::string>{"urgent"});

  // This includes /slow4, the route of "urgent", which is still waiting for a slot at this point.
  for (int i = 0; i < 5; ++i) server_->SetRate("/slow" + std::to_string(i), 0);
  ASSERT_TRUE(RunUntil([&] { return finished.size() == 5; }));
  EXPECT_TRUE(M().DownloadingIds().empty());
  EXPECT_TRUE(M().WaitingIds().empty());
  EXPECT_EQ(Md5Of(ReadFile(InDir("slow4"))), Md5Of(Body(256 * 1024, 24)));
  // The handler refers to `finished`, which ends with this test, while the manager lives on.
  M().onFinish.Remove(record);
}

TEST_F(DownloadManagerTest, ADownloadsOwnHandlersRunAfterTheManagersEvents) {
  server_->Route("/a.bin", {.body = Body(10000, 30)});
  std::vector<std::string> order;
  const auto managerFinish = zB::Net::DownloadEvent::Handler([&](IDownloader&) { order.push_back("manager finish"); });
  // Repeated progress is folded together. The first report adds "manager progress" and then "own
  // progress"; later ones find "own progress" last and add nothing. With the two finishes that
  // makes the four entries expected below.
  const auto managerProgress = zB::Net::DownloadEvent::Handler([&](IDownloader&) {
    if (order.empty() || order.back() != "own progress") order.push_back("manager progress");
  });
  M().onFinish.Add(managerFinish);
  M().onProgress.Add(managerProgress);
  M().Download("a", server_->Url("/a.bin"), "", "", false, [&](IDownloader& d) {
    order.push_back("own finish");
    EXPECT_EQ(d.CurrentState(), State::Completed);
  }, [&](IDownloader&) {
    // Calling back() is valid because the manager's event runs first and has already put an entry
    // in the list.
    if (order.back() == "manager progress") order.push_back("own progress");
  });
  ASSERT_TRUE(RunUntil([&] { return !order.empty() && order.back() == "own finish"; }));
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], "manager progress");
  EXPECT_EQ(order[1], "own progress");
  // The entry just before "own finish" must be the manager's, which shows the order of the two
  // finish calls.
  EXPECT_EQ(order[order.size() - 2], "manager finish");
  EXPECT_EQ(ReadFile(InDir("a.bin")).size(), 10000u);
  M().onFinish.Remove(managerFinish);
  M().onProgress.Remove(managerProgress);
}

TEST_F(DownloadManagerTest, AStoppedDownloadFreesItsSlotAndTheSameIdStartsItAgain) {
  SlowRoutes(4);
  for (int i = 0; i < 4; ++i) M().Download("d" + std::to_string(i), Slow(i), "", "", false);
  auto first = M().GetDownloader("d0");
  // Waiting for the first bytes makes sure that Stop interrupts a transfer already under way.
  ASSERT_TRUE(RunUntil([&] { return first->CurrentSize() > 0; }));
  first->Stop();
  ASSERT_TRUE(RunUntil([&] { return M().WaitingIds().empty(); }));  // the stop freed a slot for d3
  EXPECT_EQ(first->CurrentState(), State::Idle);
  EXPECT_EQ(M().DownloadingIds(), (std::vector<std::string>{"d1", "d2", "d3"}));
  for (int i = 0; i < 4; ++i) server_->SetRate("/slow" + std::to_string(i), 0);
  ASSERT_TRUE(RunUntil([&] { return M().DownloadingIds().empty(); }));
  // Finished downloads are not kept: the id makes a fresh downloader.
  Seen seen;
  auto again = M().Download("d0", Slow(0), "", "", false, seen.Finish());
  // `first` still holds the old downloader, so its address cannot have been reused and unequal
  // pointers do mean a new object.
  EXPECT_NE(again, first);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed);
}

// A group finishes once, after its last child: Completed only when every child is.
TEST_F(DownloadManagerTest, AMultiDownloadFinishesOnce) {
  server_->Route("/x.bin", {.body = Body(3000, 40)});
  server_->Route("/y.bin", {.body = Body(5000, 41)});
  // 64 KiB at 32 KiB a second lasts about two seconds, which leaves time to stop the group in the
  // middle.
  server_->Route("/slowz.bin", {.body = Body(64 * 1024, 42), .bytesPerSecond = 32 * 1024});
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    bool stop;
    State state;
  };
  const std::vector<Case> cases = {
      {"all good", {"/x.bin", "/y.bin"}, false, State::Completed},
      {"one missing", {"/x.bin", "/missing.bin", "/y.bin"}, false, State::Error},
      {"stopped", {"/x.bin", "/slowz.bin"}, true, State::Idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by the case before must not satisfy the content checks of this one.
    std::filesystem::remove_all(Dir());
    std::string src;
    for (const auto& p : c.paths) src += (src.empty() ? "" : ",") + server_->Url(p);
    int managerFinishes = 0;
    const auto count = zB::Net::DownloadEvent::Handler([&](IDownloader& d) {
      // Only the group's own id counts; its children carry ids such as "pack0" and "pack1".
      if (d.Id() == "pack") ++managerFinishes;
    });
    M().onFinish.Add(count);
    Seen seen;
    auto pack = M().Download("pack", src, "", "", false, seen.Finish());
    ASSERT_NE(dynamic_cast<MultiDownloader*>(pack.get()), nullptr);
    if (c.stop) {
      ASSERT_TRUE(RunUntil([&] { return pack->CurrentSize() > 0; }));
      pack->Stop();
      // The group is Idle as soon as Stop returns, before the test waits for the finish to be
      // reported.
      EXPECT_EQ(pack->CurrentState(), State::Idle);
    }
    ASSERT_TRUE(RunUntilFinished(seen));
    // A few more frames give a wrong second finish the chance to show up before the counts are
    // compared.
    Step(1.f / 60, 3);
    EXPECT_EQ(seen.finishes, 1);
    EXPECT_EQ(managerFinishes, 1);
    EXPECT_EQ(seen.state, c.state);
    EXPECT_TRUE(M().DownloadingIds().empty());
    if (c.state == State::Completed) {
      EXPECT_EQ(Md5Of(ReadFile(InDir("x.bin"))), Md5Of(Body(3000, 40)));
      EXPECT_EQ(Md5Of(ReadFile(InDir("y.bin"))), Md5Of(Body(5000, 41)));
      EXPECT_FLOAT_EQ(pack->Progress(), 1.f);
    }
    if (c.state == State::Error) {
      // One bad file does not cut the group short: the message counts the failures among all three
      // children.
      EXPECT_NE(seen.error.find("1 of 3 files failed"), std::string::npos) << seen.error;
    }
    EXPECT_TRUE(NoTemporaryFiles());
    M().onFinish.Remove(count);
  }
}

TEST_F(DownloadManagerTest, GroupChildrenTakeTheirPartsOfTheLists) {
  // Three sources meet two destinations and one MD5. Child ids are the group's id plus the index,
  // and a list that is too short repeats its last entry, so the third child also gets "/tmp/two".
  MultiDownloader m("pack", "http://h/a/x.bin,http://h/b/y.bin,http://h/c/z.bin", "/tmp/one,/tmp/two", "m1");
  ASSERT_EQ(m.downloaders.size(), 3u);
  const std::vector<std::string> ids = {"pack0", "pack1", "pack2"}, dsts = {"/tmp/one", "/tmp/two", "/tmp/two"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.downloaders[i]->Id(), ids[i]);
    EXPECT_EQ(m.downloaders[i]->Dst(), dsts[i]);
    EXPECT_EQ(m.downloaders[i]->Md5(), "m1");
  }
  MultiDownloader own("p", "http://h/a/x.bin,http://h/b/y.bin", "", "");
  EXPECT_EQ(own.downloaders[0]->Dst(), InDir("x.bin"));
  EXPECT_EQ(own.downloaders[1]->Dst(), InDir("y.bin"));
  // Two children at -1 each add up to -2, so a group's unknown size is not always -1.
  EXPECT_EQ(own.TotalSize(), -2);  // each child counts -1 until its response arrives
  EXPECT_FALSE(own.Equals(m));
  EXPECT_TRUE(own.Equals(own));
}

// A name taken from an address must stay a plain file name inside the download folder.
TEST_F(DownloadManagerTest, HostileNamesFromAnAddressAreRefusedBeforeAnyRequest) {
  struct Case {
    const char* path;
    const char* why;  // empty: accepted
    const char* name;
  };
  const std::vector<Case> cases = {
      {"/files/ship.assetbundle", "", "ship.assetbundle"},
      {"/files/ship.bin?version=2#top", "", "ship.bin"},
      {"/files/with%20space.bin", "", "with space.bin"},
      {"/files/", "names no file", ""},
      {"/", "names no file", ""},
      {"/files/.", "names no file", ""},   // dot segments are resolved first
      {"/files/..", "names no file", ""},
      {"/files/%2e%2e", ". or ..", ""},
      {"/files/%2E", ". or ..", ""},
      {"/files/..%2F..%2Fescape", "separator", ""},
      {"/files/a%5Cb", "separator", ""},
      {"/files/bell%07", "control character", ""},
      {"/files/nul%00.bin", "control character", ""},
      {"/files/line%0Abreak", "control character", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = server_->Url(c.path);
    std::string why;
    const auto name = DownloadManager::FileNameFromAddress(url, &why);
    if (*c.why == '\0') {
      ASSERT_TRUE(name) << why;
      EXPECT_EQ(*name, c.name);
      continue;
    }
    EXPECT_FALSE(name);
    // `why` is matched by a fragment, so each case names the rule that refused it and not merely
    // that it was refused.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    Seen seen;
    // The same id serves every refused case: each round waits for the finish, after which the id
    // is free for a fresh downloader.
    auto d = M().Download("hostile", url, "", "", false, seen.Finish());
    EXPECT_EQ(d->Dst(), "");
    ASSERT_TRUE(RunUntilFinished(seen));
    EXPECT_EQ(seen.state, State::Error);
    EXPECT_NE(seen.error.find("No destination file"), std::string::npos) << seen.error;
  }
  // The server saw no request for this path, so the refusal came before any traffic.
  EXPECT_EQ(server_->Requests("/files/..%2F..%2Fescape"), 0);
  // Nothing was written anywhere but the folder's own files.
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape", ec));
}

TEST_F(DownloadManagerTest, NamesAndDefaultDestinations) {
  EXPECT_EQ(DownloadManager::DIR(), dir_.string() + "/Downloads/");
  EXPECT_EQ(DownloadManager::DOWNLOAD_DIR(), "http://127.0.0.1/marrow-vane/v1/ResourcesBundles/");
  // The port text carries its own colon, because DOWNLOAD_DIR joins host and port without adding
  // one.
  Common::urlPort = ":8081";
  zB::Net::NetSettings::DownloadHost("cdn.example");
  EXPECT_EQ(DownloadManager::DOWNLOAD_DIR(), "http://cdn.example:8081/marrow-vane/v1/ResourcesBundles/");
  // The port is shared static state, so it is put back for whatever runs next.
  Common::urlPort = "";
  const std::string url = "http://h/p/file.assetbundle";
  EXPECT_EQ(DownloadManager::GetFileNameWithExt(url), "file.assetbundle");
  EXPECT_EQ(DownloadManager::GetFileName(url), "file");
  EXPECT_EQ(DownloadManager::GetFileNameWithExt("plain"), "plain");
  EXPECT_EQ(DownloadManager::GetFileNameWithExt(""), std::nullopt);
  EXPECT_EQ(DownloadManager::GetFileName(""), std::nullopt);
  EXPECT_EQ(DownloadManager::DestinationFor(url), InDir("file.assetbundle"));
}

// Exists trusts a bundle file only by the MD5 of its record.
TEST_F(DownloadManagerTest, ExistsComparesTheFileWithItsRecordsMd5) {
  const std::string body = "bundle bytes";
  WriteFile(InDir("ships.assetbundle"), body);
  // Both files hold the same bytes; they differ only in that "stray" gets no record.
  WriteFile(InDir("stray.assetbundle"), body);
  auto loader = AssetBundleLoader::Instance();
  loader->assetBundleDatas.emplace();
  AssetBundleData ships;
  ships.name = "Ship_3";
  ships.assetBundleName = "ships.assetbundle";
  ships.md5 = Md5Of(body);
  loader->AddOrUpdate(ships);
  AssetBundleData stale = ships;
  stale.name = "Ship_4";
  stale.assetBundleName = "old.assetbundle";
  // The file written for this record below holds `body`, so its hash cannot match and Exists must
  // say no although file and record are both there.
  stale.md5 = Md5Of("something else");
  loader->AddOrUpdate(stale);
  WriteFile(InDir("old.assetbundle"), body);
  struct Case {
    std::string url;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"http://h/b/ships.assetbundle", true},   {"http://h/b/old.assetbundle", false},  // other MD5
      {"http://h/b/stray.assetbundle", false},  // no record
      {"http://h/b/none.assetbundle", false},   // no file
      {"http://h/b/%2e%2e", false},             {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(DownloadManager::Exists(c.url), c.exists);
  }
}

TEST(DictionaryAndList, AQueueFoundAndRemovedByKey) {
  DictionaryAndList<std::string, int> q;
  q.Add("a", 1);
  q.Add("b", 2);
  // The queue holds 1 (a) and 2 (b) after this call, and the key "again" is not stored, as the
  // failed lookup further down confirms.
  q.Add("again", 1);  // an equal value is queued already: nothing happens
  EXPECT_EQ(q.Count(), 2u);
  // A key already in use is an error when the value is new, unlike an equal value, which is passed
  // over.
  EXPECT_THROW(q.Add("a", 3), std::invalid_argument);
  // The order is now 3, 1, 2; removing "a" takes out the 1, so Next gives 3 and then 2.
  q.Insert(0, "c", 3);
  int v = 0;
  EXPECT_TRUE(q.TryGetValue("c", v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(q.TryGetValue("again", v));
  q.Remove("a");
  q.Remove("missing");
  EXPECT_EQ(q.Next(), 3);
  EXPECT_EQ(q.Next(), 2);
  EXPECT_EQ(q.Next(), std::nullopt);
  // Next takes the key out together with the value; otherwise a finished id could not be queued
  // again.
  EXPECT_TRUE(q.dict.empty());
}

}  // namespace
