/*
 * Creates, or reuses while still valid, a small TLS setup for local serving: a self-signed CA and
 * a localhost server certificate signed by it, both on P-256 keys. ensure_certificates checks the
 * existing files; otherwise it issues the CA, then the server certificate with the CA as issuer,
 * and writes all three PEM files. require turns any failed OpenSSL step into a std::runtime_error
 * carrying the library's error text. The smart pointers with Freer release keys, certificates and
 * buffers on every path, thrown ones included.
 */
#include "certificates.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/crypto/crypto.h"
#include "secrets.h"

namespace demo {

namespace {

constexpr long kValidDays = 365;

// One deleter with an overload per OpenSSL type, so each unique_ptr alias calls the matching free
// function.
struct Freer {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  void operator()(X509* c) const { X509_free(c); }
  void operator()(BIO* b) const { BIO_free(b); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer>;
using CertPtr = std::unique_ptr<X509, Freer>;

void require(bool ok, const char* step) {
  if (ok) return;
  char detail[256] = {};
  // Takes the oldest queued OpenSSL error; ERR_error_string_n truncates to the buffer and keeps it
  // terminated.
  ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
  throw std::runtime_error(std::string("certificates: ") + step + ": " + detail);
}

void extend(X509* subject, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Passing the issuer in the context lets the authority key identifier extension read the CA's
  // subject key identifier.
  X509V3_set_ctx(&ctx, issuer, subject, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(ext != nullptr && X509_add_ext(subject, ext, -1) == 1, "extension");
  // X509_add_ext stores its own copy of the extension, so this one is freed here.
  X509_EXTENSION_free(ext);
}

CertPtr issue(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* signing_key) {
  CertPtr cert(X509_new());
  // Version value 2 means X.509 v3, which the extensions added below require.
  require(cert != nullptr && X509_set_version(cert.get(), 2) == 1, "new certificate");
  std::string serial = platform::crypto::random_bytes(16);
  // Clearing the top bit keeps the 128-bit serial positive when it is read as an ASN.1 INTEGER.
  serial[0] = static_cast<char>(serial[0] & 0x7f);
  BIGNUM* number = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 16, nullptr);
  require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr, "serial");
  BN_free(number);
  // Starts ten minutes in the past, so a client whose clock is slightly behind still accepts it;
  // it ends 365 × 86400 = 31,536,000 seconds from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidDays * 86400);
  require(X509_set_pubkey(cert.get(), key) == 1, "public key");
  X509_NAME* subject = X509_get_subject_name(cert.get());
  require(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name), -1,
                                     -1, 0) == 1,
          "subject");
  // With no issuer the certificate signs itself, so its issuer name is its own subject.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  require(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer");
  if (issuer == nullptr) {
    // pathlen:0 lets the CA sign server certificates but no further CAs; its subject key
    // identifier is what the server certificate's keyid:always points to.
    extend(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    extend(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    extend(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    extend(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    extend(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    extend(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // The server certificate is valid only for the name localhost and the address 127.0.0.1.
    extend(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    extend(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  require(X509_sign(cert.get(), signing_key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string pem_of(X509* cert, EVP_PKEY* key) {
  std::unique_ptr<BIO, Freer> bio(BIO_new(BIO_s_mem()));
  require(bio != nullptr, "buffer");
  // A null certificate selects writing the key instead, unencrypted because no cipher is given.
  const int ok = cert != nullptr ? PEM_write_bio_X509(bio.get(), cert)
                                 : PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  require(ok == 1, "PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO, so it is copied into the string before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

bool still_good(const std::string& cert_file) {
  FILE* file = std::fopen(cert_file.c_str(), "r");
  if (file == nullptr) return false;
  CertPtr cert(PEM_read_X509(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  if (!cert) return false;
  // An unreadable file, or a certificate whose notAfter falls within two days, counts as not good;
  // for example, one expiring tomorrow is replaced today.
  std::time_t in_two_days = std::time(nullptr) + 2 * 86400;
  return X509_cmp_time(X509_get0_notAfter(cert.get()), &in_two_days) > 0;
}

}  // namespace

CertificateFiles ensure_certificates(const std::string& folder) {
  CertificateFiles files{folder + "/ca.pem", folder + "/server.pem", folder + "/server-key.pem"};
  // If any check fails, all three files are replaced, including a new CA that clients must trust
  // afresh.
  if (std::filesystem::exists(files.ca_file) && std::filesystem::exists(files.key_file) && still_good(files.cert_file)) {
    return files;
  }
  KeyPtr ca_key(EVP_EC_gen("P-256"));
  KeyPtr server_key(EVP_EC_gen("P-256"));
  require(ca_key != nullptr && server_key != nullptr, "keys");
  // The CA key exists only in memory and is freed on return, so any later server certificate comes
  // with a new CA.
  CertPtr ca = issue(ca_key.get(), "Veltrix Demo CA", nullptr, ca_key.get());
  CertPtr server = issue(server_key.get(), "localhost", ca.get(), ca_key.get());
  write_private_file(files.key_file, pem_of(nullptr, server_key.get()));
  write_private_file(files.cert_file, pem_of(server.get(), nullptr));
  write_private_file(files.ca_file, pem_of(ca.get(), nullptr));
  // The CA file is then opened to group and others for reading (0644) so clients can install it,
  // while the key file keeps what write_private_file set.
  std::filesystem::permissions(files.ca_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                  std::filesystem::perms::group_read |
                                                  std::filesystem::perms::others_read);
  return files;
}

}  // namespace demo
