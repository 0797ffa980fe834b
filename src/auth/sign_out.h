#pragma once

#include <functional>
#include <string_view>

#include "platform/json/value.h"
#include "platform/outcome.h"

namespace veltrix {

// Sent to every window with an AuthStatus whenever the account changes.
inline constexpr std::string_view AUTH_CHANGED_EVENT = "veltrix://auth-changed";

// Sends an event with its payload to every window.
using EmitToAll = std::function<Outcome<void>(std::string_view event, const platform::json::Value& payload)>;

// Removes the account from the credential store: clear_stored_session,
// then the legacy entries "account-session" and "api-token", each only
// after the one before succeeded. Returns the first failure's text.
Outcome<void> remove_signed_in_account();

// The command "sign_out": remove_signed_in_account, then, only when that
// succeeded, the signed-out status on AUTH_CHANGED_EVENT (a failure to
// send is ignored).
Outcome<void> sign_out(const EmitToAll& emit);

}  // namespace veltrix
