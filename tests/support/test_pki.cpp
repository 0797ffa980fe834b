#include "support/test_pki.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testsupport {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

[[noreturn]] void openssl_failed(const char* what) {
  // ERR_get_error takes the earliest error in this thread's OpenSSL error queue to explain the
  // failure.
  char detail[256] = {};
  ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
  throw std::runtime_error(std::string("test certificates: ") + what + ": " + detail);
}

void check(bool ok, const char* what) {
  if (!ok) openssl_failed(what);
}

Key new_key() {
  // Generates an elliptic-curve key on the P-256 curve; a null result means generation failed.
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Giving both the issuer and the subject lets "hash" derive the subject key identifier from this
  // certificate's key, and "keyid:always" copy the issuer's identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "certificate extension");
  const int added = X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the local extension is freed whether or not the add succeeded.
  X509_EXTENSION_free(ext);
  check(added == 1, "adding an extension");
}

// A certificate for the key with the common name, valid from an hour ago for
// thirty days. Self-signed when issuer is null.
Cert new_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, bool is_ca) {
  Cert cert(X509_new(), &X509_free);
  check(cert != nullptr, "certificate");
  // The value 2 is zero-based and means X.509 version 3, which extensions require.
  check(X509_set_version(cert.get(), 2) == 1, "certificate version");

  unsigned char serial_bytes[16];
  check(RAND_bytes(serial_bytes, sizeof serial_bytes) == 1, "serial number");
  // Clearing the top bit keeps the random 128-bit serial positive once it is encoded as an ASN.1
  // INTEGER.
  serial_bytes[0] &= 0x7f;
  BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  check(serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) != nullptr,
        "serial number");
  BN_free(serial);

  // Starting validity an hour back means a verifier whose clock runs slightly behind already
  // accepts the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  check(X509_set_pubkey(cert.get(), key) == 1, "public key");

  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Veltrix Tests"), -1, -1, 0) == 1 &&
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0) == 1,
        "subject name");
  // For a self-signed certificate the signer is the certificate itself, so the issuer name equals
  // the subject name.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");

  if (is_ca) {
    // The server's authority key identifier is taken from the CA's subject key identifier, which
    // is why the CA gets one too. Only the leaf gets serverAuth and the subject alternative names
    // that clients match the host against.
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // The certificate is signed with the issuer's key, or with its own key when self-signed.
  check(X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

void write_pem(const std::string& path, X509* cert, EVP_PKEY* key) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("test certificates: cannot write " + path);
  // A non-null cert writes the certificate; otherwise the key is written, unencrypted.
  const bool ok = cert != nullptr ? PEM_write_X509(file, cert) == 1
                                  : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose is checked as well, because buffered data is flushed on close and a failed flush would
  // leave a truncated file.
  const bool closed = std::fclose(file) == 0;
  check(ok && closed, "writing PEM");
}

std::string make_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/veltrix-tls-XXXXXX";
  // mkdtemp needs a writable NUL-terminated buffer, and it replaces the XXXXXX with the name of
  // the folder it creates.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("test certificates: cannot make " + pattern);
  return buffer.data();
}

void remove_folder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void fill(TestPki& pki) {
  pki.ca_file = pki.folder + "/ca.pem";
  pki.server_cert_file = pki.folder + "/server.pem";
  pki.server_key_file = pki.folder + "/server-key.pem";
  pki.wrong_ca_file = pki.folder + "/wrong-ca.pem";

  const Key ca_key = new_key();
  const Cert ca = new_certificate(ca_key.get(), "Veltrix Test CA", nullptr, nullptr, true);
  const Key server_key = new_key();
  // The server certificate is issued by ca and signed with ca_key, so a client that trusts only
  // ca.pem accepts it, while wrong-ca.pem shares no key with either.
  const Cert server = new_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), false);
  const Key wrong_key = new_key();
  const Cert wrong = new_certificate(wrong_key.get(), "Veltrix Unrelated CA", nullptr, nullptr, true);

  write_pem(pki.ca_file, ca.get(), nullptr);
  write_pem(pki.server_cert_file, server.get(), nullptr);
  write_pem(pki.server_key_file, nullptr, server_key.get());
  write_pem(pki.wrong_ca_file, wrong.get(), nullptr);
}

// Owns the folder: removed when the process ends, or at once when making fails.
struct OwnedPki {
  TestPki pki;
  OwnedPki() {
    pki.folder = make_folder();
    try {
      fill(pki);
    } catch (...) {
      remove_folder(pki.folder);
      throw;
    }
  }
  ~OwnedPki() { remove_folder(pki.folder); }
  OwnedPki(const OwnedPki&) = delete;
  OwnedPki& operator=(const OwnedPki&) = delete;
};

}  // namespace

const TestPki& test_pki() {
  // Built once and safely across threads; if construction throws, a later call tries again, and at
  // normal exit the destructor removes the folder.
  static const OwnedPki owned;
  return owned.pki;
}

const std::string& test_ca_file() { return test_pki().ca_file; }

const std::string& wrong_ca_file() { return test_pki().wrong_ca_file; }

}  // namespace testsupport
