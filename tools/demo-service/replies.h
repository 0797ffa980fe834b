#pragma once

// Reply helpers shared by the routes.

#include <httplib.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace demo {

void json_reply(httplib::Response& res, int status, const nlohmann::json& body);
void text_reply(httplib::Response& res, int status, std::string_view body);
// An HTML page with a policy that allows no script.
void html_reply(httplib::Response& res, int status, std::string body);

// Escapes text for HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

// A JSON body of at most this size is read; larger ones get 413.
inline constexpr std::size_t MAX_BODY_BYTES = 256 * 1024;

}  // namespace demo
