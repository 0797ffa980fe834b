#pragma once

// From a window's second end in a row until the program says the wait is
// over, the window waits on its page for repeated ends: every load of its
// own page loads that page instead, whoever asks for it.

#include <string>
#include <string_view>

namespace shell {

struct AfterEndsWait {
  bool waiting = false;
};

// The address to load for `address` (absolute): the page for repeated ends
// in place of the window's own page while it waits, else `address` itself.
// `own_page` and `page_after_ends` are absolute; an empty page for repeated
// ends leaves every address as it is.
std::string address_to_load(const AfterEndsWait& wait, std::string_view address, std::string_view own_page,
                            std::string_view page_after_ends);

}  // namespace shell
