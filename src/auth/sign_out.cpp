/*
 * Removes the account from the credential store in a fixed order, stopping at the first failure.
 * For sign-out it then tells every window that the account is signed out.
 */
#include "auth/sign_out.h"

#include "auth/auth_status.h"
#include "auth/credential_entry.h"
#include "auth/credential_names.h"
#include "auth/stored_session.h"

namespace veltrix {

Outcome<void> remove_signed_in_account() {
  if (auto r = clear_stored_session(); !r) return r;
  if (auto r = delete_credential(LEGACY_SESSION_ENTRY); !r) return r;
  return delete_credential(LEGACY_API_TOKEN_ENTRY);
}

Outcome<void> sign_out(const EmitToAll& emit) {
  if (auto removed = remove_signed_in_account(); !removed) return removed;
  if (emit) (void)emit(AUTH_CHANGED_EVENT, to_json_value(signed_out_status()));
  return {};
}

}  // namespace veltrix
