/*
 * Reports the account status from the stored session: signed out when none is stored, and a
 * failure when the store cannot be read.
 */
#include "auth/get_auth_status.h"

#include "auth/stored_session.h"

namespace veltrix {

Outcome<AuthStatus> get_auth_status() {
  auto session = load_stored_session();
  if (!session) return fail(std::move(session.error()));
  if (!*session) return signed_out_status();
  return auth_status_from_session(**session);
}

}  // namespace veltrix
