/*
 * Builds the desktop sign-in address by appending "/desktop-auth" to the service origin and
 * parsing it. The address is accepted only when it is https, is on the origin's own host, has
 * exactly that path, and has no query or fragment.
 */
#include "auth/google_sign_in.h"

#include "platform/url/url.h"

namespace veltrix {

Outcome<std::string> google_sign_in_address(std::string_view service_origin) {
  auto url = platform::url::parse(std::string(service_origin) + "/desktop-auth");
  if (!url) return fail("无法生成 Google 登录地址：" + url.error());
  auto origin = platform::url::parse(service_origin);
  const bool valid = url->scheme == "https" && origin && url->host && url->host == origin->host &&
                     platform::url::pathname(*url) == "/desktop-auth" && !url->query && !url->fragment;
  if (!valid) return fail("Veltrix 桌面登录地址配置无效。");
  return platform::url::href(*url);
}

}  // namespace veltrix
