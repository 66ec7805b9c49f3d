/*
 * Downloads one address to one file on a worker thread. Start resets the counters, fills a Run
 * with copies of the request and launches Work, which writes a temporary file, drives curl, checks
 * size and MD5 and renames the result into place. The main thread steers the worker through atomic
 * flags and curl wake-ups; the worker answers with reports posted to DownloadDelivery, which reach
 * the handlers through OnDelivered. The Run's end mutex settles the race between stopping and
 * completing, and a Run with a thread is freed only after that thread is joined.
 */
#include "library/net/single_downloader.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/logger.h"
#include "engine/reset.h"
#include "library/net/download_manager.h"
#include "library/net/web_request.h"

namespace zB::Net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kReceiveBuffer = 100 * 1024;

// Process-wide bookkeeping; never destroyed, so that downloaders alive at exit can still reach it.
struct Registry {
  std::mutex mutex;
  // Downloaders whose worker has been started and not yet joined; StopAndJoinAll works from this
  // set.
  std::set<SingleDownloader*> withWorker;
  std::set<std::string> tempsInUse;  // ".tmp" files being written
};
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

// The workers are joined before the queue is cleared, so none of them can post a report after the
// clearing.
const engine::StaticResetter kReset("zB.Net.SingleDownloader.workers", [] {
  SingleDownloader::StopAndJoinAll();
  DownloadDelivery::Clear();
});

class Md5Digest {
 public:
  Md5Digest() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1) throw std::runtime_error("no MD5 digest");
  }
  ~Md5Digest() { EVP_MD_CTX_free(ctx_); }
  Md5Digest(const Md5Digest&) = delete;
  Md5Digest& operator=(const Md5Digest&) = delete;
  void Update(const void* data, std::size_t n) { EVP_DigestUpdate(ctx_, data, n); }
  // Finalises the digest, so call it once and add no data afterwards. Each byte becomes two
  // lower-case digits, high half first: 0xAF gives 'a' (10) and then 'f' (15).
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, digest, &n);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < n; ++i) {
      out += kHex[digest[i] >> 4];
      out += kHex[digest[i] & 15];
    }
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// The state of one start. The worker reads its own copies of the addresses and the MD5, so
// changing the owner's Src, Dst or Md5 during a transfer does not affect it.
struct SingleDownloader::Run {
  SingleDownloader& owner;
  std::uint64_t serial;
  std::string src, dst, md5, tmp;
  int timeoutSeconds;

  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  std::thread thread;
  // Held by Stop and by the worker's final decision, so a stop either prevents the move into
  // place or comes after the download has ended.
  std::mutex end;
  // Set under `end`, but atomic because the transfer loop reads it without the lock.
  std::atomic<bool> stopped{false};

  // The worker's own.
  int fd = -1;
  // Null when no MD5 is expected; the comparison at the end is then skipped.
  std::unique_ptr<Md5Digest> digest;
  bool sizeKnown = false;
  // Set by OnBody, which can only tell curl that it failed, so that the system's reason survives
  // until the end of Work.
  std::string writeError;
  Clock::time_point lastData;

  Run(SingleDownloader& o, std::uint64_t s) : owner(o), serial(s) {}
  // Runs after the worker is joined, so nothing is using the multi handle any more.
  ~Run() {
    if (multi) curl_multi_cleanup(multi);
  }
};

// ---- construction ------------------------------------------------------------------------------

SingleDownloader::SingleDownloader(std::string id, std::string src, std::string dst, std::string md5)
    : id_(std::move(id)), src_(std::move(src)), dst_(std::move(dst)), md5_(std::move(md5)) {
  R();
}

SingleDownloader::SingleDownloader(std::string id, std::string name) : id_(std::move(id)) {
  R();
  // "ui" becomes "ui.assetbundle"; a name with that text anywhere in it, such as
  // "ui.assetbundle.v2", is left alone.
  if (name.find(".assetbundle") == std::string::npos) name += ".assetbundle";
  src_ = DownloadManager::DOWNLOAD_DIR() + name;
  // A name that would leave the download folder gets no destination (an Error at Start).
  dst_ = DownloadManager::IsSafeFileName(name) ? DownloadManager::DIR() + name : std::string();
}

