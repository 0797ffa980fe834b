/*
 * Drives WebKitWebDriver over HTTP with libcurl. start_driver spawns the driver on a free port
 * with its output discarded. attach and refused_session then post a session request through
 * post_session, and request sends each later command to /session/<id><path> and unwraps the W3C
 * "value" field. Every HTTP call goes through exchange, which uses a fresh curl handle each time,
 * bypasses any proxy and tells a refused connection apart from other failures. The session id and
 * the driver's pid are the state the methods share; the destructor ends the session, then
 * terminates and reaps the driver.
 */
#include "webdriver.h"

#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include <curl/curl.h>

// Passed to posix_spawnp so the driver inherits this process's environment.
extern char** environ;

namespace e2e {

namespace {

// libcurl write callback: appends each chunk to the std::string set as WRITEDATA; returning the
// full byte count tells curl the chunk was taken, since a smaller count would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One HTTP exchange with the driver.
struct Exchange {
  std::optional<std::pair<long, std::string>> answer;  // status and body
  bool unreachable = false;  // nothing was sent: the driver does not listen (yet)
};

// Both fields stay empty for any other curl error, such as a timeout, which the callers treat as a
// request the driver may have received.
Exchange exchange(const std::string& method, const std::string& url, const std::string& body,
                  std::chrono::milliseconds timeout) {
  CURL* curl = curl_easy_init();
  std::string response;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // curl reads a timeout of 0 as no limit, so at least 1 ms is set.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(timeout.count(), 1)));
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  // Only POST carries the body; GET and DELETE send none, although request always passes one.
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // The status stays 0 when no response came.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  Exchange out;
  // Any HTTP status counts as an answer, error statuses included.
  if (rc == CURLE_OK) out.answer = std::pair{status, response};
  out.unreachable = rc == CURLE_COULDNT_CONNECT;
  return out;
}

// Drops the unreachable flag, so callers of http see a refused connection and a timeout alike as
// no answer.
std::optional<std::pair<long, std::string>> http(const std::string& method, const std::string& url,
                                                 const std::string& body, std::chrono::milliseconds timeout) {
  return exchange(method, url, body, timeout).answer;
}

// A session request, sent again only while the driver does not listen yet
// or answers with a refusal: never after one that got no answer in time,
// since the driver may still be opening that session (and the program takes
// one automation session only). The first answer, or none within `timeout`.
std::optional<std::pair<long, std::string>> post_session(int port, const std::string& capabilities,
                                                         std::chrono::milliseconds timeout, bool again_if_refused) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/session";
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The deadline passed before another attempt could be made.
    if (left.count() <= 0) return std::nullopt;
    Exchange r = exchange("POST", url, capabilities, left);
    // Any failure other than a refused connection, such as a timeout, ends the loop, because the
    // request may already be in flight.
    if (!r.unreachable && !r.answer) return std::nullopt;
    if (r.answer && (r.answer->first == 200 || !again_if_refused)) return r.answer;
    // A refusal with less than 250 ms left is returned as it is rather than retried into the
    // deadline.
    if (r.answer && std::chrono::steady_clock::now() + std::chrono::milliseconds(250) >= until) return r.answer;
    // A refusal is retried after 250 ms, a driver that does not listen yet after 50 ms; with a
    // driver that starts listening after 1 s, about 20 connection attempts come before the first
    // POST it receives.
    std::this_thread::sleep_for(std::chrono::milliseconds(r.answer ? 250 : 50));
  }
}

}  // namespace

