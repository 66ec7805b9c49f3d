#pragma once
// zB.Net.IDownloader: what the manager and its callers see of a download. Properties are read and
// set on the main thread; state, sizes and progress may change under a worker and are atomic.
#include <cstdint>
#include <functional>
#include <string>

#include "library/net/state.h"

namespace zB::Net {

class IDownloader;
// Finish and progress handlers run on the main thread, from the engine's frame.
using DownloadHandler = std::function<void(IDownloader&)>;

class IDownloader {
 public:
  virtual ~IDownloader() = default;

  virtual std::string Id() const = 0;
  virtual void Id(std::string id) = 0;
  // Source address (http or https), or a comma-separated list of them.
  virtual std::string Src() const = 0;
  virtual void Src(std::string src) = 0;
  // Destination file (or list).
  virtual std::string Dst() const = 0;
  virtual void Dst(std::string dst) = 0;
  // Expected MD5 as 32 lower-case hexadecimal digits; empty: no check.
  virtual std::string Md5() const = 0;
  virtual void Md5(std::string md5) = 0;
  virtual State CurrentState() const = 0;
  virtual void CurrentState(State state) = 0;
  // 0 to 1.
  virtual float Progress() const = 0;
  virtual void Progress(float progress) = 0;
  // Length of the resource in bytes, -1 while unknown.
  virtual std::int64_t TotalSize() const = 0;
  virtual void TotalSize(std::int64_t size) = 0;
  virtual std::int64_t CurrentSize() const = 0;
  virtual void CurrentSize(std::int64_t size) = 0;
  // Text of the last failure, empty otherwise.
  virtual std::string Error() const = 0;
  virtual void Error(std::string error) = 0;

  // Begins the transfer on a background worker; `timeout` in seconds.
  virtual void Start(DownloadHandler onFinish, DownloadHandler onProgress, int timeout) = 0;
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Continue() = 0;

  // The download's own equality (a single file by its Id, a group only itself).
  virtual bool Equals(const IDownloader& other) const = 0;
};

}  // namespace zB::Net
