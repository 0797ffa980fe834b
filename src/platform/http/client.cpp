/*
 * Sends one HTTP request per call through a fresh libcurl easy handle, using a Client that
 * make_client has checked. send validates and assembles the header list, points libcurl at the
 * request body and at two callback sinks, then runs the transfer. read_head_line keeps only the
 * final response head in a HeadSink. write_body either hands chunks to the caller's reader or
 * collects up to MAX_BODY_BYTES in a string. Afterwards, whether a complete head arrived decides
 * between a transport failure and a Response whose body may itself hold a failure.
 */
#include "platform/http/client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include "platform/http/extra_ca.h"
#include "platform/http/failure_kind.h"
#include "platform/text/text.h"

namespace platform::http {

namespace {

// call_once runs curl_global_init a single time even when several threads arrive first; later
// calls return the stored result, so a failed setup makes every later make_client and send fail
// too.
CURLcode global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// A header line that cannot smuggle a second header or end the head early.
bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // Space, control bytes, DEL, non-ASCII bytes and ':' are refused; a colon in the name would
    // move the point where libcurl and the server split name from value.
    if (c <= 0x20 || c >= 0x7f || c == ':') return false;
  }
  return true;
}

bool valid_header_value(std::string_view value) {
  // The explicit length 3 keeps the NUL in the set; built from the literal alone, the view would
  // stop at the NUL and search only for CR and LF.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}


bool append(HeaderList& list, const std::string& line) {
  // On success curl_slist_append returns the list's head, which now owns every node, so the old
  // pointer is released before reset to avoid freeing the nodes; on null the list keeps what it
  // had and stays owned.
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// Collects the head of the final response; a 1xx head is replaced by the next.
struct HeadSink {
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for a 1xx status, so the blank line ending that head does not mark the response complete.
  bool interim = false;
  bool complete = false;
};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// libcurl calls this once per head line, status line and closing blank line included; returning
// anything but n would abort the transfer.
size_t read_head_line(char* data, size_t size, size_t count, void* user) {
  auto* head = static_cast<HeadSink*>(user);
  const size_t n = size * count;
  // Trimming strips the CRLF, so the blank line that ends a head becomes empty.
  const std::string_view line = trim_blanks(std::string_view(data, n));
  if (line.starts_with("HTTP/")) {
    // A status line starts a new head: "HTTP/1.1 200 OK".
    head->headers.clear();
    head->complete = false;
    const std::size_t space = line.find(' ');
    // "HTTP/1.1 100 Continue" has "100 Continue" after its first space and counts as interim;
    // "HTTP/2 200" does not.
    head->interim = space != std::string_view::npos && line.substr(space + 1).starts_with("1");
  } else if (line.empty()) {
    // send reads complete to tell a failure before the final head from a failure while its body
    // arrived.
    if (!head->interim) head->complete = true;
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    // The split is at the first colon, so "Date: 10:00" keeps "10:00" as the value; a line without
    // any colon is dropped.
    head->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
  }
  return n;
}

struct BodySink {
  std::string* body = nullptr;
  const std::function<bool(std::string_view)>* on_chunk = nullptr;
  bool stopped_by_reader = false;
  bool too_long = false;
  std::exception_ptr error;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  try {
    // With a reader set, nothing is stored, so MAX_BODY_BYTES does not bound a streamed body.
    if (*sink->on_chunk) {
      if (!(*sink->on_chunk)(std::string_view(data, n))) {
        sink->stopped_by_reader = true;
        return 0;
      }
    } else {
      // Written as a subtraction, which cannot wrap because the kept body never exceeds the bound:
      // with 10 bytes of room left, an 11-byte chunk is refused.
      if (n > MAX_BODY_BYTES - sink->body->size()) {
        sink->too_long = true;
        // Returning fewer bytes than n makes libcurl abort with a write error; the flags tell send
        // which cause it was.
        return 0;
      }
      sink->body->append(data, n);
    }
  } catch (...) {
    sink->error = std::current_exception();
    return 0;
  }
  return n;
}

CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* user) {
  const auto* pem = static_cast<const std::string*>(user);
  // libcurl calls this with the connection's SSL_CTX before the handshake; any code other than
  // CURLE_OK fails the transfer.
  return add_ca_certificates(ssl_ctx, *pem) ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

std::unexpected<Failure> failure(FailureKind kind, std::string description) {
  return std::unexpected(Failure{kind, std::move(description)});
}

// The summary of the code, then the detail, unless the detail already says it.
std::string describe(CURLcode code, const char* error_buffer) {
  // With summary "X" and detail "X at host", the result is just the detail; with detail "Y" it is
  // "X: Y"; with no detail, just "X".
  std::string description = curl_easy_strerror(code);
  const std::string detail = error_buffer;
  if (detail.find(description) != std::string::npos) return detail;
  if (!detail.empty()) description += ": " + detail;
  return description;
}

}  // namespace

Outcome<Client> make_client(ClientOptions options) {
  if (const CURLcode code = global_init(); code != CURLE_OK) {
    return fail(std::string("cannot set up the HTTP library: ") + curl_easy_strerror(code));
  }
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // A libcurl without TLS support is refused here, so https URLs do not fail later on every
  // request.
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return fail("the HTTP library was built without TLS");
  }
  if (options.timeout_secs < 0) return fail("the request time-out is negative");
  if (!valid_header_value(options.user_agent)) return fail("the user agent holds a line break");
  Client client;
  // The extra CA file is read and checked once; send then adds its text at each handshake.
  if (!options.extra_ca_file.empty()) {
    Outcome<std::string> pem = read_ca_file(options.extra_ca_file);
    if (!pem) return fail(pem.error());
    client.extra_ca_pem = std::move(*pem);
  } else if (options.trust_only_extra_ca) {
    return fail("trusting only the extra CA needs an extra CA file");
  }
  client.options = std::move(options);
  return client;
}

