/*
 * Keeps the process-wide download settings behind one mutex. The public accessors go through Get
 * and Set, which choose the field by pointer to member, and a registered reset restores the
 * default host and empties both paths.
 */
#include "library/net/net_settings.h"

#include <mutex>

#include "engine/reset.h"

namespace zB::Net {
namespace {

constexpr const char* kDefaultHost = "127.0.0.1";

struct Values {
  std::mutex mutex;
  std::string host = kDefaultHost;
  std::string caFile;
  std::string caPath;
};

// Built on first use, so it can be called during static initialisation in whatever order that
// runs.
Values& V() {
  static Values v;
  return v;
}

const engine::StaticResetter kReset("zB.Net.NetSettings", [] {
  std::lock_guard lock(V().mutex);
  V().host = kDefaultHost;
  V().caFile.clear();
  V().caPath.clear();
});

// Returns a copy made under the lock, so a later Set cannot alter it.
std::string Get(std::string Values::*field) {
  std::lock_guard lock(V().mutex);
  return V().*field;
}

void Set(std::string Values::*field, std::string value) {
  std::lock_guard lock(V().mutex);
  V().*field = std::move(value);
}

}  // namespace

std::string NetSettings::DownloadHost() { return Get(&Values::host); }
void NetSettings::DownloadHost(std::string host) { Set(&Values::host, std::move(host)); }
std::string NetSettings::CaFile() { return Get(&Values::caFile); }
void NetSettings::CaFile(std::string file) { Set(&Values::caFile, std::move(file)); }
std::string NetSettings::CaPath() { return Get(&Values::caPath); }
void NetSettings::CaPath(std::string path) { Set(&Values::caPath, std::move(path)); }

}  // namespace zB::Net
