#pragma once

// What the deep-link router reads: a link's route, the deep-link event's
// payload and the links among launch arguments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url/url.h"

namespace veltrix {

inline constexpr std::string_view LINK_SCHEME = "veltrix-desktop";
inline constexpr std::string_view SHOW_PET_ARG = "--show-pet";

// Where the router sends a link.
enum class LinkRoute { Skip, AppLink, SignOut, Refresh, Callback };
LinkRoute deep_link_route(const platform::url::Url& url);

// The payload of "deep-link://new-url": a JSON array of strings, each an
// absolute URL, with only white space after it. None when it is not.
std::optional<std::vector<platform::url::Url>> read_deep_link_payload(std::string_view text);

// The arguments (program path included) that parse as URLs of the scheme.
std::vector<platform::url::Url> deep_links_from_args(const std::vector<std::string>& args);

}  // namespace veltrix
