/*
 * Checks that opening the sign-in page makes exactly one open_url call for the service origin plus
 * "/desktop-auth" and emits nothing. It also checks that a browser failure comes back as the
 * backend's error text after a fixed prefix.
 */
#include "lib/google_sign_in_page.h"

#include <gtest/gtest.h>

#include "lib/fake_backend.h"
#include "platform/settings/settings.h"

namespace veltrix {
namespace {

TEST(GoogleSignInPageTest, OpensTheDesktopSignInPageInTheBrowser) {
  const std::string page = platform::settings().service_origin + "/desktop-auth";
  auto [app, backend] = testsupport::fake_app({"veltrix"});
  ASSERT_TRUE(open_google_sign_in_page(app));
  EXPECT_EQ(backend->recorded(), std::vector<std::string>{"open_url " + page});
  EXPECT_TRUE(backend->emitted.empty());

  // Fails only the exact recorded key, so the same call now returns an error.
  backend->failures["open_url " + page] = "no handler for https";
  auto failed = open_google_sign_in_page(app);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "无法打开系统浏览器：no handler for https");
  EXPECT_TRUE(backend->emitted.empty());
}

}  // namespace
}  // namespace veltrix
