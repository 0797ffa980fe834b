/*
 * Checks the HTTP client against a local HTTPS test server that uses a test CA. Each test builds a
 * client with make_client and calls send, and the server records every request it receives so the
 * test can inspect it. The tests cover headers and bodies for GET, POST and PATCH, any status
 * counted as a reply, redirects not followed, and bodies streamed to a callback that can stop.
 * They also cover failures after a complete head, reported in the reply's body while status and
 * headers are kept, and the body size cap. Finally they cover transport failures sorted by kind,
 * CA file checks, refused header values, and libcurl codes mapped to kinds.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/http/client.h"
#include "platform/http/failure_kind.h"
#include "support/https_server.h"
#include "support/refused_port.h"
#include "support/test_pki.h"

namespace http = platform::http;
using testsupport::HttpsServer;
using testsupport::Reply;
using namespace std::chrono_literals;

namespace {

// Both secrets contain the word "private", so the tests can search descriptions for that one word.
constexpr const char* kSecretHeader = "Bearer header-value-that-must-stay-private";
constexpr const char* kSecretBody = R"({"password":"body-that-must-stay-private"})";

http::Client client_for(const http::ClientOptions& options) {
  auto client = http::make_client(options);
  EXPECT_TRUE(client) << client.error();
  // On failure it returns a default Client; the EXPECT has already recorded the error.
  return client ? *client : http::Client{};
}

TEST(HttpClient, GetSendsHeadersAndReadsTheReply) {
  HttpsServer server;
  server.on("GET", "/api/desktop/v1/cases", Reply{200, R"({"cases":[]})", "application/json", {}, {}, {}});
  http::Request request;
  request.url = server.origin() + "/api/desktop/v1/cases?limit=1000&offset=0";
  request.headers = {{"Authorization", "Bearer abc"}, {"apikey", "key-1"}};

  const auto reply = http::send(client_for(server.client_options()), request);
  ASSERT_TRUE(reply) << reply.error().description;
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"({"cases":[]})");

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/api/desktop/v1/cases?limit=1000&offset=0");
  EXPECT_EQ(seen[0].header("User-Agent"), "veltrix-tests");
  // The header was sent as "Authorization" and is looked up here in lower case.
  EXPECT_EQ(seen[0].header("authorization"), "Bearer abc");
  EXPECT_EQ(seen[0].header("apikey"), "key-1");
  // A GET sends no body.
  EXPECT_TRUE(seen[0].body.empty());
}

TEST(HttpClient, PostAndPatchSendTheBodyBytesAndContentType) {
  HttpsServer server;
  server.on("POST", "/rest/v1/ai_messages", Reply{201, "", "text/plain", {}, {}, {}});
  server.on("PATCH", "/rest/v1/ai_threads", Reply{204, "", "text/plain", {}, {}, {}});
  // Nine bytes including a zero byte, CR, LF and 0xFF. The explicit length keeps the zero byte
  // from ending the string.
  const std::string binary("a\0b\r\n\xe5\xb7\xb2\xff", 9);
  struct Case {
    http::Method method;
    const char* method_name;
    const char* path;
    std::string body;
    const char* content_type;
    long status;
  };
  const Case cases[] = {
      {http::Method::post, "POST", "/rest/v1/ai_messages", R"([{"role":"user"}])", "application/json", 201},
      {http::Method::patch, "PATCH", "/rest/v1/ai_threads?id=eq.1", R"({"updated_at":"x"})", "application/json", 204},
      {http::Method::post, "POST", "/rest/v1/ai_messages", binary, "application/octet-stream", 201},
      {http::Method::post, "POST", "/rest/v1/ai_messages", "", "", 201},
      {http::Method::patch, "PATCH", "/rest/v1/ai_threads", "", "", 204},
  };
  const http::Client client = client_for(server.client_options());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method_name) + " " + c.path);
    server.clear_requests();
    http::Request request;
    request.method = c.method;
    request.url = server.origin() + c.path;
    request.body = c.body;
    request.content_type = c.content_type;
    request.headers = {{"Prefer", "return=minimal"}};
    const auto reply = http::send(client, request);
    ASSERT_TRUE(reply) << reply.error().description;
    EXPECT_EQ(reply->status, c.status);

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method_name);
    EXPECT_EQ(seen[0].target, c.path);
    EXPECT_EQ(seen[0].body, c.body);
    // The body and content type must arrive byte for byte.
    EXPECT_EQ(seen[0].header("Content-Type"), c.content_type);
    // An empty content type means no Content-Type header at all, not an empty one.
    EXPECT_EQ(seen[0].has_header("Content-Type"), *c.content_type != '\0');
    EXPECT_EQ(seen[0].header("Prefer"), "return=minimal");
    // No Expect header may be sent with these bodies.
    EXPECT_FALSE(seen[0].has_header("Expect"));
  }
}

TEST(HttpClient, AnyStatusIsAResponseAndRedirectsAreNotFollowed) {
  HttpsServer server;
  server.on("GET", "/moved", Reply{302, "", "text/plain", {{"Location", "/elsewhere"}}, {}, {}});
  server.on("GET", "/elsewhere", Reply{200, "followed", "text/plain", {}, {}, {}});
  server.on("GET", "/broken", Reply{503, "<html>down</html>", "text/html", {}, {}, {}});
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  // The 302 comes back as is, without going to its Location. /unknown has no handler and gets 404.
  const Case cases[] = {{"/moved", 302, ""}, {"/broken", 503, "<html>down</html>"}, {"/unknown", 404, ""}};
  const http::Client client = client_for(server.client_options());
  for (const Case& c : cases) {
    http::Request request;
    request.url = server.origin() + c.path;
    const auto reply = http::send(client, request);
    ASSERT_TRUE(reply) << reply.error().description;
    EXPECT_EQ(reply->status, c.status) << c.path;
    EXPECT_EQ(reply->body, c.body) << c.path;
  }
  // Three requests and none for /elsewhere: the redirect was not followed.
  EXPECT_EQ(server.request_count(), 3u);
}

TEST(HttpClient, StreamsTheBodyAsItArrivesAndTheReaderCanStop) {
  HttpsServer server;
  server.on("POST", "/api/chat", [](const testsupport::RecordedRequest&, Reply& reply) {
    reply.content_type = "text/event-stream";
    reply.chunks = {"data: one\n", "data: two\n", "data: three\n"};
    // The 100 ms gaps make the chunks arrive separately, so the callback runs more than once.
    reply.chunk_delay = 100ms;
  });
  const http::Client client = client_for(server.client_options());
  http::Request request;
  request.method = http::Method::post;
  request.url = server.origin() + "/api/chat";

  std::vector<std::string> chunks;
  request.on_body_chunk = [&](std::string_view chunk) {
    chunks.emplace_back(chunk);
    return true;
  };
  const auto reply = http::send(client, request);
  ASSERT_TRUE(reply) << reply.error().description;
  EXPECT_EQ(reply->status, 200);
  // With a callback set, the chunks go to it and the reply body stays empty.
  EXPECT_EQ(reply->body, "");
  ASSERT_GE(chunks.size(), 2u);
  std::string whole;
  for (const auto& c : chunks) whole += c;
  EXPECT_EQ(whole, "data: one\ndata: two\ndata: three\n");

  int calls = 0;
  // Returns false on its first call, which tells the client to stop reading.
  request.on_body_chunk = [&](std::string_view) { return ++calls < 1; };
  const auto stopped = http::send(client, request);
  ASSERT_TRUE(stopped) << stopped.error().description;
  EXPECT_EQ(stopped->status, 200);
  // Stopping early counts as a body failure of kind other, while the status is still reported.
  ASSERT_FALSE(stopped->body);
  EXPECT_EQ(stopped->body.error().kind, http::FailureKind::other);
  EXPECT_EQ(calls, 1);
}

// A head that came whole is a response, whatever then happens to its body.
TEST(HttpClient, ABodyCutShortOrStallingIsABodyFailureAfterTheHead) {
  HttpsServer server;
  const std::string body(400, 'x');
  using testsupport::BodyFault;
  struct Case {
    const char* name;
    Reply reply;
    http::FailureKind kind;
  };
  const std::vector<std::pair<std::string, std::string>> traced = {{"X-Trace", "t-1"}};
  // Each gap of the trickle is shorter than the time-out; the whole body is not.
  const Case cases[] = {
      {"cut short", {200, body, "application/json", traced, {}, {}, BodyFault::cut_short, 28}, http::FailureKind::other},
      {"cut short, error status", {429, body, "application/json", traced, {}, {}, BodyFault::cut_short, 28},
       http::FailureKind::other},
      {"cut short before any byte", {200, body, "application/json", traced, {}, {}, BodyFault::cut_short, 0},
       http::FailureKind::other},
      {"stalls past the time-out", {200, body, "application/json", traced, {}, {}, BodyFault::stalls, 28},
       http::FailureKind::timeout},
      {"stalls, error status", {403, body, "application/json", traced, {}, {}, BodyFault::stalls, 28},
       http::FailureKind::timeout},
      {"trickles past the time-out", {200, "", "text/plain", traced, {"a", "b", "c", "d"}, 600ms, BodyFault::none, 0},
       http::FailureKind::timeout},
  };
  // With a 1-second time-out, the four chunks 600 ms apart take about 2.4 s in all. That is past
  // the limit, although no single gap is.
  const http::Client client = client_for(server.client_options(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply& reply = c.reply;
    server.on("GET", "/faulty", reply);
    http::Request request;
    request.url = server.origin() + "/faulty";
    request.headers = {{"Authorization", kSecretHeader}};
    const auto got = http::send(client, request);
    // The head arrived whole, so send succeeds and the failure sits in the body field.
    ASSERT_TRUE(got) << got.error().description;
    EXPECT_EQ(got->status, reply.status);
    ASSERT_FALSE(got->body);
    EXPECT_EQ(got->body.error().kind, c.kind) << got->body.error().description;
    // The body failure must not repeat the request's Authorization value.
    EXPECT_EQ(got->body.error().description.find("header-value"), std::string::npos);
    bool seen = false;
    // Headers from the head are kept even though the body failed.
    for (const auto& [name, value] : got->headers) seen = seen || (name == "X-Trace" && value == "t-1");
    EXPECT_TRUE(seen);
  }
}

// A body is kept up to the cap, with a length given ahead or in chunks; one
// byte more is a body failure.
TEST(HttpClient, ABodyPastTheCapIsABodyFailure) {
  HttpsServer server;
  const std::string most(http::MAX_BODY_BYTES, 'a');
  const std::string half(http::MAX_BODY_BYTES / 2, 'b');
  const struct {
    const char* name;
    Reply reply;
    bool read;
  } cases[] = {
      {"at the cap", {200, most, "text/plain", {}, {}, {}}, true},
      {"past the cap", {200, most + "a", "text/plain", {}, {}, {}}, false},
      {"past the cap in chunks", {200, "", "text/plain", {}, {half, half, "b"}, {}}, false},
  };
  // A 60-second limit leaves time to move 64 MiB.
  const http::Client client = client_for(server.client_options(60));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/big", c.reply);
    http::Request request;
    request.url = server.origin() + "/big";
    const auto got = http::send(client, request);
    ASSERT_TRUE(got) << got.error().description;
    EXPECT_EQ(got->status, 200);
    ASSERT_EQ(got->body.has_value(), c.read) << (got->body ? "" : got->body.error().description);
    if (c.read) {
      EXPECT_EQ(got->body->size(), http::MAX_BODY_BYTES);
    } else {
      EXPECT_EQ(got->body.error().kind, http::FailureKind::other);
      // The description states the cap as 64 MiB.
      EXPECT_EQ(got->body.error().description, "the reply body is longer than 64 MiB");
    }
  }
}

// Every way of getting no response, with a request that carries a private
// header value and body: the kind, a word of the description, and no leak.
TEST(HttpClient, TransportFailuresAreClassifiedAndDescribedWithoutSecrets) {
  HttpsServer server;
  server.on("POST", "/slow", [&server](const testsupport::RecordedRequest&, Reply& reply) {
    // The handler sleeps 10 s, far past the 1-second time-out of the first case.
    server.sleep_for(10s);
    reply.body = "too late";
  });
  server.on("POST", "/ok", Reply{200, "fine", "text/plain", {}, {}, {}});

  http::ClientOptions wrong_ca = server.client_options(5);
  // Trusting only a CA that did not sign the server's certificate.
  wrong_ca.extra_ca_file = testsupport::wrong_ca_file();
  http::ClientOptions system_store = server.client_options(5);
  system_store.extra_ca_file.clear();
  // The test CA is dropped and only the system store is trusted, so the server's certificate must
  // fail.
  system_store.trust_only_extra_ca = false;

  struct Case {
    const char* name;
    http::ClientOptions options;
    std::string url;
    http::FailureKind kind;
    const char* mentions;
  };
  const std::string refused = "https://127.0.0.1:" + std::to_string(testsupport::refused_port()) + "/ok";
  const Case cases[] = {
      {"handler sleeps past the time-out", server.client_options(1), server.origin() + "/slow",
       http::FailureKind::timeout, "imeout"},
      {"refused port", server.client_options(5), refused, http::FailureKind::connect, "onnect"},
      {"server certificate from an unknown CA", wrong_ca, server.origin() + "/ok", http::FailureKind::other,
       "certificate"},
      {"test CA not in the system store", system_store, server.origin() + "/ok", http::FailureKind::other,
       "certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    http::Request request;
    request.method = http::Method::post;
    request.url = c.url;
    request.headers = {{"Authorization", kSecretHeader}};
    request.body = kSecretBody;
    request.content_type = "application/json";
    const auto reply = http::send(client_for(c.options), request);
    // Every case must fail before any response.
    ASSERT_FALSE(reply) << reply->status;
    EXPECT_EQ(reply.error().kind, c.kind);
    EXPECT_NE(reply.error().description.find(c.mentions), std::string::npos) << reply.error().description;
    // Neither the header value nor the body may show up, since both contain "private".
    EXPECT_EQ(reply.error().description.find("private"), std::string::npos) << reply.error().description;
  }
}

TEST(HttpClient, ExtraCaIsTrustedBesidesTheSystemStore) {
  HttpsServer server;
  server.on("GET", "/ok", Reply{200, "fine", "text/plain", {}, {}, {}});
  http::ClientOptions options = server.client_options();
  // The extra CA stays trusted while the system store is added as well.
  options.trust_only_extra_ca = false;
  http::Request request;
  request.url = server.origin() + "/ok";
  const auto reply = http::send(client_for(options), request);
  ASSERT_TRUE(reply) << reply.error().description;
  EXPECT_EQ(reply->body, "fine");
}

TEST(HttpClient, LocalhostMatchesTheServerCertificate) {
  HttpsServer server;
  server.on("GET", "/ok", Reply{200, "fine", "text/plain", {}, {}, {}});
  http::Request request;
  // The certificate must also match the name localhost, not only 127.0.0.1.
  request.url = "https://localhost:" + std::to_string(server.port()) + "/ok";
  const auto reply = http::send(client_for(server.client_options()), request);
  // localhost may resolve to ::1 first; the server listens on 127.0.0.1 only.
  if (!reply && reply.error().kind == http::FailureKind::connect) GTEST_SKIP() << reply.error().description;
  ASSERT_TRUE(reply) << reply.error().description;
  EXPECT_EQ(reply->body, "fine");
}

TEST(HttpClient, HeadersThatCouldSplitTheRequestAreRefusedUnsent) {
  HttpsServer server;
  const http::Client client = client_for(server.client_options());
  // A CR or LF in a value, a space or colon in a name, and an empty name are each refused.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"Authorization", "Bearer private\r\nX-Injected: 1"},
      {"Authorization", "Bearer private\n"},
      {"Bad Name", "private"},
      {"Bad:Name", "private"},
      {"", "private"},
  };
  for (const auto& header : bad) {
    http::Request request;
    request.url = server.origin() + "/ok";
    request.headers = {header};
    const auto reply = http::send(client, request);
    ASSERT_FALSE(reply) << header.first;
    EXPECT_EQ(reply.error().kind, http::FailureKind::other);
    // Even the refusal's description must not repeat the header value.
    EXPECT_EQ(reply.error().description.find("private"), std::string::npos);
  }
  http::Request request;
  request.url = server.origin() + "/ok";
  request.content_type = "text/plain\r\nX-Injected: 1";
  EXPECT_FALSE(http::send(client, request));
  // None of these requests, the bad content type included, reaches the server.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, MakeClientChecksTheExtraCaFile) {
  // The process id keeps the folder apart from other runs.
  const auto folder = std::filesystem::temp_directory_path() / ("veltrix-http-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string not_pem = (folder / "not-a-ca.pem").string();
  std::ofstream(not_pem) << "just text\n";
  const std::string missing = (folder / "missing.pem").string();

  struct Case {
    std::string file;
    bool trust_only;
    bool ok;
    std::string mentions;
  };
  // Trusting only the extra CA needs a file: an empty path then fails with a mention of CA. An
  // empty path is fine when the system store is used. A missing file, a file that is not PEM, and
  // a folder are refused, and the description names the path.
  const Case cases[] = {
      {testsupport::test_ca_file(), true, true, ""},
      {testsupport::test_ca_file(), false, true, ""},
      {"", false, true, ""},
      {missing, false, false, missing},
      {not_pem, true, false, not_pem},
      {folder.string(), false, false, folder.string()},
      {"", true, false, "CA"},
  };
  for (const Case& c : cases) {
    http::ClientOptions options;
    options.extra_ca_file = c.file;
    options.trust_only_extra_ca = c.trust_only;
    const auto client = http::make_client(options);
    EXPECT_EQ(client.has_value(), c.ok) << c.file;
    if (client) {
      // On success the client keeps the path as given.
      EXPECT_EQ(client->options.extra_ca_file, c.file);
    } else {
      EXPECT_NE(client.error().find(c.mentions), std::string::npos) << client.error();
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(HttpClient, FailureKindsOfLibraryCodes) {
  struct Case {
    CURLcode code;
    http::FailureKind kind;
  };
  // Only time-outs and failures to connect or to resolve a host or proxy get their own kinds.
  // Verification, TLS, receive, empty-reply and URL errors all fall under other.
  const Case cases[] = {
      {CURLE_OPERATION_TIMEDOUT, http::FailureKind::timeout},
      {CURLE_COULDNT_CONNECT, http::FailureKind::connect},
      {CURLE_COULDNT_RESOLVE_HOST, http::FailureKind::connect},
      {CURLE_COULDNT_RESOLVE_PROXY, http::FailureKind::connect},
      {CURLE_PEER_FAILED_VERIFICATION, http::FailureKind::other},
      {CURLE_SSL_CONNECT_ERROR, http::FailureKind::other},
      {CURLE_RECV_ERROR, http::FailureKind::other},
      {CURLE_GOT_NOTHING, http::FailureKind::other},
      {CURLE_URL_MALFORMAT, http::FailureKind::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(http::failure_kind(c.code), c.kind) << curl_easy_strerror(c.code);
  }
}

}  // namespace
