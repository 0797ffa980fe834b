#pragma once

#include <string>
#include <string_view>

#include "shell/context.h"

namespace shell {

// A window address made absolute: a relative one ("index.html?view=pet")
// against the local page origin, or the development server in a
// development build; an absolute one as it is.
std::string resolve_page_url(const Context& context, std::string_view url);

// Whether the address is on the local page origin (or, in a development
// build, on the development server's origin).
bool is_local_page(const Context& context, std::string_view url);

}  // namespace shell
