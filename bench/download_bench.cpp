// Downloads from the loopback test server: a 64 MiB file by SingleDownloader against `curl -s -o`
// into the same folder, MD5 of the file against `md5sum`, and the main thread's frame cost while
// three transfers run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/net/download_delivery.h"
#include "library/net/single_downloader.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/http_test_server.h"

extern char** environ;

namespace {

using zB::Net::SingleDownloader;
using zB::Net::State;

constexpr std::size_t kSize = 64u << 20;

std::string Body(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 12345;
  for (auto& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// One engine over a temporary data folder, one server with the 64 MiB file, for the whole program.
struct World {
  std::filesystem::path dir;
  std::unique_ptr<naval::testing::EngineHarness> harness;
  naval::testing::HttpTestServer server;
  World() {
    dir = std::filesystem::temp_directory_path() / ("naval_download_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Downloads");
    engine::EngineSettings s;
    s.data_path = dir.string();
    harness = std::make_unique<naval::testing::EngineHarness>(s);
    server.Route("/big.bin", {.body = Body(kSize)});
    for (int i = 0; i < 3; ++i)
      server.Route("/steady" + std::to_string(i), {.body = Body(kSize), .bytesPerSecond = 4 << 20});
  }
  ~World() {
    server.Stop();
    harness.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string File(const std::string& name) const { return (dir / "Downloads" / name).string(); }

  // Steps frames until the download has finished, waiting on its reports between frames.
  void RunToEnd(SingleDownloader& d, bool& finished) {
    while (!finished) {
      zB::Net::DownloadDelivery::WaitPending(std::chrono::steady_clock::now() + std::chrono::seconds(5));
      harness->Step();
    }
    if (d.CurrentState() != State::Completed) std::abort();
  }
};

World& W() {
  static World w;
  return w;
}

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Download(benchmark::State& state, const std::string& md5) {
  World& w = W();
  const std::string dst = w.File("ours.bin");
  for (auto _ : state) {
    // A destination that already matches would be kept without a transfer.
    state.PauseTiming();
    std::filesystem::remove(dst);
    state.ResumeTiming();
    SingleDownloader d("big", w.server.Url("/big.bin"), dst, md5);
    bool finished = false;
    d.Start([&](zB::Net::IDownloader&) { finished = true; }, nullptr, 30);
    w.RunToEnd(d, finished);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_SingleDownloader64MiB(benchmark::State& state) { Download(state, ""); }
BENCHMARK(BM_SingleDownloader64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_SingleDownloader64MiBWithMd5(benchmark::State& state) {
  static const std::string md5 = [] {
    SingleDownloader probe("p", "", "", "");
    const std::string f = W().File("probe.bin");
    std::FILE* out = std::fopen(f.c_str(), "wb");
    const std::string body = Body(kSize);
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);
    return *SingleDownloader::GetMd5Hash(f);
  }();
  Download(state, md5);
}
BENCHMARK(BM_SingleDownloader64MiBWithMd5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CurlCommand64MiB(benchmark::State& state) {
  World& w = W();
  const std::string dst = w.File("curl.bin");
  for (auto _ : state)
    if (Run({"curl", "-s", "-o", dst, w.server.Url("/big.bin")}) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_CurlCommand64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_GetMd5Hash64MiB(benchmark::State& state) {
  World& w = W();
  const std::string f = w.File("hash.bin");
  if (!std::filesystem::exists(f)) {
    std::FILE* out = std::fopen(f.c_str(), "wb");
    const std::string body = Body(kSize);
    std::fwrite(body.data(), 1, body.size(), out);
    std::fclose(out);
  }
  for (auto _ : state) benchmark::DoNotOptimize(SingleDownloader::GetMd5Hash(f));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_GetMd5Hash64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Md5sumCommand64MiB(benchmark::State& state) {
  World& w = W();
  const std::string f = w.File("hash.bin");
  for (auto _ : state)
    if (Run({"sh", "-c", "md5sum '" + f + "' > /dev/null"}) != 0) state.SkipWithError("md5sum failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Md5sumCommand64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// One frame of an otherwise empty engine: with nothing running, with three transfers running, and
// with three transfers each of whose latest progress the frame hands to its handler.
void Frames(benchmark::State& state, int transfers, bool withReports) {
  World& w = W();
  std::vector<std::unique_ptr<SingleDownloader>> running;
  std::int64_t reports = 0;
  std::vector<double> times;  // of each timed frame: on a shared machine the median tells more
  for (int i = 0; i < transfers; ++i) {
    running.push_back(std::make_unique<SingleDownloader>("s" + std::to_string(i), w.server.Url("/steady" + std::to_string(i)),
                                                         w.File("steady" + std::to_string(i)), ""));
    running.back()->Start(nullptr, [&](zB::Net::IDownloader&) { ++reports; }, 30);
  }
  for (auto _ : state) {
    if (!withReports) {
      w.harness->Step();
      continue;
    }
    // Only the frame is timed: first wait until each transfer has a progress report waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (zB::Net::DownloadDelivery::Pending() < static_cast<std::size_t>(transfers) &&
           std::chrono::steady_clock::now() < deadline)
      zB::Net::DownloadDelivery::WaitPending(deadline);
    const auto start = std::chrono::steady_clock::now();
    w.harness->Step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  for (auto& d : running)
    if (d->CurrentState() != State::Downloading) state.SkipWithError("a transfer ended during the benchmark");
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["p90_us"] = times[times.size() * 9 / 10] * 1e6;
  }
  state.counters["reports/frame"] = benchmark::Counter(static_cast<double>(reports) / static_cast<double>(state.iterations()));
  for (auto& d : running) d->Stop();
}

void BM_FrameIdle(benchmark::State& state) { Frames(state, 0, false); }
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FrameWithThreeTransfers(benchmark::State& state) { Frames(state, 3, false); }
BENCHMARK(BM_FrameWithThreeTransfers)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1);

// Every frame hands one progress report of each of the three transfers to its handler.
void BM_FrameDeliveringThreeReports(benchmark::State& state) { Frames(state, 3, true); }
// A fixed count: each frame waits for the transfers to report again.
BENCHMARK(BM_FrameDeliveringThreeReports)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(500);

}  // namespace
