#pragma once

#include <optional>
#include <string>

#include "auth/session_records.h"
#include "platform/outcome.h"

// The signed-in session kept in the credential store: the access token in
// pieces, the refresh token and a metadata record. Saves, loads and clears
// run one at a time within the process.
namespace veltrix {

// Writes the session, replacing any stored one; a failed write leaves no
// partial session behind. Deletes the legacy entry at the end.
Outcome<void> save_stored_session(const StoredSession& session);

// The stored session, or none. Moves a legacy session to the current
// entries on the way.
Outcome<std::optional<StoredSession>> load_stored_session();

// Deletes the metadata, the refresh token and all 16 piece entries.
Outcome<void> clear_stored_session();

// The text for a stored session that is missing a part, unreadable or inconsistent.
std::string incomplete_session_error();

}  // namespace veltrix
