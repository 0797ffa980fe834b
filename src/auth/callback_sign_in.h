#pragma once

#include "auth/auth_requests.h"
#include "auth/auth_status.h"
#include "auth/sign_out.h"
#include "platform/outcome.h"
#include "platform/url/url.h"

namespace veltrix {

// The sign-in that a callback link carries: checks the link, reads its
// tokens and expiry, asks the backend whose tokens they are, stores the
// session and sends AUTH_CHANGED_EVENT with the new status. Blocks on the
// network and the store, so it runs on a worker. The failure text is the
// one the windows are told.
Outcome<AuthStatus> sign_in_from_callback(const platform::url::Url& url, const EmitToAll& emit);
Outcome<AuthStatus> sign_in_from_callback(const platform::url::Url& url, const EmitToAll& emit,
                                          const AuthEndpoint& endpoint);

}  // namespace veltrix
