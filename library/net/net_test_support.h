#pragma once
// What the download tests share: a fresh engine over an empty data folder, a loopback server,
// bodies with known MD5s, and stepping frames until a condition holds (waiting on the workers'
// reports in between, never sleeping).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "library/net/download_delivery.h"
#include "library/net/download_manager.h"
#include "library/net/i_downloader.h"
#include "library/storage/storage_test_fixture.h"
#include "tests/support/http_test_server.h"

namespace net_test {

inline std::string Md5Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

// `size` bytes that differ per seed.
inline std::string Body(std::size_t size, std::uint32_t seed = 1) {
  std::string out(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// One download's reports as its handlers saw them.
struct Seen {
  int finishes = 0;
  int progresses = 0;
  zB::Net::State state = zB::Net::State::Idle;
  std::string error;
  bool offMainThread = false;
  std::thread::id main = std::this_thread::get_id();

  zB::Net::DownloadHandler Finish() {
    return [this](zB::Net::IDownloader& d) {
      ++finishes;
      state = d.CurrentState();
      error = d.Error();
      offMainThread |= std::this_thread::get_id() != main;
    };
  }
  zB::Net::DownloadHandler Progress() {
    return [this](zB::Net::IDownloader&) {
      ++progresses;
      offMainThread |= std::this_thread::get_id() != main;
    };
  }
};

class NetFixture : public naval::testing::StorageFixture {
 protected:
  void SetUp() override {
    StorageFixture::SetUp();
    server_ = std::make_unique<naval::testing::HttpTestServer>();
  }
  void TearDown() override {
    server_->Stop();
    StorageFixture::TearDown();  // the reset point stops and joins every download worker
  }

  std::filesystem::path Dir() const { return zB::Net::DownloadManager::DIR(); }
  std::string InDir(const std::string& name) const { return (Dir() / name).string(); }

  // Steps frames until `done` holds; false at the deadline.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      zB::Net::DownloadDelivery::WaitPending(deadline);
      Step();
    }
    return true;
  }
  bool RunUntilFinished(const Seen& seen, int finishes = 1) {
    return RunUntil([&] { return seen.finishes >= finishes; });
  }
  // No ".tmp" file anywhere in the download folder.
  bool NoTemporaryFiles() const {
    std::error_code ec;
    if (!std::filesystem::exists(Dir(), ec)) return true;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Dir()))
      if (e.path().extension() == ".tmp") return false;
    return true;
  }

  std::unique_ptr<naval::testing::HttpTestServer> server_;
};

}  // namespace net_test
