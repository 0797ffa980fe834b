#pragma once

#include <string>

namespace demo {

// The service's TLS files in its data folder.
struct CertificateFiles {
  std::string ca_file;    // the demo CA, for clients to trust
  std::string cert_file;  // the server certificate (localhost, 127.0.0.1)
  std::string key_file;   // its private key, readable by the owner only
};

// Makes a CA and a server certificate signed by it when there are none yet
// or the server certificate runs out within two days. The CA's own key is
// not kept. Throws std::runtime_error when OpenSSL fails.
CertificateFiles ensure_certificates(const std::string& folder);

}  // namespace demo
