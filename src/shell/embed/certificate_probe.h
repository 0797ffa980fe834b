#pragma once
// The certificate a TLS server presents, asked for with a handshake of our
// own (nothing is sent over it).

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/url/url.h"

namespace shell {

// The name a handshake with the address's server checks (an IPv6 address
// without its brackets).
std::string tls_host(const platform::url::Url& url);

// Calls `done` on the calling thread's main context with the server's
// certificate, or with null when none was presented within 10 seconds.
void probe_certificate(const std::string& host, std::uint16_t port, std::function<void(GTlsCertificate*)> done);

}  // namespace shell