// The driver is only started here; whether it listens yet is found out later, by post_session,
// through refused connections.
Outcome<std::unique_ptr<WebDriver>> WebDriver::start_driver(int inspector_port) {
  std::unique_ptr<WebDriver> driver(new WebDriver());
  driver->port_ = free_port();
  std::string port_arg = "--port=" + std::to_string(driver->port_);
  std::string target_arg = "--target=127.0.0.1:" + std::to_string(inspector_port);
  char* argv[] = {const_cast<char*>("WebKitWebDriver"), port_arg.data(), target_arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The driver's stdout and stderr go to /dev/null so its log does not mix with the test's output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&driver->driver_, "WebKitWebDriver", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // On failure driver_ is still -1 and session_ is empty, so destroying the object sends no DELETE
  // and kills nothing.
  if (rc != 0) return fail("cannot start WebKitWebDriver");
  return driver;
}

namespace {

// For "veltrix-desktop" this gives
// {"capabilities":{"alwaysMatch":{"browserName":"veltrix-desktop"}}}.
std::string session_request(const std::string& browser_name) {
  return Json{{"capabilities", {{"alwaysMatch", {{"browserName", browser_name}}}}}}.dump();
}

}  // namespace

Outcome<std::unique_ptr<WebDriver>> WebDriver::attach(int inspector_port, const std::string& browser_name,
                                                      std::chrono::seconds timeout) {
  auto started = start_driver(inspector_port);
  if (!started) return fail(started.error());
  auto& driver = *started;
  // A refusal (the program's inspector not listening yet) is asked again.
  auto r = post_session(driver->port_, session_request(browser_name), timeout, true);
  if (!r) return fail("no answer from the driver to the session request");
  // Parsing does not throw: bad JSON becomes a discarded value, whose contains() is false, so it
  // falls through to the failure below.
  auto json = Json::parse(r->second, nullptr, false);
  if (r->first == 200 && json.contains("value") && json["value"].contains("sessionId")) {
    driver->session_ = json["value"]["sessionId"].get<std::string>();
    return std::move(driver);
  }
  // Returning destroys the driver object, which terminates the driver process.
  return fail("no session: " + r->second);
}

Outcome<Json> WebDriver::refused_session(int inspector_port, const std::string& browser_name) {
  auto driver = start_driver(inspector_port);
  if (!driver) return fail(driver.error());
  // The first answer is the one returned.
  auto r = post_session((*driver)->port_, session_request(browser_name), std::chrono::seconds(60), false);
  if (!r) return fail("no answer from the driver");
  auto json = Json::parse(r->second, nullptr, false);
  if (r->first == 200 || json.is_discarded() || !json.contains("value")) return fail("not refused: " + r->second);
  return json["value"];
}

// DELETE with an empty path ends the session itself; its result is ignored.
WebDriver::~WebDriver() {
  if (!session_.empty()) (void)request("DELETE", "");
  // The check skips the -1 left when the driver was never spawned.
  if (driver_ > 0) {
    kill(driver_, SIGTERM);
    int status = 0;
    // Reaps the terminated driver so it does not stay a zombie.
    waitpid(driver_, &status, 0);
  }
}

Outcome<Json> WebDriver::request(const std::string& method, const std::string& path, const Json& body) {
  std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/session/" + session_ + path;
  // A null body is sent as an empty JSON object.
  auto r = http(method, url, body.is_null() ? "{}" : body.dump(), std::chrono::seconds(60));
  if (!r) return fail("the driver did not answer " + method + " " + path);
  auto json = Json::parse(r->second, nullptr, false);
  if (json.is_discarded() || !json.contains("value")) return fail("bad driver answer: " + r->second);
  // An error status returns the driver's error value as text, such as {"error":"no such
  // window",...}.
  if (r->first != 200) return fail(json["value"].dump());
  return json["value"];
}

std::vector<std::string> WebDriver::handles() {
  auto r = request("GET", "/window/handles");
  // Any failure reads as no windows, so the polling callers simply try again on their next round.
  if (!r || !r->is_array()) return {};
  return r->get<std::vector<std::string>>();
}

Outcome<void> WebDriver::switch_to(const std::string& handle) {
  auto r = request("POST", "/window", Json{{"handle", handle}});
  if (!r) return fail(r.error());
  return {};
}

Outcome<Json> WebDriver::execute(const std::string& body, const Json& args) {
  return request("POST", "/execute/sync", Json{{"script", body}, {"args", args}});
}

Json WebDriver::invoke(const std::string& name, const Json& args) {
  // Driver failures are folded into the result as {"driver": message}, so a caller checking for
  // "ok" sees them as failures.
  auto r = execute(INVOKE_SCRIPT, Json::array({name, args}));
  if (!r) return Json{{"driver", r.error()}};
  return *r;
}

// Leaves the driver switched to the matching window; a handle that closed between listing and
// switching is skipped, and the list is read again every 100 ms for up to 30 s.
Outcome<std::string> WebDriver::window_with_label(const std::string& label) {
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < until;) {
    for (const auto& h : handles()) {
      if (!switch_to(h)) continue;
      // Pages without the shell object answer null and never match.
      auto r = execute("return window.__APP_SHELL__ ? window.__APP_SHELL__.label : null;");
      if (r && r->is_string() && *r == label) return h;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("no window with the label " + label);
}

Outcome<std::string> WebDriver::window_with_url(const std::string& prefix) {
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       std::chrono::steady_clock::now() < until;) {
    for (const auto& h : handles()) {
      if (!switch_to(h)) continue;
      // The current URL of the window just switched to.
      auto r = request("GET", "/url");
      if (r && r->is_string() && r->get<std::string>().starts_with(prefix)) return h;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("no window at " + prefix);
}

Outcome<void> WebDriver::navigate(const std::string& url) {
  auto r = request("POST", "/url", Json{{"url", url}});
  if (!r) return fail(r.error());
  return {};
}

Outcome<void> WebDriver::close_window() {
  // Closes the current window; the list of remaining handles that comes back is discarded.
  auto r = request("DELETE", "/window");
  if (!r) return fail(r.error());
  return {};
}

}  // namespace e2e
