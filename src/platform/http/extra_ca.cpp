/*
 * Reads CA certificates from a PEM file and adds them to an OpenSSL trust store, both through
 * for_each_certificate, which parses the text one certificate at a time. read_ca_file runs it with
 * an action that accepts everything, only to count, so a file without any certificate is refused
 * up front; add_ca_certificates runs it at each TLS handshake with an action that adds to the
 * store.
 */
#include "platform/http/extra_ca.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace platform::http {

namespace {

// Calls the action for each certificate in the PEM text; returns how many there were.
int for_each_certificate(const std::string& pem, const std::function<bool(X509*)>& action) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                 &BIO_free);
  if (!bio) return 0;
  int count = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    const bool ok = action(cert);
    X509_free(cert);
    // A refused certificate ends the walk uncounted; those after it are not tried.
    if (!ok) break;
    ++count;
  }
  ERR_clear_error();  // the read past the last certificate leaves an error behind
  return count;
}

}  // namespace

Outcome<std::string> read_ca_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read the CA file " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return fail("cannot read the CA file " + path);
  std::string pem = std::move(text).str();
  if (for_each_certificate(pem, [](X509*) { return true; }) == 0) {
    return fail("the CA file " + path + " holds no PEM certificate");
  }
  return pem;
}

bool add_ca_certificates(void* ssl_ctx, const std::string& pem) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (store == nullptr) return false;
  const int added = for_each_certificate(pem, [store](X509* cert) { return X509_STORE_add_cert(store, cert) == 1; });
  // Clears what a failed add left, so it does not linger in this thread's OpenSSL error queue.
  ERR_clear_error();
  return added > 0;
}

}  // namespace platform::http
