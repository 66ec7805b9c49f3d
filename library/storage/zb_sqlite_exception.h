#pragma once
#include <stdexcept>
#include <string>

namespace Zb::Datas::Sqlites::ZbSqlite {

// Every failure of the connection layer; the code is SQLite's or one of the wrapper's own (-1, -2).
class ZbSqliteException : public std::runtime_error {
 public:
  explicit ZbSqliteException(const std::string& message) : std::runtime_error(message) {}
  ZbSqliteException(int errorCode, const std::string& message)
      : std::runtime_error(message + "(ErrorCode:" + std::to_string(errorCode) + ")"), errorCode(errorCode) {}

  int ErrorCode() const { return errorCode; }

 private:
  int errorCode = 0;
};

}  // namespace Zb::Datas::Sqlites::ZbSqlite