std::expected<Response, TransportFailure> send(const Client& client, const Request& request) {
  if (const CURLcode code = global_init(); code != CURLE_OK) {
    return failure(FailureKind::other, curl_easy_strerror(code));
  }
  Easy easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return failure(FailureKind::other, "cannot create a request handle");
  CURL* h = easy.get();

  HeaderList headers(nullptr, &curl_slist_free_all);
  // Tracks whether any Content-Type will go out, from content_type or a caller's header, so the
  // empty one that suppresses libcurl's default is added only when none is present.
  bool has_content_type = !request.content_type.empty();
  for (const auto& [name, value] : request.headers) {
    // The text names neither the header nor its value: either may be a secret.
    if (!valid_header_name(name) || !valid_header_value(value)) {
      return failure(FailureKind::other, "a request header has an invalid name or a line break in its value");
    }
    if (platform::text::equal_ignoring_ascii_case(name, "Content-Type")) has_content_type = true;
    // "Name;" is libcurl's way of sending a header with an empty value.
    if (!append(headers, value.empty() ? name + ";" : name + ": " + value)) {
      return failure(FailureKind::other, "out of memory");
    }
  }
  if (!valid_header_value(request.content_type)) {
    return failure(FailureKind::other, "the content type has a line break");
  }
  // POST and PATCH always send the body, even an empty one.
  const bool has_body = request.method != Method::get;
  bool ok = true;
  if (!request.content_type.empty()) {
    ok = append(headers, "Content-Type: " + request.content_type);
  } else if (has_body && !has_content_type) {
    ok = append(headers, "Content-Type:");  // no made-up form type
  }
  ok = ok && append(headers, "Expect:");  // no 100-continue round trip
  if (!ok) return failure(FailureKind::other, "out of memory");

  // libcurl writes its detail text here; the buffer, body and sink are locals that must outlive
  // curl_easy_perform.
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::string body;
  BodySink sink;
  sink.body = &body;
  sink.on_chunk = &request.on_body_chunk;

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its time-outs, which matters when requests run on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // libcurl reads 0 as no time-out at all; make_client refuses negative values.
  curl_easy_setopt(h, CURLOPT_TIMEOUT, client.options.timeout_secs);
  if (!client.options.user_agent.empty()) {
    curl_easy_setopt(h, CURLOPT_USERAGENT, client.options.user_agent.c_str());
  }
  if (client.options.trust_only_extra_ca) {
    // The CA file replaces the default bundle and the CA directory is cleared, so nothing else is
    // trusted; libcurl reads the file itself here, not extra_ca_pem.
    curl_easy_setopt(h, CURLOPT_CAINFO, client.options.extra_ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  } else if (!client.extra_ca_pem.empty()) {
    // The pointer is to the client's own field, so the client must outlive the call.
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &add_extra_ca);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &client.extra_ca_pem);
  }
  switch (request.method) {
    case Method::get:
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
      break;
    case Method::post:
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      break;
    case Method::patch:
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
      break;
  }
  if (has_body) {
    // The explicit size sends a body holding NUL bytes whole; libcurl uses the data in place, so
    // request.body must not change during the transfer.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  HeadSink head;
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &read_head_line);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &head);

  const CURLcode code = curl_easy_perform(h);
  // The reader's exception is rethrown before any result is built.
  if (sink.error) std::rethrow_exception(sink.error);
  // Any failure before a complete final head is a transport failure; once the head came, the
  // failure belongs to the body.
  if (code != CURLE_OK && !head.complete) return failure(failure_kind(code), describe(code, error_buffer));

  Response response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.headers = std::move(head.headers);
  if (code == CURLE_OK) {
    response.body = std::move(body);
  } else if (sink.stopped_by_reader) {
    response.body = failure(FailureKind::other, "the body reader stopped the transfer");
  } else if (sink.too_long) {
    response.body = failure(FailureKind::other, "the reply body is longer than 64 MiB");
  } else {
    response.body = failure(failure_kind(code), describe(code, error_buffer));
  }
  return response;
}

}  // namespace platform::http
