/*
 * Prepares a libcurl request for an address, fixing the allowed schemes, redirects, certificate
 * checks and error handling before the caller gets it.
 */
#include "library/net/http_request_creator.h"

#include <curl/curl.h>

#include <cctype>

#include "library/net/net_settings.h"

namespace zB::Net {

std::shared_ptr<WebRequest> HttpRequestCreator::Create(const std::string& address) {
  auto request = std::make_shared<WebRequest>(address);
  CURL* h = request->Handle();
  std::string scheme = address.substr(0, address.find(':'));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secure address may only lead on to secure ones.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl copies string options, so `file` may go out of scope right after the call.
  if (const std::string file = NetSettings::CaFile(); !file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, file.c_str());
  if (const std::string path = NetSettings::CaPath(); !path.empty()) curl_easy_setopt(h, CURLOPT_CAPATH, path.c_str());
  // Makes a status of 400 or above fail the transfer instead of delivering the error page as
  // content.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "naval-downloader/1");
  return request;
}

}  // namespace zB::Net
