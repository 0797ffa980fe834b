#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "auth/session_records.h"
#include "platform/json/record.h"

namespace veltrix {

// What the pages learn about the account.
struct AuthStatus {
  bool authenticated = false;
  std::optional<std::string> email;
  std::optional<std::string> display_name;

  friend bool operator==(const AuthStatus&, const AuthStatus&) = default;

  static constexpr std::string_view json_name = "AuthStatus";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("authenticated", &AuthStatus::authenticated), field("email", &AuthStatus::email),
                      field("displayName", &AuthStatus::display_name)};
  }
};

// Keys "authenticated", "email", "displayName" in that order, null for absent.
std::string write_json(const AuthStatus& status);
platform::json::Value to_json_value(const AuthStatus& status);

// Authenticated false, e-mail and display name absent.
AuthStatus signed_out_status();

// Authenticated true with the session user's e-mail and display name.
AuthStatus auth_status_from_session(const StoredSession& session);

}  // namespace veltrix
