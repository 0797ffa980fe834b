#pragma once

#include <httplib.h>

#include "state.h"

namespace demo {

// The hosted backend: Auth (token grants, current user) and REST (the two
// conversation tables).
void add_auth_routes(httplib::Server& server, State& state);
void add_rest_routes(httplib::Server& server, State& state);

// The case-status service: its API and its web pages.
void add_case_routes(httplib::Server& server, State& state);
void add_chat_routes(httplib::Server& server, State& state);
void add_page_routes(httplib::Server& server, State& state);

// The backend's gate: true when the request carries the publishable key;
// otherwise the 401 reply is written.
bool has_api_key(const State& state, const httplib::Request& req, httplib::Response& res);

}  // namespace demo
