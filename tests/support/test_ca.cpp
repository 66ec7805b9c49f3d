/*
 * Makes a throwaway certificate authority and server certificates signed by it, for HTTPS tests on
 * loopback. The constructor creates a self-signed CA, keeps its certificate and key as PEM text
 * and writes the certificate to a temporary file that the destructor removes. IssueServer parses
 * that text again and signs a new key's certificate with it. OpenSSL objects are held in owning
 * pointers, so a throw from Fail releases them.
 */
#include "tests/support/test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace naval::testing {
namespace {

// The freeing function is a template argument, so the owning pointers below need no stored
// deleter.
template <class T, void (*F)(T*)>
struct Free {
  void operator()(T* p) const { F(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Free<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("test CA: ") + what); }

Key NewKey() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) Fail("no key");
  return key;
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // Copied because the memory belongs to the BIO and goes away with it.
  return std::string(data, static_cast<std::size_t>(n));
}

std::string KeyPem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) Fail("key to PEM");
  return BioText(bio.get());
}

std::string CertPem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_X509(bio.get(), cert)) Fail("certificate to PEM");
  return BioText(bio.get());
}

Key ReadKey(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) Fail("read key");
  return key;
}

Cert ReadCert(const std::string& pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) Fail("read certificate");
  return cert;
}

// The context names issuer and subject because some values are computed from them: "hash" is taken
// from the subject's public key, which NewCert must have set already.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) Fail("extension");
  X509_add_ext(cert, ext, -1);
  // The certificate took its own copy, so ours is freed.
  X509_EXTENSION_free(ext);
}

// The result has no issuer or signature yet. Callers set the issuer and extensions first and sign
// last, as the signature covers them all.
Cert NewCert(EVP_PKEY* key, const std::string& commonName, long serial) {
  Cert cert(X509_new());
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starts an hour in the past to tolerate small clock differences, and ends after seven days.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  return cert;
}

// Shared by every CA in the process, so two certificates from one issuer do not get the same
// serial.
std::atomic<long> gSerial{1};

}  // namespace

TestCa::TestCa(const std::string& commonName) {
  Key key = NewKey();
  Cert cert = NewCert(key.get(), commonName, gSerial++);
  // Issuer and subject are the same name, as the CA signs itself.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  AddExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  if (!X509_sign(cert.get(), key.get(), EVP_sha256())) Fail("sign CA");
  caCert_ = CertPem(cert.get());
  caKey_ = KeyPem(key.get());

  // The process id separates test programs running at once, and the counter separates CAs within
  // one.
  static std::atomic<int> counter{0};
  caFile_ = (std::filesystem::temp_directory_path() /
             ("naval_test_ca_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".pem"))
                .string();
  std::ofstream(caFile_, std::ios::binary) << caCert_;
}

TestCa::~TestCa() {
  std::error_code ec;
  // The overload with an error code does not throw when the file cannot be removed, which matters
  // in a destructor.
  std::filesystem::remove(caFile_, ec);
}

PemPair TestCa::IssueServer() const {
  Key caKey = ReadKey(caKey_);
  Cert caCert = ReadCert(caCert_);
  Key key = NewKey();
  Cert cert = NewCert(key.get(), "127.0.0.1", gSerial++);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get()));
  AddExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
  AddExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(cert.get(), caCert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  if (!X509_sign(cert.get(), caKey.get(), EVP_sha256())) Fail("sign server");
  return {CertPem(cert.get()), KeyPem(key.get())};
}

}  // namespace naval::testing
