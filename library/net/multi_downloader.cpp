/*
 * Splits one download into several SingleDownloader children and folds their reports back into
 * one. The constructors build the children, Start launches them all with handlers that lead to
 * OnChildFinish and OnChildProgress, and sizes and progress are summed from the children on
 * request. ended_ holds one flag per child; the last flag to be set decides the final state and
 * lets onFinish run, once per Start.
 */
#include "library/net/multi_downloader.h"

#include <algorithm>

#include "library/net/download_manager.h"

namespace zB::Net {
namespace {

// Keeps empty parts: "a,,b" gives "a", "", "b", and an empty text gives one empty part. The result
// therefore has at least one element, which PartOrLast relies on.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Needs a non-empty list, as back() is undefined on an empty one.
const std::string& PartOrLast(const std::vector<std::string>& parts, std::size_t i) {
  return i < parts.size() ? parts[i] : parts.back();
}

}  // namespace

MultiDownloader::MultiInfo::MultiInfo(std::string id, std::string src, std::string dst, std::string md5)
    : id(std::move(id)), src(std::move(src)), dst(std::move(dst)), md5(std::move(md5)) {
  // this-> is required: the plain names mean the parameters, which have already been moved from.
  if (this->dst.empty()) this->dst = DownloadManager::DestinationFor(this->src);
}

MultiDownloader::MultiDownloader(std::string ids, const std::string& srcs, const std::string& dsts,
                                 const std::string& md5s)
    : id_(std::move(ids)) {
  // The sources set the number of children. With srcs "a,b,c" and dsts "x,y", child 2 gets "y"
  // again; surplus destinations or MD5s are ignored.
  const auto s = SplitCommas(srcs), d = SplitCommas(dsts), m = SplitCommas(md5s);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const MultiInfo info(id_ + std::to_string(i), s[i], PartOrLast(d, i), PartOrLast(m, i));
    downloaders.push_back(std::make_shared<SingleDownloader>(info.id, info.src, info.dst, info.md5));
  }
}

MultiDownloader::MultiDownloader(std::string id, const std::vector<MultiInfo>& infos) : id_(std::move(id)) {
  for (const auto& info : infos)
    downloaders.push_back(std::make_shared<SingleDownloader>(info.id, info.src, info.dst, info.md5));
}

std::int64_t MultiDownloader::CurrentSize() const {
  std::int64_t sum = 0;
  for (const auto& d : downloaders) sum += d->CurrentSize();
  return sum;
}

std::int64_t MultiDownloader::TotalSize() const {
  std::int64_t sum = 0;
  for (const auto& d : downloaders) sum += d->TotalSize();
  return sum;
}

// Weighted by bytes, not by files: children at 30 of 100 and 50 of 300 give 80 / 400 = 0.2. A
// total of zero or less gives 0, which also avoids dividing by zero.
float MultiDownloader::Progress() const {
  const std::int64_t total = TotalSize();
  return total > 0 ? static_cast<float>(CurrentSize()) / static_cast<float>(total) : 0.f;
}

void MultiDownloader::Start(DownloadHandler finish, DownloadHandler progress, int timeout) {
  if (state_ == State::Downloading || state_ == State::Paused) return;
  onFinish = std::move(finish);
  onProgress = std::move(progress);
  state_ = State::Downloading;
  error_.clear();
  stopped_ = false;
  reported_ = false;
  // Sized before any child starts, so that each finish report finds its slot.
  ended_.assign(downloaders.size(), false);
  for (const auto& d : downloaders)
    d->Start([this](IDownloader& c) { OnChildFinish(c); }, [this](IDownloader& c) { OnChildProgress(c); }, timeout);
}

// The state is Idle at once, but onFinish runs only after every child has reported its end.
void MultiDownloader::Stop() {
  if (state_ != State::Downloading && state_ != State::Paused) return;
  stopped_ = true;
  state_ = State::Idle;
  for (const auto& d : downloaders) d->Stop();
}

void MultiDownloader::Pause() {
  if (state_ != State::Downloading) return;
  // A child that has already ended ignores this and keeps its result.
  for (const auto& d : downloaders) d->Pause();
  state_ = State::Paused;
}

void MultiDownloader::Continue() {
  if (state_ != State::Paused) return;
  for (const auto& d : downloaders) d->Continue();
  state_ = State::Downloading;
}

// downloaders is public and may have grown since Start sized ended_, hence the check on i.
void MultiDownloader::OnChildFinish(IDownloader& child) {
  for (std::size_t i = 0; i < downloaders.size(); ++i)
    if (downloaders[i].get() == &child && i < ended_.size()) ended_[i] = true;
  if (reported_ || std::find(ended_.begin(), ended_.end(), false) != ended_.end()) return;
  reported_ = true;
  if (stopped_) {
    state_ = State::Idle;
  } else {
    std::size_t failed = 0;
    std::string first;
    for (const auto& d : downloaders) {
      if (d->CurrentState() == State::Completed) continue;
      // Only the first failed child's text is kept, giving for example "2 of 5 files failed: " and
      // that text. A child in ErrorMd5 counts as failed too, and the whole then reports plain
      // Error.
      if (failed++ == 0) first = d->Error();
    }
    state_ = failed == 0 ? State::Completed : State::Error;
    if (failed > 0)
      error_ = std::to_string(failed) + " of " + std::to_string(downloaders.size()) + " files failed" +
               (first.empty() ? "" : ": " + first);
  }
  // Copied first: the handler may end this downloader's life.
  if (DownloadHandler handler = onFinish) handler(*this);
}

void MultiDownloader::OnChildProgress(IDownloader&) {
  if (DownloadHandler handler = onProgress) handler(*this);
}

}  // namespace zB::Net
