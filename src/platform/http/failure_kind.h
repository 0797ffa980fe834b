#pragma once

#include "platform/http/client.h"

namespace platform::http {

// How a libcurl result code (a CURLcode other than CURLE_OK) counts: a
// time-out; a failure to reach the server (connection refused or
// unreachable, a host or proxy name that does not resolve); anything else,
// TLS failures included.
FailureKind failure_kind(int curl_code);

}  // namespace platform::http
