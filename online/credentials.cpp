/*
 * Draws random account texts and seals a password for storage. SealPassword and OpenPassword both
 * get their key from CurrentSealKey, which reads or makes a key once per path and then answers
 * from a process-wide table under a mutex. Both compute the same offsets for a 12-byte nonce, the
 * cipher text and a 16-byte tag, so a layout change in one must be made in the other. Text that
 * does not open gives an empty optional, while a failed seal or random source throws.
 */
#include "online/credentials.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <openssl/evp.h>

#include "engine/log.h"
#include "engine/prefs.h"

namespace online {

struct SealKey {
  std::array<unsigned char, 32> bytes{};
};

namespace {

constexpr std::string_view kChannel = "online";
constexpr std::string_view kPrefix = "sealed1:";
constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ~!@#$%^&*()_+";
constexpr std::size_t kNonce = 12, kTag = 16;
// Binds a sealed text to its use.
constexpr unsigned char kAad[] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};

// getrandom may deliver fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is repeated; other errors throw, so no caller goes on with a partly filled
// buffer.
void OsRandom(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    const ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("the OS random source failed: ") + std::strerror(errno));
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
}

// Uniform in [0, n) by rejection, so that no character is likelier than another.
std::uint32_t Below(std::uint32_t n) {
  // The largest multiple of n that fits; n must not be 0. For n = 75 it is 4294967250, and the 46
  // draws from there up are thrown away.
  const std::uint32_t limit = UINT32_MAX - UINT32_MAX % n;
  std::uint32_t r = 0;
  do OsRandom(&r, sizeof r);
  while (r >= limit);
  return r % n;
}

std::string Base64(const std::vector<unsigned char>& in) {
  // Four characters for each started group of three bytes: 33 bytes give 44 characters. The
  // terminating zero EVP_EncodeBlock adds falls on the string's own terminator.
  std::string out(4 * ((in.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), static_cast<int>(in.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::vector<unsigned char>> Unbase64(std::string_view in) {
  if (in.empty() || in.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out(in.size() / 4 * 3);
  // The count returned includes padding as zero bytes: 34 bytes stored as 48 characters come back
  // as 36.
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  if (n < 0) return std::nullopt;
  std::size_t size = static_cast<std::size_t>(n);
  for (std::size_t i = in.size(); i > 0 && in[i - 1] == '='; --i) --size;
  out.resize(size);
  return out;
}

// Reads a key file: exactly 32 bytes of a regular file, never through a symlink.
std::optional<SealKey> ReadKey(const std::filesystem::path& path, bool& present) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Only ENOENT counts as absent. A symlink or an unreadable file is present without a key, which
  // sends FileKey down its damaged-key path.
  present = fd >= 0 || errno != ENOENT;
  if (fd < 0) return std::nullopt;
  SealKey key;
  struct stat st{};
  // Type and size are taken from the open descriptor, so the file checked is the file read.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 32;
  const bool read_all = regular && ::read(fd, key.bytes.data(), key.bytes.size()) == 32;
  ::close(fd);
  if (!read_all) return std::nullopt;
  return key;
}

// O_EXCL refuses an existing file, so a key already there is not overwritten. A short write or
// failed sync removes the new file, which keeps a partial key from being read later.
bool WriteKey(const std::filesystem::path& path, const SealKey& key) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, key.bytes.data(), key.bytes.size()) == 32 && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) std::filesystem::remove(path);
  return ok;
}

SealKey FileKey(const std::filesystem::path& path) {
  bool present = false;
  if (std::optional<SealKey> key = ReadKey(path, present)) return *key;
  if (present) {
    // A damaged key opens nothing: keep it for a person to look at and start a new one.
    std::filesystem::path aside;
    // Takes the first free number, so an earlier damaged key is not replaced by the rename.
    for (int n = 1;; ++n) {
      aside = path;
      aside += ".damaged-" + std::to_string(n);
      std::error_code ec;
      if (!std::filesystem::exists(aside, ec)) break;
    }
    std::error_code ec;
    // If the move fails, the file still blocks WriteKey's exclusive create, and the new key then
    // lives only in this process.
    std::filesystem::rename(path, aside, ec);
    engine::Log::Error(kChannel, "the password key " + path.string() + " is damaged" +
                                     (ec ? " and could not be moved (" + ec.message() + ")" : "; moved to " + aside.string()) +
                                     "; a new key is made and the stored password no longer opens");
  }
  SealKey key;
  OsRandom(key.bytes.data(), key.bytes.size());
  if (!WriteKey(path, key)) {
    // Another process may have made it meanwhile.
    if (std::optional<SealKey> theirs = ReadKey(path, present)) return *theirs;
    engine::Log::Error(kChannel, "the password key " + path.string() +
                                     " could not be written; the password is sealed for this run only");
  }
  return key;
}

// An entry is not replaced or erased once set, so the references CurrentSealKey hands out stay
// valid after its lock is released.
struct Keys {
  std::mutex mutex;
  std::map<std::filesystem::path, std::unique_ptr<SealKey>> by_path;
  std::unique_ptr<SealKey> memory;
};

Keys& TheKeys() {
  static Keys keys;
  return keys;
}

// Frees the context on every way out, a throw included. Creation can give null, so the users test
// ctx first.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

const SealKey& CurrentSealKey() {
  const engine::PrefStore& store = engine::PlayerPrefs::Store();
  Keys& keys = TheKeys();
  // Held through the file work too, so two threads cannot each make a key for the same path.
  std::lock_guard lock(keys.mutex);
  if (store.InMemory()) {
    if (!keys.memory) {
      keys.memory = std::make_unique<SealKey>();
      OsRandom(keys.memory->bytes.data(), keys.memory->bytes.size());
    }
    return *keys.memory;
  }
  const std::filesystem::path path = store.Path().parent_path() / "credentials.key";
  auto& slot = keys.by_path[path];
  // If FileKey throws, the slot stays null and the next call tries again.
  if (!slot) slot = std::make_unique<SealKey>(FileKey(path));
  return *slot;
}

std::string RandomCredential() {
  // Below(12) gives 0 to 11, hence the lengths 6 to 17.
  const std::uint32_t length = 6 + Below(12);
  std::string out;
  out.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) out.push_back(kAlphabet[Below(static_cast<std::uint32_t>(kAlphabet.size()))]);
  return out;
}

