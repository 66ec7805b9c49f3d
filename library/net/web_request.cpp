/*
 * Finds a creator for an address in one mutex-guarded prefix table and wraps a libcurl easy handle
 * for the request. Addresses and registered prefixes are both lowercased, so they compare alike.
 * The request's constructor runs the global set-up before it asks for a handle.
 */
#include "library/net/web_request.h"

#include "library/net/http_request_creator.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>

namespace zB::Net {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Starts out serving http and https, as the platform's factory does.
struct Table {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<IWebRequestCreate>> creators{{"http", std::make_shared<HttpRequestCreator>()}};
};

Table& T() {
  static Table t;
  return t;
}

}  // namespace

void InitCurl() {
  static std::once_flag once;
  // If the set-up throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl could not be set up");
  });
}

WebRequest::WebRequest(std::string address) : address_(std::move(address)) {
  InitCurl();
  handle_ = curl_easy_init();
  if (!handle_) throw std::runtime_error("libcurl gave no handle");
  curl_easy_setopt(handle_, CURLOPT_URL, address_.c_str());
  // Keeps libcurl from using signals for timeouts, which do not suit a process with several
  // threads.
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
}

WebRequest::~WebRequest() {
  if (handle_) curl_easy_cleanup(handle_);
}

std::shared_ptr<WebRequest> WebRequest::Create(const std::string& address) {
  const std::string lower = Lower(address);
  std::shared_ptr<IWebRequestCreate> best;
  std::size_t bestLength = 0;
  {
    std::lock_guard lock(T().mutex);
    for (const auto& [prefix, creator] : T().creators) {
      if (prefix.size() >= bestLength && lower.compare(0, prefix.size(), prefix) == 0) {
        best = creator;
        bestLength = prefix.size();
      }
    }
  }
  // Called after the lock is released, so a creator may use the table itself without deadlock.
  return best ? best->Create(address) : nullptr;
}

bool WebRequestCreators::RegisterPrefix(const std::string& prefix, std::shared_ptr<IWebRequestCreate> creator) {
  if (!creator) return false;
  std::lock_guard lock(T().mutex);
  return T().creators.emplace(Lower(prefix), std::move(creator)).second;
}

bool WebRequestCreators::HasPrefix(const std::string& prefix) {
  std::lock_guard lock(T().mutex);
  return T().creators.count(Lower(prefix)) > 0;
}

}  // namespace zB::Net
