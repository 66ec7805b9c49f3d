/*
 * Runs a few downloads at a time from a queue, and derives from an address the file name and path
 * a download is stored under. A request by id attaches its handlers, then finds the id running or
 * waiting, or queues a new downloader. StartNextDownloader moves the front of the queue into a
 * slot; the finish relay frees that slot and calls it again, so the queue drains by itself.
 * Downloads are started and stopped, and handlers called, from copies taken under the lock.
 */
#include "library/net/download_manager.h"

#include <curl/curl.h>

#include <filesystem>

#include "core/common.h"
#include "devtools/asset_bundle_loader.h"
#include "engine/application.h"
#include "library/net/http_request_creator.h"
#include "library/net/multi_downloader.h"
#include "library/net/net_settings.h"
#include "library/net/single_downloader.h"
#include "library/net/web_request.h"

namespace zB::Net {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in a single pass: "%252e" becomes "%2e", not ".". A "%" without two hexadecimal digits
// after it stays as it is.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

DownloadManager::DownloadManager() {
  InitCurl();
  // A creator registered earlier for the prefix stays in place.
  if (!WebRequestCreators::HasPrefix("http"))
    WebRequestCreators::RegisterPrefix("http", std::make_shared<HttpRequestCreator>());
}

DownloadManager::~DownloadManager() {
  // Stop can lead to a finish relay that erases from `downloadings`, so the loop walks a copy,
  // whose shared pointers also keep each download alive through its Stop.
  std::vector<std::shared_ptr<IDownloader>> running;
  {
    std::lock_guard lock(mutexWaitingObject);
    for (const auto& [id, d] : downloadings) running.push_back(d);
  }
  for (const auto& d : running) d->Stop();
}

std::string DownloadManager::DIR() { return engine::Application::persistentDataPath() + "/Downloads/"; }

std::string DownloadManager::DOWNLOAD_DIR() {
  return "http://" + NetSettings::DownloadHost() + Common::urlPort + kStorePath;
}

// ---- names ----------------------------------------------------------------------------------------

std::optional<std::string> DownloadManager::GetFileNameWithExt(const std::string& url) {
  if (url.empty()) return std::nullopt;
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::optional<std::string> DownloadManager::GetFileName(const std::string& url) {
  auto name = GetFileNameWithExt(url);
  if (!name) return std::nullopt;
  return name->substr(0, name->find('.'));
}

bool DownloadManager::IsSafeFileName(const std::string& name, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return refuse("the address names no file");
  if (name == "." || name == "..") return refuse("the file name is . or ..");
  // Read as unsigned, the bytes of UTF-8 names (0x80 and up) pass; as negative chars they would
  // fall below 0x20 and be refused.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return refuse("the file name holds a path separator");
    if (c < 0x20 || c == 0x7f) return refuse("the file name holds a control character");
  }
  return true;
}

std::optional<std::string> DownloadManager::FileNameFromAddress(const std::string& url, std::string* why) {
  if (why) why->clear();
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> name;
  char* path = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    if (why) *why = "not an address";
  } else if (curl_url_get(u, CURLUPART_PATH, &path, 0) != CURLUE_OK || !path) {
    if (why) *why = "the address has no path";
  } else {
    const std::string p(path);
    // The segment is cut out before decoding. "..%2Fescape" stays one segment, decodes to
    // "../escape" and is refused for its separator; decoding first would leave an acceptable
    // "escape".
    const std::string segment = PercentDecoded(p.substr(p.rfind('/') + 1));
    if (IsSafeFileName(segment, why)) name = segment;
  }
  curl_free(path);
  curl_url_cleanup(u);
  return name;
}

std::string DownloadManager::DestinationFor(const std::string& url) {
  auto name = FileNameFromAddress(url);
  return name ? DIR() + *name : std::string();
}

bool DownloadManager::Exists(const std::string& url) {
  if (url.empty()) return false;
  const auto name = FileNameFromAddress(url);
  if (!name) return false;
  const std::string path = DIR() + *name;
  std::error_code ec;
  // With the error code, a failed lookup reads as "no file" instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  auto loader = AssetBundleLoader::Instance();
  const AssetBundleData* record = loader ? loader->GetAssetBundleDataWithBundleName(*name) : nullptr;
  if (!record) return false;
  // Hashing comes last, once both a file and a record are known to be there.
  const auto hash = SingleDownloader::GetMd5Hash(path);
  return hash && *hash == record->md5;
}

// ---- the queue ------------------------------------------------------------------------------------

std::shared_ptr<IDownloader> DownloadManager::Download(const std::string& id, const std::string& src, std::string dst,
                                                       const std::string& md5, bool isNext, DownloadHandler finish,
                                                       DownloadHandler progress) {
  if (dst.empty()) dst = DestinationFor(src);
  // Attached before the lookup, so that however soon the download ends, its finish relay finds
  // these handlers.
  Attach(id, std::move(finish), std::move(progress));
  std::shared_ptr<IDownloader> running, queued;
  {
    std::lock_guard lock(mutexWaitingObject);
    if (auto it = downloadings.find(id); it != downloadings.end()) {
      running = it->second;
    } else if (waitings.TryGetValue(id, queued) && isNext) {
      // ReinsertWaiting takes the lock again, which works because the mutex is recursive.
      // TryGetValue stands before isNext in the condition so that `queued` is filled either way.
      ReinsertWaiting(queued);
    }
  }
  if (running) {
    // Ignored while it transfers; a stopped one starts again.
    Download(running, nullptr, nullptr);
    return running;
  }
  if (queued) {
    StartNextDownloader(nullptr, nullptr);
    return queued;
  }
  return AddWaiting(id, src, std::move(dst), md5, isNext);
}

