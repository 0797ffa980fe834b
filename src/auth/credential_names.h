#pragma once

#include <string_view>

// The user names of the program's credential entries.
namespace veltrix {

inline constexpr std::string_view SESSION_METADATA_ENTRY = "account-metadata-v2";
// Followed by "-" and the piece's index in decimal.
inline constexpr std::string_view ACCESS_TOKEN_ENTRY_PREFIX = "account-access-token-v2";
inline constexpr std::string_view REFRESH_TOKEN_ENTRY = "account-refresh-token-v2";
// Written by earlier versions: a whole session as JSON.
inline constexpr std::string_view LEGACY_SESSION_ENTRY = "account-session";
// Written by earlier versions, never read; deleted on sign-out.
inline constexpr std::string_view LEGACY_API_TOKEN_ENTRY = "api-token";

}  // namespace veltrix
