/*
 * Declares the Auth user record, its JSON field table, and read and write functions for it.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/json/record.h"
#include "platform/outcome.h"

namespace veltrix {

// The account's user record as the hosted backend's Auth interface gives it.
struct AuthUser {
  std::string id;
  std::optional<std::string> email;
  // Kept as raw JSON because user_display_name looks for a name under several keys inside it.
  std::optional<platform::json::Value> user_metadata;

  friend bool operator==(const AuthUser&, const AuthUser&) = default;

  static constexpr std::string_view json_name = "AuthUser";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("id", &AuthUser::id), field("email", &AuthUser::email),
                      field("user_metadata", &AuthUser::user_metadata)};
  }
};

Outcome<AuthUser> read_auth_user(std::string_view json);
std::string write_json(const AuthUser& user);

}  // namespace veltrix
