#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace veltrix {

// The service's desktop sign-in page: the origin followed by "/desktop-auth",
// checked to be https on the origin's host with exactly that path and no
// query or fragment.
Outcome<std::string> google_sign_in_address(std::string_view service_origin);

}  // namespace veltrix
