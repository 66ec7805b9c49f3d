#pragma once
// zB.Net.SingleDownloader: one file from an http(s) address, on a worker thread of its own that
// runs a libcurl multi handle (woken for Pause, Continue and Stop, so a paused transfer waits
// without spinning). Bytes go to Dst + ".tmp" while the MD5 is computed as they arrive; the file
// replaces Dst only once its size matches the announced length and its MD5 the expected one, so a
// failed or stopped download leaves the old Dst as it was. A Dst that already matches a non-empty
// Md5 is Completed without a request. `timeout` bounds connecting and every wait for data while
// Downloading (never while Paused). Progress and the finish reach the handlers on the main thread,
// through the engine's frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "library/net/download_delivery.h"
#include "library/net/i_downloader.h"

namespace zB::Net {

class SingleDownloader : public IDownloader, private DownloadDelivery::Target {
 public:
  static constexpr const char* TMP = ".tmp";
  static constexpr int sDefaultTimeout = 10000;

  SingleDownloader(std::string id, std::string src, std::string dst, std::string md5);
  // A bundle of the library's store: ".assetbundle" is appended unless the name holds it; the
  // source is DownloadManager::DOWNLOAD_DIR() + name, the destination DIR() + name, no MD5.
  SingleDownloader(std::string id, std::string name);
  explicit SingleDownloader(std::string name);
  // Stops the transfer and waits for its worker.
  ~SingleDownloader() override;
  SingleDownloader(const SingleDownloader&) = delete;
  SingleDownloader& operator=(const SingleDownloader&) = delete;

  std::string Id() const override { return id_; }
  void Id(std::string id) override { id_ = std::move(id); }
  std::string Src() const override { return src_; }
  void Src(std::string src) override { src_ = std::move(src); }
  std::string Dst() const override { return dst_; }
  void Dst(std::string dst) override { dst_ = std::move(dst); }
  std::string Md5() const override { return md5_; }
  void Md5(std::string md5) override { md5_ = std::move(md5); }
  State CurrentState() const override { return state_.load(); }
  void CurrentState(State state) override { state_ = state; }
  float Progress() const override { return progress_.load(); }
  void Progress(float progress) override { progress_ = progress; }
  std::int64_t TotalSize() const override { return total_.load(); }
  void TotalSize(std::int64_t size) override { total_ = size; }
  std::int64_t CurrentSize() const override { return current_.load(); }
  void CurrentSize(std::int64_t size) override { current_ = size; }
  std::string Error() const override;
  void Error(std::string error) override;

  // Stores the handlers, then starts with the stored Src, Dst and Md5.
  void Start(DownloadHandler onFinish, DownloadHandler onProgress, int timeout) override;
  // Nothing while Downloading or Paused. A restart first waits for the previous worker's end.
  void Start(std::string src, std::string dst, std::string md5, DownloadHandler onFinish, DownloadHandler onProgress,
             int timeout);
  // Ends a transfer under way: Idle at once (and at its finish, never Completed); Progress 0.
  void Stop() override;
  void Pause() override;
  void Continue() override;

  // True for an empty Md5; else only when the file's MD5 is that exact text.
  bool IsMatchMd5(const std::string& path) const;
  bool IsMatchMd5() const { return IsMatchMd5(dst_); }
  // 32 lower-case hexadecimal digits of the file's MD5; none when it cannot be read.
  static std::optional<std::string> GetMd5Hash(const std::string& path);

  bool Equals(const IDownloader& other) const override;
  bool operator==(const SingleDownloader& other) const { return id_ == other.id_; }

  // Stops and joins the worker of every downloader (the reset point; main thread).
  static void StopAndJoinAll();

  int timeout = sDefaultTimeout;
  DownloadHandler onFinish;
  DownloadHandler onProgress;

 private:
  struct Run;

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
  void OnDelivered(bool finish, std::uint64_t run) override;
  void SignalStop();
  void JoinWorker();
  static void Work(Run& run);

  std::string id_, src_, dst_, md5_;
  std::atomic<State> state_{State::Idle};
  std::atomic<float> progress_{0};
  std::atomic<std::int64_t> total_{-1};
  std::atomic<std::int64_t> current_{0};
  mutable std::mutex errorMutex_;
  std::string error_;
  std::unique_ptr<Run> run_;
  std::uint64_t runs_ = 0;
};

}  // namespace zB::Net