SingleDownloader::SingleDownloader(std::string name) : SingleDownloader(std::string(), std::move(name)) {
  // The id is the completed file name: src_ without the store's prefix, so "ui" gets the id
  // "ui.assetbundle".
  id_ = src_.substr(DownloadManager::DOWNLOAD_DIR().size());
}

// Forget comes last: once the worker is joined, it can queue no further report for this object.
SingleDownloader::~SingleDownloader() {
  SignalStop();
  JoinWorker();
  DownloadDelivery::Forget(this);
}

std::string SingleDownloader::Error() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void SingleDownloader::Error(std::string error) {
  std::lock_guard lock(errorMutex_);
  error_ = std::move(error);
}

// Two SingleDownloaders are equal when their ids are, whatever their files; any other kind of
// downloader is compared by identity.
bool SingleDownloader::Equals(const IDownloader& other) const {
  const auto* single = dynamic_cast<const SingleDownloader*>(&other);
  return single ? single->id_ == id_ : &other == this;
}

// ---- control (main thread) ---------------------------------------------------------------------

void SingleDownloader::Start(DownloadHandler finish, DownloadHandler progress, int timeoutSeconds) {
  onFinish = std::move(finish);
  onProgress = std::move(progress);
  // The overload takes its arguments by value, so these members are copied before it moves the
  // copies back into them.
  Start(src_, dst_, md5_, onFinish, onProgress, timeoutSeconds);
}

void SingleDownloader::Start(std::string src, std::string dst, std::string md5, DownloadHandler finish,
                             DownloadHandler progress, int timeoutSeconds) {
  const State s = state_.load();
  if (s == State::Downloading || s == State::Paused) return;
  src_ = std::move(src);
  dst_ = std::move(dst);
  md5_ = std::move(md5);
  onFinish = std::move(finish);
  onProgress = std::move(progress);
  timeout = timeoutSeconds;
  // This must precede the resets below, since the old worker may still be writing to the same
  // counters and state.
  JoinWorker();  // one worker per downloader: a restart waits for the old one's end

  Error("");
  total_ = -1;
  current_ = 0;
  progress_ = 0;
  state_ = State::Downloading;
  DownloadDelivery::Attach();
  // The new serial makes OnDelivered drop reports still queued from earlier starts: after a second
  // Start, those numbered 1 no longer match.
  run_ = std::make_unique<Run>(*this, ++runs_);
  Run& r = *run_;
  r.src = src_;
  r.dst = dst_;
  r.md5 = md5_;
  r.tmp = dst_ + TMP;
  // At least one second: a timeout of 0 or -5 becomes 1.
  r.timeoutSeconds = timeout > 0 ? timeout : 1;
  if (dst_.empty()) {  // refused before any request
    std::string why;
    DownloadManager::FileNameFromAddress(src_, &why);
    Error("No destination file for " + src_ + (why.empty() ? "" : ": " + why));
    state_ = State::Error;
    // A refusal is reported through the queue like any other finish, so its handler does not run
    // inside Start. No thread or multi handle exists on this path, which is why the other methods
    // test for both.
    DownloadDelivery::Post(this, true, r.serial);
    return;
  }
  InitCurl();
  r.multi = curl_multi_init();
  {
    // Registered before the thread starts, so StopAndJoinAll cannot miss a running worker.
    std::lock_guard lock(R().mutex);
    R().withWorker.insert(this);
  }
  // The reference stays valid because run_ owns the Run on the heap and JoinWorker joins the
  // thread before releasing it.
  r.thread = std::thread([&r] { Work(r); });
}

