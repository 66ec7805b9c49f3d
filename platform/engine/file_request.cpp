/*
 * Serves a local file as if it were a web request: creating one only notes the address and the
 * frame, and the file is read in one go by the first query made in a later frame. The queries for
 * state, error and bytes all pass through the same check, so a caller may poll any of them. The
 * outcome is kept, and a bundle is built from the bytes only when asked for.
 */
#include "engine/file_request.h"

#include <filesystem>
#include <fstream>

#include "engine/engine.h"

namespace engine {
namespace {

// Whether `path` (symbolic links followed) lies inside `folder`.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const auto f = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return false;
  // Compares whole path elements, so "/data2/x" does not count as inside "/data".
  auto fi = f.begin(), pi = p.begin();
  for (; fi != f.end(); ++fi, ++pi) {
    if (fi->empty() && std::next(fi) == f.end()) break;  // a trailing separator
    if (pi == p.end() || *fi != *pi) return false;
  }
  // Something must be left over: the folder itself is not inside itself.
  return pi != p.end();
}

}  // namespace

std::shared_ptr<FileRequest> FileRequest::Get(std::string url) {
  return std::shared_ptr<FileRequest>(new FileRequest(std::move(url)));
}

FileRequest::FileRequest(std::string url) : url_(std::move(url)), frame_(Engine::Current().time().frame_count) {}

bool FileRequest::isDone() {
  // Queries in the frame of the request leave it pending, even when the file is there.
  if (!finished_ && Engine::Current().time().frame_count > frame_) Finish();
  return finished_;
}

std::optional<std::string> FileRequest::error() {
  isDone();
  return error_;
}

const std::vector<std::uint8_t>& FileRequest::bytes() {
  isDone();
  return bytes_;
}

void FileRequest::Finish() {
  // Set before any check, so a failed request is not tried again.
  finished_ = true;
  static constexpr std::string_view kScheme = "file://";
  if (url_.rfind(kScheme, 0) != 0) {
    error_ = url_ + ": only \"file://\" addresses are served";
    return;
  }
  const std::filesystem::path path = url_.substr(kScheme.size());
  const std::filesystem::path data = Engine::Current().settings().data_path;
  if (!Inside(path, data)) {
    error_ = url_ + ": the file is outside the data folder " + data.string();
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error_ = url_ + ": no such file";
    return;
  }
  const auto size = std::filesystem::file_size(path, ec);
  // The size is checked before the buffer is allocated.
  if (ec || size > kMaxBytes) {
    error_ = url_ + (ec ? ": cannot be read" : ": the file is larger than " + std::to_string(kMaxBytes) + " bytes");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  bytes_.resize(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()))) {
    bytes_.clear();
    error_ = url_ + ": cannot be read";
  }
}

std::shared_ptr<AssetBundle> FileRequest::assetBundle() {
  if (!isDone() || error_) return nullptr;
  if (!bundle_tried_) {
    // Marked before loading, so bytes that are no bundle are parsed once and not at each call.
    bundle_tried_ = true;
    bundle_ = AssetBundle::LoadFromMemory(bytes_, &bundle_error_);
    if (bundle_) bundle_->name(std::filesystem::path(url_).filename().string());
  }
  return bundle_;
}

void FileRequest::ForgetBundle() {
  bundle_.reset();
  bundle_tried_ = false;
}

}  // namespace engine