// substr stops at the end of a shorter text, which then simply compares unequal.
bool IsSealed(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

std::string SealPassword(std::string_view plain) {
  const SealKey& key = CurrentSealKey();
  std::vector<unsigned char> out(kNonce + plain.size() + kTag);
  // GCM must not see a nonce twice under one key, so each seal draws a new one; the same password
  // therefore seals to different texts.
  OsRandom(out.data(), kNonce);
  CipherCtx c;
  int n = 0;
  // The order is fixed: cipher, nonce length, key with nonce, associated data (null output), then
  // the text. The first failure skips the rest.
  bool ok = c.ctx != nullptr && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonce), nullptr) == 1 &&
            EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), out.data()) == 1 &&
            EVP_EncryptUpdate(c.ctx, nullptr, &n, kAad, sizeof kAad) == 1 &&
            EVP_EncryptUpdate(c.ctx, out.data() + kNonce, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1;
  int tail = 0;
  // The tag can be read only after the final step. It goes right behind the cipher text, where
  // OpenPassword looks for it.
  ok = ok && EVP_EncryptFinal_ex(c.ctx, out.data() + kNonce + n, &tail) == 1 &&
       EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag), out.data() + kNonce + plain.size()) == 1;
  if (!ok) throw std::runtime_error("sealing the password failed");
  return std::string(kPrefix) + Base64(out);
}

std::optional<std::string> OpenPassword(std::string_view stored) {
  if (!IsSealed(stored)) return std::nullopt;
  std::optional<std::vector<unsigned char>> raw = Unbase64(stored.substr(kPrefix.size()));
  // Keeps the unsigned subtraction below from wrapping. Exactly 28 bytes is a sealed empty
  // password.
  if (!raw || raw->size() < kNonce + kTag) return std::nullopt;
  const SealKey& key = CurrentSealKey();
  const std::size_t length = raw->size() - kNonce - kTag;
  std::string plain(length, '\0');
  CipherCtx c;
  int n = 0, tail = 0;
  // The update step writes plain before anything is verified. The final step checks the tag over
  // cipher text and associated data, so plain is handed out only when the whole chain succeeds.
  const bool ok =
      c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonce), nullptr) == 1 &&
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), raw->data()) == 1 &&
      EVP_DecryptUpdate(c.ctx, nullptr, &n, kAad, sizeof kAad) == 1 &&
      EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &n, raw->data() + kNonce,
                        static_cast<int>(length)) == 1 &&
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag),
                          const_cast<unsigned char*>(raw->data() + kNonce + length)) == 1 &&
      EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &tail) == 1;
  if (!ok) return std::nullopt;
  return plain;
}

}  // namespace online