void SingleDownloader::Stop() {
  if (run_) {
    // With the lock held, the worker is either before its final decision, and will see `stopped`,
    // or past it, and the state it set is kept.
    std::lock_guard lock(run_->end);
    const State s = state_.load();
    if (s == State::Downloading || s == State::Paused) {
      run_->stopped = true;
      state_ = State::Idle;
      // Interrupts the poll in Work. Should the worker not be polling yet, curl makes its next
      // poll return at once, so the signal is not lost.
      if (run_->multi) curl_multi_wakeup(run_->multi);
    }
  }
  progress_ = 0;
}

void SingleDownloader::Pause() {
  State expected = State::Downloading;
  // The exchange succeeds only from Downloading, so a worker that ends at this moment does not
  // have its final state overwritten by Paused. Work itself calls curl_easy_pause, as the easy
  // handle belongs to its thread.
  if (state_.compare_exchange_strong(expected, State::Paused) && run_ && run_->multi) curl_multi_wakeup(run_->multi);
}

void SingleDownloader::Continue() {
  State expected = State::Paused;
  if (state_.compare_exchange_strong(expected, State::Downloading) && run_ && run_->multi)
    curl_multi_wakeup(run_->multi);
}

// Unlike Stop, this leaves the state and progress alone; it serves callers that join the worker
// next.
void SingleDownloader::SignalStop() {
  if (!run_) return;
  std::lock_guard lock(run_->end);
  run_->stopped = true;
  if (run_->multi) curl_multi_wakeup(run_->multi);
}

void SingleDownloader::JoinWorker() {
  if (!run_) return;
  if (run_->thread.joinable()) run_->thread.join();
  run_.reset();
  std::lock_guard lock(R().mutex);
  R().withWorker.erase(this);
}

void SingleDownloader::StopAndJoinAll() {
  std::vector<SingleDownloader*> all;
  {
    std::lock_guard lock(R().mutex);
    // Works on a copy, because JoinWorker locks the same mutex and erases from the set; holding
    // the lock across the loop would deadlock.
    all.assign(R().withWorker.begin(), R().withWorker.end());
  }
  for (auto* d : all) {
    d->SignalStop();
    // With `stopped` set the worker no longer writes a final state, so an unfinished download is
    // made Idle here.
    if (d->state_ == State::Downloading || d->state_ == State::Paused) d->state_ = State::Idle;
    d->JoinWorker();
  }
}

// The completion step, on the main thread.
void SingleDownloader::OnDelivered(bool finish, std::uint64_t run) {
  if (run != runs_) return;  // a report of an earlier start
  // Handlers are copied first: one may end this downloader's life, so nothing follows the call.
  if (!finish) {
    if (DownloadHandler progress = onProgress) progress(*this);
    return;
  }
  // The worker posts its finish as its last step, so this wait is short. It also clears run_
  // before the handler runs, leaving the handler free to start again.
  JoinWorker();
  const State s = state_.load();
  if (const std::string error = Error(); !error.empty()) zB::Devs::Logger::E(error);
  zB::Devs::Logger::D("done:" + src_ + ":" + StateName(s));
  if (DownloadHandler handler = onFinish) handler(*this);
}

// ---- MD5 ---------------------------------------------------------------------------------------

