#pragma once

#include <cstdint>

#include "auth/auth_requests.h"
#include "auth/session_records.h"
#include "platform/outcome.h"

namespace veltrix {

// A session is refreshed once its expiry is at most this far from now.
inline constexpr std::uint64_t SESSION_REFRESH_MARGIN_SECS = 120;

// The stored session, refreshed first when it is about to expire. A failed
// refresh erases the stored session. Blocks on the store and the network,
// so it runs on a worker. Refreshes run one at a time: a caller that waited
// for another's refresh uses the session that one stored.
Outcome<StoredSession> valid_session();
Outcome<StoredSession> valid_session(const AuthEndpoint& endpoint);

}  // namespace veltrix
