/*
 * Shrinks a user to what the session metadata keeps: each kept text is cut to a character limit,
 * and everything else in the user metadata is dropped.
 */
#include "auth/reduced_user.h"

#include "auth/display_name.h"
#include "platform/text/text.h"

namespace veltrix {

std::string truncate_chars(std::string_view text, std::size_t n) { return platform::text::first_chars(text, n); }

AuthUser reduced_user(const AuthUser& user) {
  AuthUser out;
  out.id = truncate_chars(user.id, 128);
  if (user.email) {
    std::string email = truncate_chars(platform::text::trim_white_space(*user.email), 320);
    // An e-mail that is only white space becomes absent rather than an empty string.
    if (!email.empty()) out.email = std::move(email);
  }
  platform::json::Value metadata = platform::json::Value::object();
  if (auto name = user_display_name(user)) metadata["display_name"] = truncate_chars(*name, 128);
  out.user_metadata = std::move(metadata);
  return out;
}

}  // namespace veltrix
