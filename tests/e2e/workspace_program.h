#pragma once

// The program with a test server as its backend and its service, and a
// recording system handler of web, mail, phone and text links. The server
// answers on two hosts: "localhost", which the main window always loads,
// and "127.0.0.1", which it does not (trusted in the web views, as the
// main window's own pages are through the test CA): pages of one frame
// pages of the other.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program.h"
#include "recording_browser.h"
#include "support/https_server.h"
#include "webdriver.h"

namespace e2e {

struct WorkspaceProgram {
  std::unique_ptr<Program> program;
  std::unique_ptr<RecordingBrowser> system;
  std::unique_ptr<WebDriver> driver;  // none when it could not attach
  int inspector_port = 0;
};

// A new driver session, for one that the driver ended (it ends its session
// when the page of its current window crashes).
testing::AssertionResult reattach(WorkspaceProgram& running);

testsupport::Reply html_reply(const std::string& body);

// The program with `service_origin` as its service; `env` is added to its environment.
WorkspaceProgram start_with_workspace(const testsupport::HttpsServer& server, const std::string& service_origin,
                                      std::vector<std::pair<std::string, std::string>> env = {});

// "https://localhost:PORT": the host the main window loads.
std::string local_host_origin(const testsupport::HttpsServer& server);

// The main window's handle, while it shows a local page.
std::string main_window(WebDriver& driver);

// The main window (by its handle) on a page, reached by the page's own
// navigation; the page's title says it has loaded.
testing::AssertionResult open_in(WebDriver& driver, const std::string& main, const std::string& url,
                                 const std::string& title);

// Signs in through the pet window's page with the password the backend
// accepts, and leaves the driver on the pet window.
testing::AssertionResult sign_in(WebDriver& driver, const std::string& email);

// Whether the program's session is still the signed-in one (asked from the pet window).
bool signed_in_as(WebDriver& driver, const std::string& email);

// The links the system handler was given, once `last` is among them and no
// handler runs any more: whatever the program asked for before `last` is in
// the list too.
std::vector<std::string> handed_on_through(const WorkspaceProgram& running, const std::string& last);

}  // namespace e2e
