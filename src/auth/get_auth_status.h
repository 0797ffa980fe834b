#pragma once

#include "auth/auth_status.h"
#include "platform/outcome.h"

namespace veltrix {

// The command "get_auth_status": the status of the stored session (its
// expiry is not looked at), or the failure text of loading it. Blocks on
// the credential store, so it runs as a task.
Outcome<AuthStatus> get_auth_status();

}  // namespace veltrix
