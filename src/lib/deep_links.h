#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url/url.h"
#include "shell/app_handle.h"
#include "shell/events.h"

namespace veltrix {

inline constexpr std::string_view LINK_SCHEME = "veltrix-desktop";
inline constexpr std::string_view SHOW_PET_ARG = "--show-pet";

// Where the router sends a link.
enum class LinkRoute { Skip, AppLink, SignOut, Refresh, Callback };
LinkRoute deep_link_route(const platform::url::Url& url);

// The payload of "deep-link://new-url": a JSON array of strings, each an
// absolute URL, with only white space after it. None when it is not.
std::optional<std::vector<platform::url::Url>> read_deep_link_payload(std::string_view text);

// The listener of "deep-link://new-url"; a malformed payload is dropped.
void handle_open_url_event(const shell::AppHandle& app, const shell::Event& event);

// Routes each link in order; the tasks it starts run on the async runtime.
void handle_deep_links(const shell::AppHandle& app, const std::vector<platform::url::Url>& urls);

// The arguments (program path included) that parse as URLs of the scheme.
std::vector<platform::url::Url> deep_links_from_args(const std::vector<std::string>& args);

// A later copy's launch: "--show-pet" wakes the pet, links are routed,
// anything else shows the main window. The working directory is not used.
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace veltrix
