/*
 * Sorts a libcurl result code into the three FailureKind values that send reports.
 */
#include "platform/http/failure_kind.h"

#include <curl/curl.h>

namespace platform::http {

FailureKind failure_kind(int curl_code) {
  switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::connect;
    // Every other code, TLS errors included, lands here.
    default:
      return FailureKind::other;
  }
}

}  // namespace platform::http
