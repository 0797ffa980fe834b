/*
 * Starts the program under automation with both its service and backend origins pointed at one
 * local HTTPS server, attaches WebDriver through the inspector port, and leaves the driver on the
 * pet window at a local page. On any failure it returns at once with `error` set and `driver`
 * empty. The program is kept either way, so the caller still owns the process.
 */
#include "served_program.h"

namespace e2e {

testsupport::Reply json_reply(int status, std::string body) {
  testsupport::Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

ServedProgram start_served_on_quiet_page(const testsupport::HttpsServer& server, const std::string& backend_key) {
  ServedProgram out;
  const int port = free_port();
  ProgramOptions options;
  options.args = {"--automation"};
  options.env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
                 {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
                 {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
                 {"VELTRIX_TEST_BACKEND_KEY", backend_key},
                 {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()}};
  out.program = std::make_unique<Program>(options);
  // Connects to the same port that WEBKIT_INSPECTOR_SERVER handed the program above.
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  if (!driver) {
    out.error = driver.error() + " " + out.program->stderr_text();
    return out;
  }
  auto& d = **driver;
  auto pet = d.window_with_label("pet");
  // The checks short-circuit in order, and the last one confirms the pet window still exists after
  // the navigation.
  if (!pet || !d.switch_to(*pet) || !d.navigate("app://localhost/pet/pet.json") || !d.window_with_label("pet")) {
    out.error = "the pet window did not reach the quiet page " + out.program->stderr_text();
    return out;
  }
  // `driver` is set only here, so a non-empty driver means every step above succeeded.
  out.driver = std::move(*driver);
  return out;
}

}  // namespace e2e
