/*
 * Defines the two records the credential store holds as JSON: the whole session, and the metadata
 * kept beside a session whose tokens sit in separate entries. Each record lists its fields with
 * their JSON keys in json_fields. Each record also compares field by field through the defaulted
 * equality.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "auth/auth_user.h"
#include "platform/json/record.h"
#include "platform/outcome.h"

namespace veltrix {

// The signed-in session; also the JSON of the legacy entry "account-session".
struct StoredSession {
  // The bearer token. When saved in the current layout, it is split into pieces rather than
  // written as one entry.
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_at = 0;  // Unix seconds
  AuthUser user;

  friend bool operator==(const StoredSession&, const StoredSession&) = default;

  static constexpr std::string_view json_name = "StoredSession";
  static constexpr auto json_fields() {
    using platform::json::field;
    // The key strings are the names written to and read from the stored JSON, so they have to
    // match what earlier saves wrote.
    return std::tuple{field("access_token", &StoredSession::access_token),
                      field("refresh_token", &StoredSession::refresh_token),
                      field("expires_at", &StoredSession::expires_at), field("user", &StoredSession::user)};
  }
};

// The entry "account-metadata-v2": expiry, the reduced user and how many
// pieces the access token was stored in.
struct StoredSessionMetadata {
  std::uint64_t expires_at = 0;
  AuthUser user;
  // How many piece entries make up the access token. Loading treats 0, or a count above the piece
  // limit, as an incomplete session and clears the store.
  std::uint64_t access_token_chunks = 0;

  friend bool operator==(const StoredSessionMetadata&, const StoredSessionMetadata&) = default;

  static constexpr std::string_view json_name = "StoredSessionMetadata";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("expires_at", &StoredSessionMetadata::expires_at),
                      field("user", &StoredSessionMetadata::user),
                      field("access_token_chunks", &StoredSessionMetadata::access_token_chunks)};
  }
};

Outcome<StoredSession> read_stored_session(std::string_view json);
std::string write_json(const StoredSession& session);

Outcome<StoredSessionMetadata> read_stored_session_metadata(std::string_view json);
std::string write_json(const StoredSessionMetadata& metadata);

}  // namespace veltrix
