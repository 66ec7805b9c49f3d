#pragma once
// A certificate authority made when a test starts (an EC P-256 key and a self-signed certificate
// held in memory, its certificate also in a temporary file for clients to trust) that issues
// server certificates for 127.0.0.1 and localhost. Nothing is kept once it is gone.
#include <string>

namespace naval::testing {

struct PemPair {
  std::string certificate;
  std::string privateKey;
};

class TestCa {
 public:
  explicit TestCa(const std::string& commonName = "naval test CA");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  const std::string& certificatePem() const { return caCert_; }
  // The CA certificate as a PEM file, for a client's trust store (CURLOPT_CAINFO).
  const std::string& certificateFile() const { return caFile_; }
  // A fresh key and a certificate for 127.0.0.1 and localhost, signed by this CA.
  PemPair IssueServer() const;

 private:
  std::string caCert_;
  std::string caKey_;
  std::string caFile_;
};

}  // namespace naval::testing
