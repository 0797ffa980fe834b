/*
 * Shared reply helpers that set the status, no-store caching and the body for JSON, plain text and
 * HTML replies. html_escape prepares text for insertion into pages. HTML replies also carry a
 * Content-Security-Policy that allows scripts and fetches only from the page's own origin, allows
 * styles only inline, and forbids framing.
 */
#include "replies.h"

namespace demo {

void json_reply(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing during dump.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void text_reply(httplib::Response& res, int status, std::string_view body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::string(body), "text/plain; charset=utf-8");
}

void html_reply(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; "
                 "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
  res.set_content(std::move(body), "text/html; charset=utf-8");
}

// Both quote characters are escaped, so the output fits inside either kind of quoted attribute.
// All other bytes, UTF-8 included, pass through unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace demo
