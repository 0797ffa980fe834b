/*
 * Checks which load failures leave the engine's own error page in place: connection, network, TLS
 * and policy failures do, while cancellations, a policy change that passes the load to a download,
 * and a plugin taking over the load do not. A null error shows none.
 */
#include "shell/embed/failed_load.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

namespace shell {
namespace {

TEST(EngineErrorPageTest, OnlyAFailureThatNobodyAskedForWouldShowTheEnginesErrorPage) {
  struct Case {
    GQuark domain;
    int code;
    bool error_page;
  };
  const Case cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, true},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, true},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, true},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, true},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, false},  // a newer load, the user's stop
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, false},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, false},  // a download
      {WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, false},
  };
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "failed");
    // The message names the domain and code of a failing case.
    EXPECT_EQ(shows_error_page(error), c.error_page) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  EXPECT_FALSE(shows_error_page(nullptr));
}

}  // namespace
}  // namespace shell
