#pragma once

#include <optional>
#include <string>

#include "auth/auth_user.h"

namespace veltrix {

// The name to greet the user with: the first of "display_name", "full_name",
// "name" in the user metadata that is a non-blank text (trimmed); else the
// e-mail before its first "@" (possibly empty); else none.
std::optional<std::string> user_display_name(const AuthUser& user);

}  // namespace veltrix
