#pragma once
// Web requests made by address prefix, as the platform's request factory does: a creator is
// registered for a prefix ("http" serves "https" too) and the longest matching prefix wins.
// A WebRequest is one libcurl easy handle set up for its address.
#include <memory>
#include <string>

typedef void CURL;

namespace zB::Net {

class WebRequest {
 public:
  explicit WebRequest(std::string address);
  virtual ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& Address() const { return address_; }
  CURL* Handle() const { return handle_; }

  // Through the creator of the longest registered prefix of the address (case does not count);
  // none when no creator serves it.
  static std::shared_ptr<WebRequest> Create(const std::string& address);

 private:
  std::string address_;
  CURL* handle_ = nullptr;
};

class IWebRequestCreate {
 public:
  virtual ~IWebRequestCreate() = default;
  virtual std::shared_ptr<WebRequest> Create(const std::string& address) = 0;
};

class WebRequestCreators {
 public:
  // False (and nothing changes) when the prefix has a creator already.
  static bool RegisterPrefix(const std::string& prefix, std::shared_ptr<IWebRequestCreate> creator);
  static bool HasPrefix(const std::string& prefix);
};

// libcurl's one-time global set-up; called before any handle is made.
void InitCurl();

}  // namespace zB::Net
