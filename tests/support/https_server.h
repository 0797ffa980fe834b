#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/http/client.h"

namespace testsupport {

// One request as the server received it. Header values come as cpp-httplib
// 0.11 parses them: percent escapes decoded ("%41" reads "A") and headers
// with an empty value left out.
struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string path;    // target up to the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of the header (names compared without case); empty when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// Faults of a body after a whole head, which announces the length of `body`:
// cut_short sends its first `fault_after_bytes` bytes and closes the
// connection; stalls sends them and then nothing until the server stops.
enum class BodyFault { none, cut_short, stalls };

// What a handler answers. With chunks, the body is sent in those pieces
// (chunked encoding), chunk_delay apart, and `body` is ignored.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> chunks;
  std::chrono::milliseconds chunk_delay{0};
  BodyFault body_fault = BodyFault::none;
  std::size_t fault_after_bytes = 0;
};

// A reply of `size` bytes whose body breaks off after 28 of them.
Reply faulty_reply(int status, BodyFault fault, std::size_t size = 400);

// A loopback HTTPS server on 127.0.0.1 with an ephemeral port and a
// certificate of the test CA. Routes are method + exact path (the query
// does not take part); anything else gets an empty 404. Every request is
// recorded, in order, before its handler runs. Stopped by the destructor.
class HttpsServer {
 public:
  using Handler = std::function<void(const RecordedRequest& request, Reply& reply)>;

  // Listening when the constructor returns; throws std::runtime_error when it cannot.
  HttpsServer();
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Adds or replaces the route. Handlers run on the server's threads.
  void on(const std::string& method, const std::string& path, Handler handler);
  void on(const std::string& method, const std::string& path, Reply reply);

  std::string origin() const;  // "https://127.0.0.1:PORT"
  int port() const { return port_; }
  const std::string& ca_file() const;

  // Options of a client that trusts exactly this server's CA.
  platform::http::ClientOptions client_options(long timeout_secs = 10) const;

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  void clear_requests();
  // Waits until at least n requests have arrived; false on time-out.
  bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const;

  // For handlers: sleeps, but wakes when the server stops. False when woken early.
  bool sleep_for(std::chrono::milliseconds duration);

  // Stops listening, wakes sleeping handlers and joins the server threads. Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, Handler> routes_;
  std::vector<RecordedRequest> requests_;

  void serve(const RecordedRequest& request, Reply& reply);
};

}  // namespace testsupport
