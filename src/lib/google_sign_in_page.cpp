/*
 * Builds the sign-in address from the configured service origin and hands it to the system opener.
 * An address error is returned unchanged. An opener error is returned with a user-facing prefix.
 */
#include "lib/google_sign_in_page.h"

#include "auth/google_sign_in.h"
#include "platform/settings/settings.h"

namespace veltrix {

Outcome<void> open_google_sign_in_page(const shell::AppHandle& app) {
  auto address = google_sign_in_address(platform::settings().service_origin);
  if (!address) return fail(address.error());
  if (auto opened = app.open_url(*address); !opened) return fail("无法打开系统浏览器：" + opened.error());
  return {};
}

}  // namespace veltrix
