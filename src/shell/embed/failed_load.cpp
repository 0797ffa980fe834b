/*
 * Any load error shows the engine's error page except cancellations from WebKit or GIO, a
 * policy-change interruption and a load a plugin takes over; a null error shows none.
 */
#include "shell/embed/failed_load.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace shell {

bool shows_error_page(const GError* error) {
  if (!error) return false;
  return !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
         !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
         !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
         !g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

}  // namespace shell
