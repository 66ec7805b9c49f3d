// Real transfers from a loopback server; every wait is on a report or a server event, with a deadline.
#include "library/net/single_downloader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/net/net_settings.h"
#include "library/net/net_test_support.h"
#include "tests/support/test_ca.h"

namespace {

using namespace net_test;
using naval::testing::HttpRoute;
using naval::testing::HttpTestServer;
using zB::Net::NetSettings;
using zB::Net::SingleDownloader;
using zB::Net::State;

// Adds nothing to NetFixture, which supplies the server_ and log_ used below. A typical test gives
// the server a route, starts a downloader with the handlers of a Seen record, drives frames until
// the finish is reported, then checks the state, the file on disk and what the server counted.
class SingleDownloaderTest : public NetFixture {};

TEST_F(SingleDownloaderTest, AWholeMatchingFileIsMovedIntoPlace) {
  const std::string body = Body(300 * 1024);
  server_->Route("/pack/file.bin", {.body = body});
  // An older file already lies at the destination, so completing also proves that the new one
  // replaces it.
  WriteFile(InDir("file.bin"), "an older version");
  SingleDownloader d("f", server_->Url("/pack/file.bin"), InDir("file.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 5);
  // Read with no wait after Start, so the state must change inside that call and not when the
  // worker first runs.
  EXPECT_EQ(d.CurrentState(), State::Downloading);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  EXPECT_EQ(Md5Of(ReadFile(InDir("file.bin"))), Md5Of(body));
  EXPECT_EQ(d.TotalSize(), static_cast<std::int64_t>(body.size()));
  EXPECT_EQ(d.CurrentSize(), static_cast<std::int64_t>(body.size()));
  EXPECT_FLOAT_EQ(d.Progress(), 1.f);
  EXPECT_GE(seen.progresses, 1);
  // The transfer runs on a worker, but its reports must reach the handlers on the main thread.
  EXPECT_FALSE(seen.offMainThread);
  EXPECT_TRUE(NoTemporaryFiles());
  EXPECT_TRUE(log_.Contains("done:" + server_->Url("/pack/file.bin") + ":Completed"));
  // Three more frames would bring out a finish that is reported twice.
  Step(1.f / 60, 3);
  EXPECT_EQ(seen.finishes, 1);
}

TEST_F(SingleDownloaderTest, ABodyWithoutALengthIsReadToItsEnd) {
  const std::string body = Body(70 * 1024, 2);
  server_->Route("/open", {.body = body, .sendContentLength = false});
  SingleDownloader d("o", server_->Url("/open"), InDir("open.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 5);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  EXPECT_EQ(Md5Of(ReadFile(InDir("open.bin"))), Md5Of(body));
  // With no length announced the total stays at -1 even after completion; only the count of
  // received bytes tells the size.
  EXPECT_EQ(d.TotalSize(), -1);
  EXPECT_EQ(d.CurrentSize(), static_cast<std::int64_t>(body.size()));
}

TEST_F(SingleDownloaderTest, ASlowButSteadyTransferOutlastsItsTimeout) {
  const std::string body = Body(24 * 1024, 3);
  server_->Route("/slow", {.body = body, .bytesPerSecond = 12 * 1024});  // about 2 s
  SingleDownloader d("s", server_->Url("/slow"), InDir("slow.bin"), Md5Of(body));
  Seen seen;
  // The timeout is 1 s while 24 KiB at 12 KiB/s needs about 2 s. This completes only if the limit
  // applies to time without data and not to the whole transfer.
  d.Start(seen.Finish(), seen.Progress(), 1);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  EXPECT_GT(seen.progresses, 5);
}

TEST_F(SingleDownloaderTest, ARedirectIsFollowed) {
  const std::string body = Body(5000, 4);
  server_->Route("/real", {.body = body});
  server_->Route("/moved", {.redirect = server_->Url("/real")});
  // The two hops differ in form: this one answers 301 with a relative path, which has to be
  // resolved against the server, while /moved gives a full address.
  server_->Route("/moved-again", {.status = 301, .redirect = "/moved"});
  SingleDownloader d("r", server_->Url("/moved-again"), InDir("r.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 5);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  EXPECT_EQ(Md5Of(ReadFile(InDir("r.bin"))), Md5Of(body));
}

TEST_F(SingleDownloaderTest, HttpsIsVerifiedAgainstTheConfiguredAuthority) {
  naval::testing::TestCa ca;
  HttpTestServer secure(ca.IssueServer());
  const std::string body = Body(40 * 1024, 5);
  secure.Route("/s.bin", {.body = body});
  // The server's certificate comes from an authority made for this test, so verification can
  // succeed only through the file set here, before the download starts.
  NetSettings::CaFile(ca.certificateFile());
  SingleDownloader d("tls", secure.Url("/s.bin"), InDir("s.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 5);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  EXPECT_EQ(Md5Of(ReadFile(InDir("s.bin"))), Md5Of(body));
}

// Every way a transfer can fail ends in Error (or ErrorMd5) with the reason, the old destination
// untouched and no temporary file left.
TEST_F(SingleDownloaderTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
  naval::testing::TestCa trusted, stranger;
  HttpTestServer secure(trusted.IssueServer());
  HttpTestServer unknown(stranger.IssueServer());
  // Long enough to be interrupted: the rows below drop it after 5000 bytes, hold it after 4096, or
  // announce 30 KiB so that 10 KiB never arrive.
  const std::string body = Body(20 * 1024, 6);
  int closedPort = 0;
  {
    // Takes a port and gives it up at the end of the block, which leaves a number where a
    // connection is refused.
    HttpTestServer gone;
    closedPort = gone.port();
  }
  // One row per failure. The error member is a fragment searched for in the reported text, so the
  // wording around it may vary. Rows that never reach this server's /f set requests to 0.
  struct Case {
    const char* name;
    HttpRoute route;
    // A function, so that a row can add its route to another server when its turn comes in the
    // loop.
    std::function<std::string()> address;  // defaults to this server's /f
    std::string md5;
    State state;
    const char* error;
    int timeout = 5;
    int requests = 1;  // of /f
  };
  const std::string good = Md5Of(body);
  const std::vector<Case> cases = {
      {"wrong MD5", {.body = body}, nullptr, Md5Of("something else"), State::ErrorMd5, "does not match the MD5"},
      {"upper-case MD5 never matches", {.body = body}, nullptr, [&] {
         // The right hash with only its letters' case changed. A comparison that ignored case
         // would let this row complete.
         std::string u = good;
         for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return u;
       }(), State::ErrorMd5, "does not match"},
      {"404", {.status = 404, .body = "no such file"}, nullptr, "", State::Error, "404"},
      {"refused port", {}, [&] { return "http://127.0.0.1:" + std::to_string(closedPort) + "/f"; }, "", State::Error,
       "onnect", 5, 0},
      {"dropped mid-body", {.body = body, .closeAfter = 5000}, nullptr, "", State::Error, "bytes remaining"},
      {"Content-Length above the body", {.body = body, .contentLength = 30 * 1024}, nullptr, "", State::Error,
       "bytes remaining"},
      {"stalled mid-body past the timeout", {.body = body, .holdAfter = 4096}, nullptr, "", State::Error,
       "No data from", 1},
      {"no response within the timeout", {.body = body, .holdHeaders = true}, nullptr, "", State::Error,
       "No data from", 1},
      {"redirect loop capped", {.redirect = "/f"}, nullptr, "", State::Error, "redirects", 5, 6},
      {"https redirected to http", {}, [&] {
         // The first hop is verified https and the second plain http. The client must refuse the
         // step down, so /f sees no request.
         secure.Route("/down", {.redirect = server_->Url("/f")});
         return secure.Url("/down");
       }, "", State::Error, "rotocol", 5, 0},
      {"https with an unknown authority", {}, [&] {
         // This certificate is signed by the stranger authority while only the trusted one is
         // configured, so the connection fails before any body is sent.
         unknown.Route("/s", {.body = body});
         return unknown.Url("/s");
       }, "", State::Error, "SSL", 5, 0},
      {"a scheme other than http", {}, [&] { return std::string("ftp://127.0.0.1/f"); }, "", State::Error,
       "No web request", 5, 0},
  };
  // With the trusted authority set, the secure server is accepted, and the https-to-http row fails
  // on the protocol and not on its certificate.
  NetSettings::CaFile(trusted.certificateFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_->Route("/f", c.route);
    WriteFile(InDir("kept.bin"), "the old file");
    const std::string address = c.address ? c.address() : server_->Url("/f");
    // The rows share the path /f, so each compares the count before and after its own run.
    const int before = server_->Requests("/f");
    SingleDownloader d("x", address, InDir("kept.bin"), c.md5);
    Seen seen;
    d.Start(seen.Finish(), seen.Progress(), c.timeout);
    ASSERT_TRUE(RunUntilFinished(seen));
    EXPECT_EQ(seen.state, c.state);
    EXPECT_NE(seen.error.find(c.error), std::string::npos) << seen.error;
    EXPECT_EQ(ReadFile(InDir("kept.bin")), "the old file");
    EXPECT_TRUE(NoTemporaryFiles());
    EXPECT_EQ(server_->Requests("/f") - before, c.requests);  // a loop: the first request and 5 redirects
  }
}

TEST_F(SingleDownloaderTest, ADestinationThatAlreadyMatchesIsCompletedWithoutARequest) {
  const std::string body = Body(1000, 7);
  server_->Route("/same", {.body = body});
  // The destination holds the right bytes before the start, so the MD5 check on disk must come
  // before any network use for the request count to stay 0.
  WriteFile(InDir("same.bin"), body);
  SingleDownloader d("same", server_->Url("/same"), InDir("same.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 5);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed);
  EXPECT_EQ(server_->Requests("/same"), 0);
  EXPECT_EQ(Md5Of(ReadFile(InDir("same.bin"))), Md5Of(body));
}

// While paused the client stops reading: the server's sends back up and its count stands still;
// a pause longer than the timeout does not fail the transfer.
TEST_F(SingleDownloaderTest, PauseHoldsTheTransferWithoutTimingOutAndContinueFinishesIt) {
  const std::string body = Body(16 << 20, 8);
  // At 4 MiB/s the 16 MiB take about 4 s, which leaves time to pause in mid-body. The body is also
  // meant to exceed what the socket buffers can absorb, so that an unread connection blocks the
  // server.
  server_->Route("/big", {.body = body, .bytesPerSecond = 4 << 20});
  SingleDownloader d("big", server_->Url("/big"), InDir("big.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 1);
  // Waiting for the first bytes makes the pause land in a running transfer and not in its
  // preparation.
  ASSERT_TRUE(RunUntil([&] { return d.CurrentSize() > 0; }));
  d.Pause();
  EXPECT_EQ(d.CurrentState(), State::Paused);
  ASSERT_TRUE(server_->WaitFor([&] { return server_->SendBlocked("/big"); }, std::chrono::seconds(20)));
  // Both baselines are read only once the server is blocked. Taken earlier, bytes still filling
  // the buffers would look like a transfer that goes on.
  const std::int64_t sent = server_->BytesSent("/big");
  const std::int64_t got = d.CurrentSize();
  EXPECT_LT(sent, static_cast<std::int64_t>(body.size()));
  // Held well past the timeout: the download must not end meanwhile.
  EXPECT_FALSE(RunUntil([&] { return d.CurrentState() != State::Paused; }, std::chrono::seconds(2)));
  EXPECT_EQ(seen.finishes, 0);
  // Unheld, 2 s at this rate would have sent 8 MiB more; the kernel's buffers take a little at most.
  EXPECT_TRUE(server_->SendBlocked("/big"));
  EXPECT_LT(server_->BytesSent("/big") - sent, 1 << 20);
  EXPECT_EQ(d.CurrentSize(), got);

  // Lifts the rate limit, so the rest arrives without the slow pace that the pause needed.
  server_->SetRate("/big", 0);
  d.Continue();
  EXPECT_EQ(d.CurrentState(), State::Downloading);
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  // Exactly one body's worth was sent, so continuing resumed the same response and did not ask for
  // the file again.
  EXPECT_EQ(server_->BytesSent("/big"), static_cast<std::int64_t>(body.size()));
}

TEST_F(SingleDownloaderTest, AStoppedDownloadEndsIdleAndARestartFinishesIt) {
  const std::string body = Body(4 << 20, 9);
  // 4 MiB at 256 KiB/s would take 16 s, so the stop comes long before the end.
  server_->Route("/stop", {.body = body, .bytesPerSecond = 256 * 1024});
  WriteFile(InDir("stop.bin"), "the old file");
  SingleDownloader d("stop", server_->Url("/stop"), InDir("stop.bin"), Md5Of(body));
  Seen seen;
  d.Start(seen.Finish(), seen.Progress(), 5);
  d.Start(nullptr, nullptr, 5);  // ignored while it transfers (only the handlers are stored)
  // The second Start stored null handlers, so the finish handler is put back; without it the wait
  // below would never hear of the stop.
  d.onFinish = seen.Finish();
  ASSERT_TRUE(RunUntil([&] { return d.CurrentSize() > 0; }));
  d.Stop();
  EXPECT_EQ(d.CurrentState(), State::Idle);
  EXPECT_EQ(d.Progress(), 0.f);
  // The state is Idle as soon as Stop returns, but the finish report comes separately. The checks
  // on disk and the restart wait for it.
  ASSERT_TRUE(RunUntilFinished(seen));
  EXPECT_EQ(seen.state, State::Idle);
  EXPECT_EQ(ReadFile(InDir("stop.bin")), "the old file");
  EXPECT_TRUE(NoTemporaryFiles());

  server_->SetRate("/stop", 0);
  d.Start(seen.Finish(), seen.Progress(), 5);
  // Seen already counts one finish from the stop, so this waits for the second.
  ASSERT_TRUE(RunUntilFinished(seen, 2));
  EXPECT_EQ(seen.state, State::Completed) << seen.error;
  EXPECT_EQ(Md5Of(ReadFile(InDir("stop.bin"))), Md5Of(body));
  // The restart asks anew, which makes one request for each of the two runs.
  EXPECT_EQ(server_->Requests("/stop"), 2);
}

// A stop that comes at once, before the worker has even asked, still ends Idle.
TEST_F(SingleDownloaderTest, AStopRightAfterTheStartNeverCompletes) {
  const std::string body = Body(64 * 1024, 10);
  server_->Route("/quick", {.body = body});
  // How far the worker gets before the stop varies with thread timing, so twenty rounds give the
  // race several chances to go wrong. No round may complete, as a file left in place would match
  // the MD5 in the next one.
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    SingleDownloader d("q", server_->Url("/quick"), InDir("quick.bin"), Md5Of(body));
    Seen seen;
    d.Start(seen.Finish(), seen.Progress(), 5);
    d.Stop();
    ASSERT_TRUE(RunUntilFinished(seen));
    EXPECT_EQ(seen.state, State::Idle);
    EXPECT_TRUE(NoTemporaryFiles());
  }
}

TEST_F(SingleDownloaderTest, MD5OfFilesAndTheEmptyExpectation) {
  WriteFile(InDir("a.txt"), "abc");
  // The well-known MD5 test value for "abc", in the lower-case form that expected hashes must use.
  EXPECT_EQ(SingleDownloader::GetMd5Hash(InDir("a.txt")), "900150983cd24fb0d6963f7d28e17f72");
  // A file that cannot be read gives no value, which differs from any hash.
  EXPECT_EQ(SingleDownloader::GetMd5Hash(InDir("missing")), std::nullopt);
  // The destination does not exist, yet the match below holds, because an empty expectation is
  // settled without needing the file.
  SingleDownloader unchecked("u", "http://127.0.0.1/x", InDir("missing"), "");
  EXPECT_TRUE(unchecked.IsMatchMd5());  // an empty Md5 checks nothing
  SingleDownloader upper("u", "http://127.0.0.1/x", InDir("a.txt"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_FALSE(upper.IsMatchMd5());
}

TEST_F(SingleDownloaderTest, TheNameOnlyFormsPointAtTheBundleStore) {
  NetSettings::DownloadHost("bundles.example:8080");
  // The first argument is the id and the second a bundle name, which gains the .assetbundle ending
  // in both source and destination.
  SingleDownloader a("x", "ship");
  EXPECT_EQ(a.Id(), "x");
  EXPECT_EQ(a.Src(), "http://bundles.example:8080/marrow-vane/v1/ResourcesBundles/ship.assetbundle");
  EXPECT_EQ(a.Dst(), InDir("ship.assetbundle"));
  EXPECT_EQ(a.Md5(), "");
  // A single argument serves as id and name alike, and an ending that is already there is not
  // added twice.
  SingleDownloader b("boat.assetbundle");
  EXPECT_EQ(b.Id(), "boat.assetbundle");
  EXPECT_EQ(b.Dst(), InDir("boat.assetbundle"));
  SingleDownloader c("../../escape");
  EXPECT_EQ(c.Dst(), "");  // no destination outside the folder
  // Source, destination and MD5 all differ here, so equality rests on the id alone.
  EXPECT_TRUE(SingleDownloader("k", "a", "b", "c") == SingleDownloader("k", "other", "", ""));
}

}  // namespace
