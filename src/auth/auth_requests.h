#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "auth/auth_user.h"
#include "auth/backend.h"
#include "auth/session_records.h"
#include "platform/http/client.h"
#include "platform/json/record.h"
#include "platform/outcome.h"

namespace veltrix {

inline constexpr long AUTH_REQUEST_TIMEOUT_SECS = 20;
inline constexpr std::uint64_t DEFAULT_TOKEN_LIFETIME_SECS = 3600;

// Where the Auth requests go and how they are made.
struct AuthEndpoint {
  BackendFrame backend;
  HttpTrust trust;
  long timeout_secs = AUTH_REQUEST_TIMEOUT_SECS;
};

// The backend of the build settings, with the standard time-out.
AuthEndpoint default_auth_endpoint();

// The token endpoint's success body.
struct TokenResponse {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::uint64_t> expires_in;
  std::optional<std::uint64_t> expires_at;
  AuthUser user;

  static constexpr std::string_view json_name = "TokenResponse";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("access_token", &TokenResponse::access_token),
                      field("refresh_token", &TokenResponse::refresh_token),
                      field("expires_in", &TokenResponse::expires_in),
                      field("expires_at", &TokenResponse::expires_at), field("user", &TokenResponse::user)};
  }
};

// The token endpoint's error body.
struct AuthError {
  std::optional<std::string> error;
  std::optional<std::string> error_description;
  std::optional<std::string> msg;
  std::optional<std::string> message;

  static constexpr std::string_view json_name = "AuthError";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("error", &AuthError::error), field("error_description", &AuthError::error_description),
                      field("msg", &AuthError::msg), field("message", &AuthError::message)};
  }
};

inline constexpr std::string_view WRONG_PASSWORD_TEXT =
    "邮箱或密码不正确。如果你在网页端使用 Google 登录，请点击“使用 Google 登录”；"
    "Google 创建的账号通常没有单独的 Veltrix 密码。";

// A client for one Auth request: the total time-out and the program's user agent.
Outcome<platform::http::Client> auth_http_client();
Outcome<platform::http::Client> auth_http_client(const AuthEndpoint& endpoint);

// A response, or why none came.
using SendResult = std::expected<platform::http::Response, platform::http::TransportFailure>;

SendResult send_password_grant(const platform::http::Client& client, const BackendFrame& backend,
                               std::string_view email, std::string_view password);
SendResult send_refresh_grant(const platform::http::Client& client, const BackendFrame& backend,
                              std::string_view refresh_token);
SendResult send_current_user_request(const platform::http::Client& client, const BackendFrame& backend,
                                     std::string_view access_token);

// The token record of a 2xx reply, or the one text for any other.
Outcome<TokenResponse> read_auth_response(const platform::http::Response& response);

// expires_at when given, else now plus expires_in (or the default lifetime), saturating.
std::uint64_t token_expiry(const TokenResponse& reply);

// The session a token reply gives: its two tokens, token_expiry and its user.
StoredSession session_from_token_reply(TokenResponse reply);

}  // namespace veltrix
