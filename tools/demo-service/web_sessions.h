#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "accounts.h"

namespace demo {

// The workspace's own sign-in: a cookie naming a web session of a user.
void start_web_session(State& state, const User& user, httplib::Response& res);
std::optional<User> web_session_user(State& state, const httplib::Request& req);

}  // namespace demo
