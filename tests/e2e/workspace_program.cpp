/*
 * Starts the program in automation mode with a test HTTPS server as its backend and service, and
 * gives tests helpers that act on its windows through a WebDriver session. start_with_workspace
 * chooses the inspector port, passes it and the test trust settings in the environment, records
 * the links the program hands to the system, and attaches a driver. reattach replaces a session
 * the driver ended. The other helpers find windows by their shell label, load pages, sign in and
 * read back the links the handler was given.
 */
#include "workspace_program.h"

#include <algorithm>
#include <thread>

#include "page_actions.h"
#include "support/test_pki.h"

namespace e2e {

using namespace std::chrono_literals;

// A 200 answer with the body as text/html and the remaining fields left empty.
testsupport::Reply html_reply(const std::string& body) { return testsupport::Reply{200, body, "text/html", {}, {}, {}}; }

std::string local_host_origin(const testsupport::HttpsServer& server) {
  return "https://localhost:" + std::to_string(server.port());
}

WorkspaceProgram start_with_workspace(const testsupport::HttpsServer& server, const std::string& service_origin,
                                      std::vector<std::pair<std::string, std::string>> env) {
  WorkspaceProgram r;
  // The port must be chosen before the program starts, because it reaches the program only through
  // WEBKIT_INSPECTOR_SERVER.
  int port = free_port();
  // Appended after the caller's entries.
  env.insert(env.end(), {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
                         {"VELTRIX_TEST_SERVICE_ORIGIN", service_origin},
                         {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
                         {"VELTRIX_TEST_BACKEND_KEY", "sb_publishable_e2e_key"},
                         {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()},
                         {"VELTRIX_TEST_TRUST_CERT", testsupport::test_pki().server_cert_file},
                         {"VELTRIX_TEST_TRUST_HOST", "127.0.0.1"}});
  r.program = std::make_unique<Program>(ProgramOptions{.args = {"--automation"}, .env = env, .root = {}, .unset = {}});
  // Records what the program hands to the system for these five link schemes.
  r.system = std::make_unique<RecordingBrowser>(*r.program,
                                                std::vector<std::string>{"http", "https", "mailto", "tel", "sms"});
  r.inspector_port = port;
  // An attach failure leaves driver null, so the test sees that instead of an error here.
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (driver) r.driver = std::move(*driver);
  return r;
}

testing::AssertionResult reattach(WorkspaceProgram& r) {
  // The old driver goes first: its destructor ends its session and process before the new session
  // is asked for, since the program takes only one automation session.
  r.driver.reset();
  auto driver = WebDriver::attach(r.inspector_port, "veltrix-desktop");
  if (!driver) return testing::AssertionFailure() << driver.error();
  r.driver = std::move(*driver);
  // The new session's own view would lie over the program's windows.
  if (auto closed = r.driver->close_window(); !closed) return testing::AssertionFailure() << closed.error();
  return testing::AssertionSuccess();
}

std::string main_window(WebDriver& d) {
  auto main = d.window_with_label("veltrix");
  EXPECT_TRUE(main) << main.error();
  return main ? *main : "";
}

testing::AssertionResult open_in(WebDriver& d, const std::string& main, const std::string& url,
                                 const std::string& title) {
  if (auto switched = d.switch_to(main); !switched) return testing::AssertionFailure() << switched.error();
  // The page navigates itself through location.assign rather than through the driver's navigate.
  if (!d.execute("window.location.assign(arguments[0]); return true;", Json::array({url}))) {
    return testing::AssertionFailure() << "could not navigate";
  }
  // Loaded means the expected title and readyState "complete", polled every 100 ms for up to 20 s,
  // because the title alone could match before loading ends.
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    auto done = d.execute("return document.title === arguments[0] && document.readyState === 'complete';",
                          Json::array({title}));
    if (done && *done == true) return testing::AssertionSuccess();
    std::this_thread::sleep_for(100ms);
  }
  return testing::AssertionFailure() << url << " did not load; the window shows " << current_url(d);
}

testing::AssertionResult sign_in(WebDriver& d, const std::string& email) {
  auto pet = d.window_with_label("pet");
  if (!pet) return testing::AssertionFailure() << pet.error();
  if (auto switched = d.switch_to(*pet); !switched) return testing::AssertionFailure() << switched.error();
  auto signed_in = d.invoke("sign_in_with_password", {{"email", email}, {"password", "pw"}});
  // A result without "ok" is an error or driver message, which becomes the failure text.
  if (!signed_in.contains("ok")) return testing::AssertionFailure() << signed_in;
  return testing::AssertionSuccess();
}

bool signed_in_as(WebDriver& d, const std::string& email) {
  auto pet = d.window_with_label("pet");
  if (!pet || !d.switch_to(*pet)) return false;
  auto status = d.invoke("get_auth_status");
  // Missing fields read as false and "", so a partial status never counts as signed in.
  return status.contains("ok") && status["ok"].value("authenticated", false) && status["ok"].value("email", "") == email;
}

std::vector<std::string> handed_on_through(const WorkspaceProgram& r, const std::string& last) {
  // Asks for 1, 2, 3 and more links in turn, stopping once a call returns fewer than asked or the
  // list holds last.
  for (std::size_t count = 1;; ++count) {
    auto seen = r.system->opened(count);
    if (seen.size() < count || std::find(seen.begin(), seen.end(), last) != seen.end()) break;
  }
  // Then waits until no recording handler still runs, so the links of handlers still starting are
  // recorded too.
  EXPECT_TRUE(wait_until_none_runs(r.program->root() + "/recording-browser", 10s));
  // The final list is read with no wait, after the handlers have finished.
  return r.system->opened(0, 0ms);
}

}  // namespace e2e
