#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace platform::http {

// What every request made with one client shares.
struct ClientOptions {
  long timeout_secs = 30;          // bounds each whole request
  std::string user_agent;          // empty: the library's own
  std::string extra_ca_file;       // trusted besides the system store; empty for none
  bool trust_only_extra_ca = false;  // tests: trust the extra CA file and nothing else
};

// A client holds no connection: every request opens a fresh handle. Build
// it with make_client, which reads the extra CA file.
struct Client {
  ClientOptions options;
  std::string extra_ca_pem;  // the extra CA certificates, read by make_client
};

// Fails with the library's description when TLS or the library cannot be
// set up, or the extra CA file cannot be read.
Outcome<Client> make_client(ClientOptions options);

enum class Method { get, post, patch };

// The most of a reply body that a request keeps; a longer one fails to
// read (a body failure of kind other).
inline constexpr std::size_t MAX_BODY_BYTES = std::size_t{64} << 20;

struct Request {
  Method method = Method::get;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::string body;          // sent for POST and PATCH
  std::string content_type;  // sent as Content-Type when not empty
  // When set, receives the body as it arrives instead of Response::body;
  // returning false aborts the transfer (a body failure of kind other).
  std::function<bool(std::string_view chunk)> on_body_chunk;
};

// timeout: the total time-out ran out (tested first). connect: the server
// could not be reached (refused, unreachable, a host or proxy name that does
// not resolve). other: everything else, TLS failures included.
enum class FailureKind { timeout, connect, other };

// Why a request failed. The description is the library's; it never holds a
// header or body.
struct Failure {
  FailureKind kind = FailureKind::other;
  std::string description;
};
using TransportFailure = Failure;  // no response head came
using BodyFailure = Failure;       // the head came, the body did not arrive whole

struct Response {
  long status = 0;
  // The whole body (empty when the request streamed it), or why it could not
  // be read: cut short, the time-out ran out while it arrived (kind timeout),
  // longer than MAX_BODY_BYTES, or the chunk reader stopped the transfer.
  std::expected<std::string, BodyFailure> body;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value, as received
};

// How a caller tells the three cases apart, for `auto r = send(...)`:
//   !r               no response at all: r.error() (a TransportFailure);
//   r && !r->body    a response head (r->status, r->headers) but no whole
//                    body: r->body.error() (a BodyFailure);
//   r && r->body     the whole response: r->status and *r->body.
// No redirect is followed; proxies come from the environment. A header name
// or value that could split the request (line breaks, NUL) is refused unsent.
std::expected<Response, TransportFailure> send(const Client& client, const Request& request);

}  // namespace platform::http
