#pragma once

// Switches that tests use, read from the environment in test builds only
// (VELTRIX_TEST_BUILD); in other builds every switch is off.
//
//   --automation (argument)            web views controlled by WebDriver
//   VELTRIX_TEST_FAIL_CONTEXT=1        building the context fails
//   VELTRIX_TEST_WINDOWS=JSON          extra windows after set-up:
//                                      [{"label", "url", "title"?, "visible"?}];
//                                      a window that exists goes to the url
//   VELTRIX_TEST_SHOW_WINDOWS=a,b      shows these windows after set-up
//   VELTRIX_TEST_DESTROY_WINDOWS_AFTER_MS=N   destroys every window after N ms
//   VELTRIX_TEST_EXIT_AFTER_MS=N       asks to exit after N ms ...
//   VELTRIX_TEST_EXIT_CODE=C           ... with the code C
//   VELTRIX_TEST_TRUST_CERT=FILE       trusts the PEM certificate ...
//   VELTRIX_TEST_TRUST_HOST=HOST       ... for HOST in the web views
//   VELTRIX_TEST_SERVICE_ORIGIN, VELTRIX_TEST_BACKEND_ORIGIN, VELTRIX_TEST_BACKEND_KEY,
//   VELTRIX_TEST_EXTRA_CA_FILE         replace the built-in servers (platform/settings)

#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace veltrix {

struct TestWindow {
  std::string label;
  std::string url;
  std::string title;
  bool visible = true;
};

struct TestSwitches {
  bool fail_context = false;
  std::vector<TestWindow> windows;
  std::vector<std::string> show;
  std::optional<int> destroy_windows_after_ms;
  std::optional<int> exit_after_ms;
  std::optional<int> exit_code;
  std::string trust_cert_file;
  std::string trust_host;
};

const TestSwitches& test_switches();

bool automation_requested(const std::vector<std::string>& args);

// The set-up hook followed by the switches' actions.
shell::SetupHook with_test_switches(shell::SetupHook setup);

// The switches that configure the builder.
void configure_for_tests(shell::Builder& builder);

}  // namespace veltrix
