#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.h"
#include "platform/outcome.h"

namespace shell {

// One call a page sends over the message channel: the JSON text
// {"name", "args", "key"}, where "key" is the channel key of its web view.
struct PageMessage {
  std::string name;
  platform::json::Value args;  // an empty object when the page sent none or null
};

// The text a call is refused with when it does not come from the shell
// object of a local page.
inline constexpr std::string_view NOT_A_LOCAL_PAGE = "this page may not call the application";

// A refusal's text as it crosses to the page in the error message: a JSON
// string in ASCII, each ill-formed UTF-8 sequence replaced by U+FFFD. The
// shell object rejects with an Error carrying the decoded text, so a NUL
// or any other character arrives whole.
std::string refusal_for_page(std::string_view text);

// A fresh random channel key for one web view.
std::string new_channel_key();

// Reads a message and checks its key against the view's. A message without
// the view's key did not come from the injected shell object (only local
// pages get it) and is refused as not from a local page.
Outcome<PageMessage> read_page_message(std::string_view text, std::string_view channel_key);

}  // namespace shell
