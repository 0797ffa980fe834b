#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "auth/auth_user.h"

namespace veltrix {

// The first n characters of the text (all of it when it is shorter).
std::string truncate_chars(std::string_view text, std::size_t n);

// The user as the session metadata keeps it: the id cut to 128 characters;
// the e-mail trimmed and cut to 320 characters, absent when that leaves
// nothing; user metadata an object holding only "display_name" (the display
// name cut to 128 characters) or nothing.
AuthUser reduced_user(const AuthUser& user);

}  // namespace veltrix
