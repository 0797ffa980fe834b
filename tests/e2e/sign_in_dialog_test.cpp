// The main window's sign-in dialog in the real program: what the user typed
// reaches the program, which alone decides what an e-mail address is.
#include <gtest/gtest.h>

#include "page_actions.h"
#include "program.h"
#include "screenshots.h"
#include "support/https_server.h"
#include "webdriver.h"

namespace e2e {
namespace {

TEST(SignInDialogTest, AnAddressWithoutAnAtGetsTheProgramsAnswer) {
  testsupport::HttpsServer server;
  // The program is told to serve its inspector on this port, and attach connects there.
  const int port = free_port();
  Program program(ProgramOptions{.args = {"--automation"},
                                 .env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
                                         {"VELTRIX_TEST_SERVICE_ORIGIN", server.origin()},
                                         {"VELTRIX_TEST_BACKEND_ORIGIN", server.origin()},
                                         {"VELTRIX_TEST_BACKEND_KEY", "sb_publishable_e2e_key"},
                                         {"VELTRIX_TEST_EXTRA_CA_FILE", server.ca_file()}}});
  auto driver = WebDriver::attach(port, "veltrix-desktop");
  ASSERT_TRUE(driver) << driver.error() << program.stderr_text();
  auto& d = **driver;
  // Gets past the pet question first, and its error explains any failure.
  auto answered = answer_pet_question(d, false);
  ASSERT_TRUE(answered) << answered.error();

  // "ada" has no @, so it is not an e-mail address and must be refused.
  ASSERT_TRUE(submit_sign_in(d, "ada", "pw"));
  // Waits for the refusal text in the dialog's error line. On a timeout, the message shows
  // whatever error text was there instead.
  ASSERT_TRUE(wait_until(d, "return document.querySelector('.main-login-card .main-error')?.textContent"
                            " === '请输入有效的邮箱地址。';"))
      << text_of(d, ".main-login-card .main-error");
  // After the refusal, the password field is emptied while the typed address stays as entered.
  EXPECT_EQ(*d.execute("return document.querySelector('.main-login-form input[type=password]').value;"), "");
  EXPECT_EQ(*d.execute("return document.querySelector('.main-login-form input:not([type=password])').value;"), "ada");
  // Both origins point at this server, so a sign-in attempt would have been recorded here. None
  // reached the token endpoint, so the refusal came from the program alone.
  for (const auto& request : server.requests()) EXPECT_NE(request.path, "/auth/v1/token");
  shoot(d, "sign-in-dialog-refused-address");
}

}  // namespace
}  // namespace e2e
