#pragma once

// Accounts, their sessions, refresh tokens (rotating, each usable once) and
// signed access tokens.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "state.h"

namespace demo {

struct User {
  std::string id;
  std::string email;
  std::string full_name;
};

// The user as the Auth interface shows it.
nlohmann::json user_json(const User& user);

// The account, when the e-mail is known and the password is its own.
std::optional<User> check_password(State& state, std::string_view email, std::string_view password);
std::optional<User> find_user(State& state, std::string_view id);

struct TokenGrant {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
  std::int64_t expires_at = 0;
  User user;
};

nlohmann::json grant_json(const TokenGrant& grant);

// A new session for the user with its first refresh token.
TokenGrant open_session(State& state, const User& user);

enum class RefreshRefusal { unknown, reused };

// Trades a refresh token for a new pair. A token that was used before ends
// its whole session: every token of it, access tokens included, stops working.
std::expected<TokenGrant, RefreshRefusal> rotate_refresh_token(State& state, std::string_view refresh_token);

// The user of a well-signed access token that has not expired and whose
// session is still open.
std::optional<User> verify_access_token(State& state, std::string_view token);

// The token of an "Authorization: Bearer ..." value; empty when there is none.
std::string_view bearer_token(std::string_view authorization);

}  // namespace demo
