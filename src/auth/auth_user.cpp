/*
 * Reads and writes the Auth user record through its JSON field table.
 */
#include "auth/auth_user.h"

namespace veltrix {

Outcome<AuthUser> read_auth_user(std::string_view json) { return platform::json::read<AuthUser>(json); }

std::string write_json(const AuthUser& user) { return platform::json::write(user); }

}  // namespace veltrix
