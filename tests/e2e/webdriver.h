#pragma once

// A small W3C WebDriver client over WebKitWebDriver attached to a running
// program (started with --automation and WEBKIT_INSPECTOR_SERVER).

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/outcome.h"

namespace e2e {

using Json = nlohmann::json;

class WebDriver {
 public:
  // Starts the driver against the inspector port and opens a session for
  // the browser name within `timeout`. The request is sent again only when
  // the driver did not listen yet or refused it, never after a slow answer.
  static Outcome<std::unique_ptr<WebDriver>> attach(int inspector_port, const std::string& browser_name,
                                                    std::chrono::seconds timeout = std::chrono::seconds(90));
  // The driver's first answer to a session request for the browser name
  // (the "value" of a refusal); a failure when it opened a session or gave
  // no answer.
  static Outcome<Json> refused_session(int inspector_port, const std::string& browser_name);
  ~WebDriver();

  std::vector<std::string> handles();
  Outcome<void> switch_to(const std::string& handle);
  // The handle of the window whose page reports this shell label, or whose
  // URL starts with the prefix (for pages without the shell object).
  Outcome<std::string> window_with_label(const std::string& label);
  Outcome<std::string> window_with_url(const std::string& prefix);
  Outcome<void> navigate(const std::string& url);
  Outcome<void> close_window();
  // Runs the function body in the current window; a returned promise is awaited.
  Outcome<Json> execute(const std::string& body, const Json& args = Json::array());

  // The result of shell invoke(name, args) in the current window: {"ok": value} or {"error": message}.
  Json invoke(const std::string& name, const Json& args = Json::object());

  Outcome<Json> request(const std::string& method, const std::string& path, const Json& body = nullptr);

 private:
  WebDriver() = default;
  static Outcome<std::unique_ptr<WebDriver>> start_driver(int inspector_port);
  pid_t driver_ = -1;
  int port_ = 0;
  std::string session_;
};

// The invoke call the tests run in a page, as a function body for execute.
inline constexpr const char* INVOKE_SCRIPT = R"JS(
  const [name, args] = arguments;
  return window.__APP_SHELL__.invoke(name, args).then(
    (value) => ({ ok: value === undefined ? null : value }),
    (error) => ({ error: String(error && error.message !== undefined ? error.message : error) }));
)JS";

}  // namespace e2e
