/*
 * Turns raw deep-link input into parsed URLs and picks a route for each one. The event payload
 * must be a JSON array of URL strings. Launch arguments are filtered down to the link scheme, and
 * deep_link_route decides which handler in the router gets a link.
 */
#include "lib/deep_link_reading.h"

#include "platform/json/value.h"

namespace veltrix {

LinkRoute deep_link_route(const platform::url::Url& url) {
  // A link of any other scheme is skipped, so the router ignores foreign URLs.
  if (url.scheme != LINK_SCHEME) return LinkRoute::Skip;
  // The "assistant" host goes to the app-link handler whatever its path is.
  if (url.host == "assistant") return LinkRoute::AppLink;
  if (url.host == "auth") {
    const std::string path = platform::url::pathname(url);
    if (path == "/signout") return LinkRoute::SignOut;
    if (path == "/refresh") return LinkRoute::Refresh;
  }
  return LinkRoute::Callback;
}

std::optional<std::vector<platform::url::Url>> read_deep_link_payload(std::string_view text) {
  // One JSON value with only JSON white space (space, tab, line feed,
  // carriage return) around it.
  auto parsed = platform::json::parse(text);
  if (!parsed) return std::nullopt;
  const platform::json::Value& value = *parsed;
  if (!value.is_array()) return std::nullopt;
  std::vector<platform::url::Url> urls;
  for (const auto& element : value) {
    // One bad element rejects the whole payload, not just that element. An empty array gives an
    // empty list.
    if (!element.is_string()) return std::nullopt;
    auto url = platform::url::parse(element.get<std::string>());
    if (!url) return std::nullopt;
    urls.push_back(std::move(*url));
  }
  return urls;
}

std::vector<platform::url::Url> deep_links_from_args(const std::vector<std::string>& args) {
  std::vector<platform::url::Url> links;
  for (const auto& arg : args) {
    auto url = platform::url::parse(arg);
    // Arguments that fail to parse, or that use another scheme, are dropped. The program path
    // normally falls in one of these cases.
    if (url && url->scheme == LINK_SCHEME) links.push_back(std::move(*url));
  }
  return links;
}

}  // namespace veltrix
