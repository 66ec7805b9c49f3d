#pragma once
// zB.Net.HttpRequestCreator: plain web requests for http and https addresses. Only those two
// schemes, also for redirects (at most 5, never from https to http); certificates and host names
// are verified against NetSettings' trust store or the system's.
#include <memory>
#include <string>

#include "library/net/web_request.h"

namespace zB::Net {

class HttpRequestCreator : public IWebRequestCreate {
 public:
  static constexpr long kMaxRedirects = 5;
  std::shared_ptr<WebRequest> Create(const std::string& address) override;
};

}  // namespace zB::Net
