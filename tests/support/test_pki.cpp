#include "tests/support/test_pki.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "tests/support/test_ca.h"

namespace naval::testing {
namespace {

void Write(const std::filesystem::path& path, const std::string& pem) {
  std::ofstream out(path, std::ios::binary);
  out << pem;
  if (!out.flush()) throw std::runtime_error("test PKI: cannot write " + path.string());
}

}  // namespace

TestPki::TestPki(const std::string& ca_name) {
  static std::atomic<int> count{0};
  dir_ = std::filesystem::temp_directory_path() /
         ("naval-pki-" + std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1)));
  std::filesystem::create_directories(dir_);
  const TestCa ca(ca_name);
  const PemPair server = ca.IssueServer();
  Write(caFile(), ca.certificatePem());
  Write(certFile(), server.certificate);
  Write(keyFile(), server.privateKey);
}

TestPki::~TestPki() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace naval::testing
