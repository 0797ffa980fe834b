/*
 * Resolves page addresses against the shell's local origin, or the development server in
 * development, and decides whether an address belongs to that origin.
 */
#include "shell/embed/local_origin.h"

#include "platform/url/url.h"

namespace shell {

std::string resolve_page_url(const Context& context, std::string_view url) {
  if (auto absolute = platform::url::parse(url)) return platform::url::href(*absolute);
  // A relative address is joined to the development URL or to LOCAL_ORIGIN plus "/"; if the base
  // or the join fails to parse, the input comes back unchanged.
  auto base = platform::url::parse(context.development ? context.dev_url : std::string(LOCAL_ORIGIN) + "/");
  if (!base) return std::string(url);
  auto joined = platform::url::parse(url, &*base);
  return joined ? platform::url::href(*joined) : std::string(url);
}

bool is_local_page(const Context& context, std::string_view url) {
  auto parsed = platform::url::parse(url);
  if (!parsed) return false;
  if (parsed->scheme == LOCAL_SCHEME && parsed->host == LOCAL_HOST && !parsed->port && parsed->username.empty() &&
      parsed->password.empty()) {
    return true;
  }
  if (context.development) {
    auto dev = platform::url::parse(context.dev_url);
    // Opaque origins serialize as "null" and are excluded, so they never count as the development
    // origin.
    return dev && platform::url::origin(*dev) != "null" && platform::url::origin(*dev) == platform::url::origin(*parsed);
  }
  return false;
}

}  // namespace shell
