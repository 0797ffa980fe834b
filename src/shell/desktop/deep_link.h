#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"
#include "platform/url/url.h"
#include "shell/service.h"

namespace shell {

// Announced by the deep-link service; the payload is the JSON text of an
// array of URL strings.
inline constexpr std::string_view DEEP_LINK_EVENT = "deep-link://new-url";

// The links a launch carries: when the arguments are exactly the program
// path and one argument that parses as a URL whose scheme is in the list,
// that URL; otherwise none.
std::vector<platform::url::Url> start_links(const std::vector<std::string>& args,
                                            const std::vector<std::string>& schemes);

// The deep-link service: its schemes come from the configuration, its start
// links from this copy's arguments (program path first).
Service deep_link_service(std::vector<std::string> args);

// The links this copy was started with. Fails when the service was not
// added to the application.
Outcome<std::vector<platform::url::Url>> deep_link_start_urls();

}  // namespace shell
