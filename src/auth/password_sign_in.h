#pragma once

#include <string_view>

#include "auth/auth_requests.h"
#include "auth/auth_status.h"
#include "auth/sign_out.h"
#include "platform/outcome.h"

namespace veltrix {

// The command "sign_in_with_password": checks the two values, sends the
// password grant, stores the session, sends AUTH_CHANGED_EVENT with the new
// status to every window and answers with it. Blocks, so it runs as a task.
Outcome<AuthStatus> sign_in_with_password(std::string_view email, std::string_view password, const EmitToAll& emit);
Outcome<AuthStatus> sign_in_with_password(std::string_view email, std::string_view password, const EmitToAll& emit,
                                          const AuthEndpoint& endpoint);

}  // namespace veltrix
