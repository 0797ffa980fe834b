/*
 * Picks a greeting name from the user metadata keys in priority order, falling back to the
 * e-mail's part before "@".
 */
#include "auth/display_name.h"

#include "platform/text/text.h"

namespace veltrix {

std::optional<std::string> user_display_name(const AuthUser& user) {
  if (user.user_metadata && user.user_metadata->is_object()) {
    for (const char* key : {"display_name", "full_name", "name"}) {
      auto it = user.user_metadata->find(key);
      if (it == user.user_metadata->end() || !it->is_string()) continue;
      std::string name = platform::text::trim_white_space(it->get_ref<const std::string&>());
      if (!name.empty()) return name;
    }
  }
  // With no "@", find gives npos and substr keeps the whole e-mail; "a@b" gives "a", and "@b"
  // gives an empty name.
  if (user.email) return user.email->substr(0, user.email->find('@'));
  return std::nullopt;
}

}  // namespace veltrix
