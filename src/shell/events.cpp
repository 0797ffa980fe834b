/*
 * Checks an event name character by character and refuses, with one fixed message, an empty name
 * or one with any other character.
 */
#include "shell/events.h"

namespace shell {

Outcome<void> check_event_name(std::string_view name) {
  bool ok = !name.empty();
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) ok = false;
  }
  if (!ok) {
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  return {};
}

}  // namespace shell