std::optional<std::string> SingleDownloader::GetMd5Hash(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  try {
    Md5Digest digest;
    std::vector<char> buf(1 << 20);
    for (;;) {
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n == 0) break;
      if (n < 0) {
        // A signal interrupted the read before any data came; the file is still good, so read
        // again.
        if (errno == EINTR) continue;
        ::close(fd);
        return std::nullopt;
      }
      digest.Update(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return digest.Hex();
  } catch (const std::exception&) {
    ::close(fd);
    return std::nullopt;
  }
}

bool SingleDownloader::IsMatchMd5(const std::string& path) const {
  if (md5_.empty()) return true;
  const auto hash = GetMd5Hash(path);
  return hash && !hash->empty() && *hash == md5_;
}

// ---- the worker --------------------------------------------------------------------------------

void SingleDownloader::Work(Run& r) {
  SingleDownloader& o = r.owner;
  std::string failure;
  State ended = State::Error;
  // Stays false until this run owns the temporary name, so an early exit does not release another
  // download's claim.
  bool claimed = false;
  auto finish = [&] {
    if (claimed) {
      std::lock_guard lock(R().mutex);
      R().tempsInUse.erase(r.tmp);
    }
    DownloadDelivery::Post(&o, true, r.serial);
  };
  // Sets the final state for the exits before the transfer, under the same lock as Stop, so that a
  // stop which came first keeps its Idle.
  auto decide = [&](State s, const std::string& error) {
    std::lock_guard lock(r.end);
    if (r.stopped) return;  // Stop has set Idle
    if (!error.empty()) o.Error(error);
    o.state_ = s;
  };

  // Preparation: the folder; a destination that is already the expected file needs no request.
  std::error_code ec;
  // The error code is not examined: if the folder could not be made, opening the temporary file
  // below fails and gives the reason.
  std::filesystem::create_directories(std::filesystem::path(r.dst).parent_path(), ec);
  if (!r.md5.empty()) {
    if (auto have = GetMd5Hash(r.dst); have && *have == r.md5) {
      const auto size = static_cast<std::int64_t>(std::filesystem::file_size(r.dst, ec));
      o.total_ = ec ? -1 : size;
      o.current_ = ec ? 0 : size;
      o.progress_ = 1;
      decide(State::Completed, "");
      return finish();
    }
  }
  {
    std::lock_guard lock(R().mutex);
    // insert().second is false when another worker holds this name. Two downloads to one
    // destination would otherwise write into the same temporary file.
    claimed = R().tempsInUse.insert(r.tmp).second;
  }
  if (!claimed) {
    decide(State::Error, "Another download is writing " + r.dst + " already");
    return finish();
  }
  ::unlink(r.tmp.c_str());  // a leftover, or a link planted in its place
  // O_EXCL makes the open fail if the name has reappeared since the unlink, so the worker writes
  // only to a file it has just created.
  r.fd = ::open(r.tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (r.fd < 0) {
    decide(State::Error, Errno("Could not create " + r.tmp));
    return finish();
  }
  if (!r.md5.empty()) r.digest = std::make_unique<Md5Digest>();

  // The request.
  std::shared_ptr<WebRequest> request;
  // An exception leaving a thread's function would terminate the process, so it is turned into the
  // download's error text.
  try {
    request = WebRequest::Create(r.src);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!request && failure.empty()) failure = "No web request can be made for the address " + r.src;
  CURLcode result = CURLE_OK;
  bool timedOut = false;
  char curlError[CURL_ERROR_SIZE] = {0};
  if (request) {
    CURL* h = request->Handle();
    r.easy = h;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(r.timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_multi_add_handle(r.multi, h);
    const auto limit = std::chrono::seconds(r.timeoutSeconds);
    r.lastData = Clock::now();
    bool curlPaused = false;
    for (;;) {
      if (r.stopped) break;
      const bool paused = o.state_.load() == State::Paused;
      // Acts on changes only: curlPaused remembers what curl was last told, and the state says
      // what is wanted now.
      if (paused != curlPaused) {
        curl_easy_pause(h, paused ? CURLPAUSE_ALL : CURLPAUSE_CONT);
        curlPaused = paused;
        if (!paused) r.lastData = Clock::now();  // the time held does not count
      }
      int running = 0;
      curl_multi_perform(r.multi, &running);
      bool done = false;
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(r.multi, &left)) {
        if (m->msg == CURLMSG_DONE) {
          result = m->data.result;
          done = true;
        }
      }
      if (done) break;
      int waitMs = 3'600'000;  // held: only a wake-up ends the wait
      if (!curlPaused) {
        const auto idle = Clock::now() - r.lastData;
        if (idle >= limit) {
          timedOut = true;
          break;
        }
        // Waits just for what is left of the limit: with a 10 s timeout and data 3.2 s ago, 6800
        // ms. Rounding up keeps a remainder below one millisecond from becoming a zero wait that
        // spins.
        waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit - idle).count());
      }
      curl_multi_poll(r.multi, nullptr, 0, waitMs, nullptr);
    }
    curl_multi_remove_handle(r.multi, h);
    // OnBody was never called, as with an empty file, so the length is read here. An unknown
    // length stays -1 and switches off the size check below.
    if (!r.sizeKnown) {
      curl_off_t length = -1;
      if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) o.total_ = length;
    }
  }
  // close can report a write error that was held back until now; it is recorded only if nothing
  // failed earlier.
  if (::close(r.fd) != 0 && failure.empty() && r.writeError.empty()) r.writeError = Errno("Could not write " + r.tmp);
  r.fd = -1;

  // The end: only a whole, matching file replaces the destination.
  {
    std::lock_guard lock(r.end);
    if (!r.stopped) {
      const std::int64_t total = o.total_.load(), got = o.current_.load();
      // The order picks the most telling cause. A timeout leaves `result` at CURLE_OK, so it is
      // tested before it; a failed write makes curl return a general write error, so the system's
      // own text goes first.
      if (!failure.empty()) {
        o.Error(failure);
      } else if (timedOut) {
        o.Error("No data from " + r.src + " for " + std::to_string(r.timeoutSeconds) + " s");
      } else if (!r.writeError.empty()) {
        o.Error(r.writeError);
      } else if (result != CURLE_OK) {
        o.Error(r.src + ": " + curl_easy_strerror(result) + (curlError[0] ? std::string(" (") + curlError + ")" : ""));
      } else if (total >= 0 && got != total) {
        o.Error(r.src + ": the body ended after " + std::to_string(got) + " of " + std::to_string(total) + " bytes");
      } else if (r.digest && r.digest->Hex() != r.md5) {
        ended = State::ErrorMd5;
        // ErrorMd5 is kept apart from Error: the whole body arrived, but its content differs from
        // what was expected.
        o.Error(r.src + ": the file received does not match the MD5 " + r.md5);
      } else if (::rename(r.tmp.c_str(), r.dst.c_str()) != 0) {
        // rename replaces an existing destination in one step, so a reader sees either the old
        // file or the complete new one.
        o.Error(Errno("Could not move " + r.tmp + " to " + r.dst));
      } else {
        ended = State::Completed;
        o.progress_ = 1;
      }
      o.state_ = ended;
    }
    // `ended` is still Error after a stop, so that case is cleaned up too. This happens before
    // finish() gives up the name; later, it could delete the file of a download that had just
    // claimed it.
    if (ended != State::Completed) ::unlink(r.tmp.c_str());
  }
  finish();
}

