#pragma once
// A request for a local file by "file://" address, done at the next frame (the engine's web
// request for local files). Only files inside the application's data folder are served; any
// other address, a missing file or one over the size limit ends in an error.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/asset_bundle.h"

namespace engine {

class FileRequest {
 public:
  static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

  static std::shared_ptr<FileRequest> Get(std::string url);

  const std::string& url() const { return url_; }
  // True from the frame after the request on.
  bool isDone();
  // The reason the file could not be read; none while not done or when it was read.
  std::optional<std::string> error();
  const std::vector<std::uint8_t>& bytes();
  // The file read as an asset bundle, once (the same bundle at every call); none when it is not
  // one (the reason in bundleError()).
  std::shared_ptr<AssetBundle> assetBundle();
  const std::string& bundleError() const { return bundle_error_; }
  // The bundle handed out so far, without reading one.
  const std::shared_ptr<AssetBundle>& loadedBundle() const { return bundle_; }
  // Lets go of the bundle handed out, so a later assetBundle() reads it afresh.
  void ForgetBundle();

 private:
  explicit FileRequest(std::string url);
  void Finish();

  std::string url_;
  int frame_;
  bool finished_ = false;
  std::optional<std::string> error_;
  std::vector<std::uint8_t> bytes_;
  std::shared_ptr<AssetBundle> bundle_;
  bool bundle_tried_ = false;
  std::string bundle_error_;
};

}  // namespace engine
