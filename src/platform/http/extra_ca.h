#pragma once

#include <string>

#include "platform/outcome.h"

namespace platform::http {

// The PEM text of a CA file holding at least one certificate, or why not.
Outcome<std::string> read_ca_file(const std::string& path);

// Adds every certificate of the PEM text to the trust store of an OpenSSL
// SSL_CTX (passed untyped, as libcurl hands it over). False when none could be added.
bool add_ca_certificates(void* ssl_ctx, const std::string& pem);

}  // namespace platform::http
