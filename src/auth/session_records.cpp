/*
 * Thin wrappers that read and write the two stored session records as JSON through the platform
 * JSON layer. A read failure comes back as the Outcome's error.
 */
#include "auth/session_records.h"

namespace veltrix {

Outcome<StoredSession> read_stored_session(std::string_view json) {
  return platform::json::read<StoredSession>(json);
}

std::string write_json(const StoredSession& session) { return platform::json::write(session); }

Outcome<StoredSessionMetadata> read_stored_session_metadata(std::string_view json) {
  return platform::json::read<StoredSessionMetadata>(json);
}

std::string write_json(const StoredSessionMetadata& metadata) { return platform::json::write(metadata); }

}  // namespace veltrix
