#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace Zb::Devs {

// Application error of the library; nothing in the program raises it.
class DevException : public std::runtime_error {
 public:
  explicit DevException(const std::string& message) : std::runtime_error(message) {}
  DevException(const std::string& message, std::exception_ptr inner) : std::runtime_error(message), inner_(inner) {}
  std::exception_ptr inner() const { return inner_; }

 private:
  std::exception_ptr inner_;
};

}  // namespace Zb::Devs
