#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/deep_link_reading.h"
#include "platform/url/url.h"
#include "shell/app_handle.h"
#include "shell/events.h"

namespace veltrix {

// The listener of "deep-link://new-url"; a malformed payload is dropped.
void handle_open_url_event(const shell::AppHandle& app, const shell::Event& event);

// Routes each link in order; the tasks it starts run on the async runtime.
void handle_deep_links(const shell::AppHandle& app, const std::vector<platform::url::Url>& urls);

// A later copy's launch: an option of the tray menu's items does what its
// item does ("--show-pet" wakes the pet), links are routed, anything else
// shows the main window. The working directory is not used.
void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace veltrix
