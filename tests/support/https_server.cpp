/*
 * Runs a cpp-httplib TLS server on a loopback port in a background thread, using the server
 * certificate from the test PKI. Requests of all six registered methods go through one lambda.
 * record copies the request, and serve appends it to requests_ under mutex_, wakes any waiters and
 * looks up a handler by "METHOD path". The Reply the handler fills becomes a plain, chunked or
 * deliberately broken response. mutex_ and changed_ are shared by recording, by tests waiting for
 * requests, and by sleep_for, which stop wakes by setting stopping_, so stalled handlers return
 * before the server thread is joined.
 */
#include "support/https_server.h"

#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <stdexcept>

#include "support/test_pki.h"
#include "platform/text/text.h"

namespace testsupport {

namespace {


// What the library adds to the request headers itself.
bool added_by_library(const std::string& name) {
  // These are dropped so that the recorded headers hold only what the client sent.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

std::string route_key(const std::string& method, const std::string& path) { return method + " " + path; }

RecordedRequest record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.target = req.target;
  // Without a '?', find returns npos and substr keeps the whole target.
  r.path = req.target.substr(0, req.target.find('?'));
  for (const auto& [name, value] : req.headers) {
    if (!added_by_library(name)) r.headers.emplace_back(name, value);
  }
  r.body = req.body;
  return r;
}

constexpr auto kServerTimeout = std::chrono::seconds(3);

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (platform::text::equal_ignoring_ascii_case(n, name)) return v;
  }
  return {};
}

bool RecordedRequest::has_header(std::string_view name) const {
  for (const auto& header : headers) {
    if (platform::text::equal_ignoring_ascii_case(header.first, name)) return true;
  }
  return false;
}

// The body starts with an unfinished JSON object padded with spaces, and only the first 28 bytes
// are sent before the fault.
Reply faulty_reply(int status, BodyFault fault, std::size_t size) {
  Reply r;
  r.status = status;
  r.body = std::string(size, ' ');
  r.body.replace(0, 28, R"({"message":"half of a reply)");
  r.body_fault = fault;
  r.fault_after_bytes = 28;
  return r;
}

struct HttpsServer::Impl {
  httplib::SSLServer server;
  // The server is built from the shared test PKI files, so the first server also creates them.
  Impl() : server(test_pki().server_cert_file.c_str(), test_pki().server_key_file.c_str()) {}
};

