#pragma once
// zB.Net.MultiDownloader: several files, each on its own SingleDownloader, all transferring at
// once and reported as one download. It finishes once, when every child has ended: Completed
// when every child is, else Error; Idle after Stop (stopped children count as ended).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "library/net/i_downloader.h"
#include "library/net/single_downloader.h"

namespace zB::Net {

class MultiDownloader : public IDownloader {
 public:
  struct MultiInfo {
    // An empty `dst` becomes DownloadManager::DestinationFor(src).
    MultiInfo(std::string id, std::string src, std::string dst, std::string md5);
    std::string id, src, dst, md5;
  };

  // srcs, dsts and md5s are comma-separated; child i is ids + i, with the i-th destination and
  // MD5 (the last one given when there are fewer).
  MultiDownloader(std::string ids, const std::string& srcs, const std::string& dsts, const std::string& md5s);
  MultiDownloader(std::string id, const std::vector<MultiInfo>& infos);
  MultiDownloader(const MultiDownloader&) = delete;
  MultiDownloader& operator=(const MultiDownloader&) = delete;

  std::string Id() const override { return id_; }
  void Id(std::string id) override { id_ = std::move(id); }
  std::string Src() const override { return src_; }
  void Src(std::string src) override { src_ = std::move(src); }
  std::string Dst() const override { return dst_; }
  void Dst(std::string dst) override { dst_ = std::move(dst); }
  std::string Md5() const override { return md5_; }
  void Md5(std::string md5) override { md5_ = std::move(md5); }
  State CurrentState() const override { return state_; }
  void CurrentState(State state) override { state_ = state; }
  // Computed from the children; setting them does nothing.
  float Progress() const override;
  void Progress(float) override {}
  std::int64_t TotalSize() const override;
  void TotalSize(std::int64_t) override {}
  std::int64_t CurrentSize() const override;
  void CurrentSize(std::int64_t) override {}
  std::string Error() const override { return error_; }
  void Error(std::string error) override { error_ = std::move(error); }

  void Start(DownloadHandler onFinish, DownloadHandler onProgress, int timeout) override;
  void Stop() override;
  void Pause() override;
  void Continue() override;

  void OnChildFinish(IDownloader& child);
  void OnChildProgress(IDownloader& child);

  bool Equals(const IDownloader& other) const override { return &other == this; }

  std::vector<std::shared_ptr<SingleDownloader>> downloaders;
  DownloadHandler onFinish;
  DownloadHandler onProgress;

 private:
  std::string id_, src_, dst_, md5_, error_;
  std::atomic<State> state_{State::Idle};  // read from any thread
  std::vector<bool> ended_;
  bool stopped_ = false;
  bool reported_ = false;
};

}  // namespace zB::Net