std::size_t SingleDownloader::OnHeader(char*, std::size_t size, std::size_t count, void* user) {
  // Headers count as a sign of life: a server that has answered gets the full limit again before
  // its first body bytes.
  static_cast<Run*>(user)->lastData = Clock::now();
  return size * count;
}

std::size_t SingleDownloader::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  Run& r = *static_cast<Run*>(user);
  SingleDownloader& o = r.owner;
  const std::size_t n = size * count;
  if (!r.sizeKnown) {  // the final response's first bytes: its length is known now
    r.sizeKnown = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(r.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
    o.total_ = length;
  }
  // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::write(r.fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      r.writeError = Errno("Could not write " + r.tmp);
      return 0;  // ends the transfer
    }
    done += static_cast<std::size_t>(w);
  }
  if (r.digest) r.digest->Update(data, n);
  r.lastData = Clock::now();
  // fetch_add returns the value before the addition, so n is added again to get the new count.
  const std::int64_t got = o.current_.fetch_add(static_cast<std::int64_t>(n)) + static_cast<std::int64_t>(n);
  if (const std::int64_t total = o.total_.load(); total > 0) {
    // Whole percents, rounded down: 1500 of 4000 bytes give 37, hence 0.37. With an unknown or
    // zero length, progress stays at 0 until completion sets it to 1.
    const std::int64_t percent = got * 100 / total;
    o.progress_ = std::min(1.0f, static_cast<float>(percent) * 0.01f);
  }
  DownloadDelivery::Post(&o, false, r.serial);
  return n;
}

}  // namespace zB::Net