std::shared_ptr<IDownloader> DownloadManager::GetDownloader(const std::string& id) {
  std::lock_guard lock(mutexWaitingObject);
  if (auto it = downloadings.find(id); it != downloadings.end()) return it->second;
  std::shared_ptr<IDownloader> queued;
  if (waitings.TryGetValue(id, queued)) return queued;
  return nullptr;
}

std::shared_ptr<IDownloader> DownloadManager::AddWaiting(const std::string& id, const std::string& src, std::string dst,
                                                         const std::string& md5, bool isNext) {
  if (dst.empty()) dst = DestinationFor(src);
  std::shared_ptr<IDownloader> downloader;
  if (src.find(',') != std::string::npos)
    downloader = std::make_shared<MultiDownloader>(id, src, "", "");  // each file under its own name, unchecked
  else
    downloader = std::make_shared<SingleDownloader>(id, src, dst, md5);
  {
    std::lock_guard lock(mutexWaitingObject);
    if (isNext) waitings.Insert(0, id, downloader);
    else waitings.Add(id, downloader);
  }
  // This starts whatever is in front, which may be another download; with all slots taken, the new
  // one just stays queued.
  StartNextDownloader(nullptr, nullptr);
  return downloader;
}

void DownloadManager::ReinsertWaiting(const std::shared_ptr<IDownloader>& downloader) {
  if (!downloader) return;
  std::lock_guard lock(mutexWaitingObject);
  const std::string id = downloader->Id();
  waitings.Remove(id);
  waitings.Insert(0, id, downloader);
}

void DownloadManager::StartNextDownloader(DownloadHandler finish, DownloadHandler progress) {
  std::shared_ptr<IDownloader> next;
  {
    std::lock_guard lock(mutexWaitingObject);
    if (downloadings.size() >= static_cast<std::size_t>(sDownloadingCount) || waitings.Count() == 0) return;
    // Leaving the queue and taking the slot happen under one lock, so two threads cannot both fill
    // the last slot. The count was checked under the same lock, so Next has a value here.
    next = *waitings.Next();
    downloadings[next->Id()] = next;
  }
  Download(next, std::move(finish), std::move(progress));
}

void DownloadManager::Download(const std::shared_ptr<IDownloader>& downloader, DownloadHandler finish,
                               DownloadHandler progress) {
  if (!downloader) return;
  const std::string id = downloader->Id();
  {
    std::lock_guard lock(mutexWaitingObject);
    // The slot limit is checked in StartNextDownloader, not here. When that method has already
    // moved the download into its slot, emplace keeps the entry.
    downloadings.emplace(id, downloader);
    waitings.Remove(id);
  }
  // Expires with the manager; a finish relay that runs later touches no member and calls only the
  // handler it captured.
  std::weak_ptr<int> alive = alive_;
  auto finishRelay = [this, alive, id, finish](IDownloader& d) {
    if (alive.expired()) {
      if (finish) finish(d);
      return;
    }
    std::shared_ptr<IDownloader> keep;  // the download lives until its handlers have run
    {
      std::lock_guard lock(mutexWaitingObject);
      // Comparing the object as well as the id keeps a late finish of an old downloader from
      // freeing the slot of a newer one with the same id.
      if (auto it = downloadings.find(id); it != downloadings.end() && it->second.get() == &d) {
        keep = it->second;
        downloadings.erase(it);
      }
    }
    // The freed slot is refilled before any handler runs, so a slow handler does not hold up the
    // queue.
    StartNextDownloader(nullptr, nullptr);
    onFinish.Raise(d);
    if (finish) finish(d);
    // Taking the handlers removes them, so they do not carry over to the next download with this
    // id.
    for (const auto& h : AttachedTo(id, true))
      if (h.first) h.first(d);
  };
  auto progressRelay = [this, alive, id, progress](IDownloader& d) {
    if (!alive.expired()) onProgress.Raise(d);
    if (progress) progress(d);
    // Checked again, since a handler that has just run may have destroyed the manager.
    if (!alive.expired())
      for (const auto& h : AttachedTo(id, false))
        if (h.second) h.second(d);
  };
  downloader->Start(finishRelay, progressRelay, kTimeout);
}

std::vector<std::string> DownloadManager::DownloadingIds() const {
  std::lock_guard lock(mutexWaitingObject);
  std::vector<std::string> ids;
  // The map gives the ids in sorted order, not in the order they were started.
  for (const auto& [id, d] : downloadings) ids.push_back(id);
  return ids;
}

std::vector<std::string> DownloadManager::WaitingIds() const {
  std::lock_guard lock(mutexWaitingObject);
  std::vector<std::string> ids;
  for (const auto& d : waitings.list) ids.push_back(d->Id());
  return ids;
}

void DownloadManager::Attach(const std::string& id, DownloadHandler finish, DownloadHandler progress) {
  if (!finish && !progress) return;
  std::lock_guard lock(mutexWaitingObject);
  // Repeated requests for one id add up: each caller's handlers are kept and called.
  attached_[id].emplace_back(std::move(finish), std::move(progress));
}

std::vector<DownloadManager::Handlers> DownloadManager::AttachedTo(const std::string& id, bool take) {
  std::lock_guard lock(mutexWaitingObject);
  auto it = attached_.find(id);
  if (it == attached_.end()) return {};
  std::vector<Handlers> out = it->second;
  if (take) attached_.erase(it);
  return out;
}

}  // namespace zB::Net
