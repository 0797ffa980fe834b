#pragma once

// A failed load of a window's top-level page, which WebKit would answer
// with its own error page.

#include <glib.h>

namespace shell {

// Whether the failure would show the engine's error page: not a load that
// was cancelled (by a newer load, the user or the window's rule), nor one
// that became a download or a plugin's.
bool shows_error_page(const GError* error);

}  // namespace shell
