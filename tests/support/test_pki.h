#pragma once
// Certificates for TLS tests, made at test start with OpenSSL (nothing is committed): a CA and
// a server certificate it signs for "localhost", 127.0.0.1 and ::1, written as PEM files into a
// temporary folder that goes with the object.
#include <filesystem>
#include <string>

namespace naval::testing {

class TestPki {
 public:
  // `ca_name` tells two CAs apart; every call makes new keys.
  explicit TestPki(const std::string& ca_name = "naval test CA");
  ~TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  std::string caFile() const { return (dir_ / "ca.pem").string(); }
  std::string certFile() const { return (dir_ / "server.pem").string(); }
  std::string keyFile() const { return (dir_ / "server.key").string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace naval::testing