HttpsServer::HttpsServer() {
  // A client that gives up early makes the server write to a closed socket.
  static const bool ignore_sigpipe = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
  (void)ignore_sigpipe;

  impl_ = std::make_unique<Impl>();
  httplib::SSLServer& server = impl_->server;
  if (!server.is_valid()) throw std::runtime_error("HttpsServer: cannot set up TLS");
  // These time-outs bound how long a server thread waits on a silent client; an idle keep-alive
  // connection closes after one second.
  server.set_read_timeout(kServerTimeout);
  server.set_write_timeout(kServerTimeout);
  server.set_keep_alive_timeout(1);

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    const RecordedRequest request = record(req);
    Reply reply;
    serve(request, reply);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.body_fault != BodyFault::none) {
      // sent is clamped so a body shorter than fault_after_bytes is never read past its end.
      const std::size_t sent = std::min(reply.fault_after_bytes, reply.body.size());
      // The head announces the full body length, but the provider writes only the first part, at
      // offset 0. Returning false makes the library drop the connection with the rest missing. For
      // stalls, sleep_for first waits five minutes, or until stop wakes it.
      res.set_content_provider(
          reply.body.size(), reply.content_type,
          [this, part = reply.body.substr(0, sent), fault = reply.body_fault](std::size_t offset, std::size_t,
                                                                                  httplib::DataSink& sink) {
            if (offset == 0 && !part.empty() && !sink.write(part.data(), part.size())) return false;
            if (fault == BodyFault::stalls) sleep_for(std::chrono::minutes(5));
            return false;  // the connection closes with the body unfinished
          });
      return;
    }
    // Without chunks, the whole body goes out with a Content-Length.
    if (reply.chunks.empty()) {
      res.set_content(reply.body, reply.content_type);
      return;
    }
    // The chunks are moved into the provider, and the delay between them also uses sleep_for, so
    // stop cuts the stream short instead of waiting out the delays.
    res.set_chunked_content_provider(
        reply.content_type, [this, chunks = std::move(reply.chunks), delay = reply.chunk_delay](
                                std::size_t, httplib::DataSink& sink) {
          for (std::size_t i = 0; i < chunks.size(); ++i) {
            if (i > 0 && delay.count() > 0 && !sleep_for(delay)) return false;
            if (!sink.write(chunks[i].data(), chunks[i].size())) return false;
          }
          sink.done();
          return true;
        });
  };
  // ".*" sends every path of these methods to handle; matching on the exact path happens in serve.
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Patch(".*", handle);
  server.Delete(".*", handle);
  server.Options(".*", handle);

  // The port is known before the listening thread starts, so origin() is valid as soon as the
  // constructor returns.
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("HttpsServer: cannot bind to 127.0.0.1");
  // server lives in impl_, which outlives the thread because stop joins it in the destructor.
  thread_ = std::thread([&server] { server.listen_after_bind(); });
  // stop() only takes effect once the loop runs, so wait for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::terminate();  // the thread cannot be stopped or joined
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HttpsServer::~HttpsServer() { stop(); }

// The request is recorded and waiters are notified under the lock before the handler runs, so
// wait_for_requests sees it even while the handler is slow. The handler is copied out and run
// without the lock, so a concurrent on() cannot change it during the call.
void HttpsServer::serve(const RecordedRequest& request, Reply& reply) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    changed_.notify_all();
    if (auto found = routes_.find(route_key(request.method, request.path)); found != routes_.end()) {
      handler = found->second;
    }
  }
  if (!handler) {
    // A route that was never registered gets a 404 with an empty body.
    reply.status = 404;
    reply.content_type = "text/plain";
    return;
  }
  try {
    handler(request, reply);
  } catch (const std::exception& e) {
    // A throwing handler produces a 500 with the exception text as plain text, replacing any
    // partly filled reply as a whole.
    reply = Reply{500, std::string("test handler threw: ") + e.what(), "text/plain", {}, {}, {}, {}, 0};
  }
}

void HttpsServer::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[route_key(method, path)] = std::move(handler);
}

void HttpsServer::on(const std::string& method, const std::string& path, Reply reply) {
  // The reply is copied into the lambda and assigned on each request, so the route gives the same
  // answer every time.
  on(method, path, [reply = std::move(reply)](const RecordedRequest&, Reply& out) { out = reply; });
}

std::string HttpsServer::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

const std::string& HttpsServer::ca_file() const { return test_ca_file(); }

platform::http::ClientOptions HttpsServer::client_options(long timeout_secs) const {
  platform::http::ClientOptions options;
  options.timeout_secs = timeout_secs;
  options.user_agent = "veltrix-tests";
  options.extra_ca_file = ca_file();
  options.trust_only_extra_ca = true;
  return options;
}

std::vector<RecordedRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HttpsServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void HttpsServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool HttpsServer::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate guards against spurious wakeups and returns at once if enough requests were
  // already recorded.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

bool HttpsServer::sleep_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // Returns false when stopping_ is set, whether before the call or during the wait, and true once
  // the full duration has passed.
  return !changed_.wait_for(lock, duration, [&] { return stopping_; });
}

void HttpsServer::stop() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set and broadcast before the server is stopped and joined, so handlers sleeping
    // in sleep_for return instead of holding their threads.
    stopping_ = true;
    changed_.notify_all();
  }
  if (impl_) impl_->server.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace testsupport
