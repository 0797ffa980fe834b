/*
 * Builds and sends the backend's Auth requests and reads token replies into a session. Each
 * grant's JSON body goes through token_request, which adds the apikey header. read_auth_response
 * then turns a response into a TokenResponse or a failure text, and session_from_token_reply sets
 * the expiry with token_expiry. Clients come from auth_http_client, which applies the endpoint's
 * time-out and trust.
 */
#include "auth/auth_requests.h"

#include "auth/unix_time.h"

namespace veltrix {
namespace {

// Request bodies: keys in alphabetical order.
struct PasswordGrantBody {
  std::string email;
  std::string password;

  static constexpr std::string_view json_name = "PasswordGrantBody";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("email", &PasswordGrantBody::email), field("password", &PasswordGrantBody::password)};
  }
};

struct RefreshGrantBody {
  std::string refresh_token;

  static constexpr std::string_view json_name = "RefreshGrantBody";
  static constexpr auto json_fields() {
    return std::tuple{platform::json::field("refresh_token", &RefreshGrantBody::refresh_token)};
  }
};

// The grant type travels in the path's query and the body carries only the credentials, so both
// grants share this JSON POST.
platform::http::Request token_request(const BackendFrame& backend, std::string_view path, std::string body) {
  platform::http::Request request;
  request.method = platform::http::Method::post;
  request.url = backend_url(backend, path);
  request.headers = {apikey_header(backend)};
  request.body = std::move(body);
  request.content_type = "application/json";
  return request;
}

// Takes the first present of error_description, msg, message, then error, so a body holding both
// msg and error yields msg. An absent or unreadable body yields none.
std::optional<std::string> auth_error_message(const platform::http::Response& response) {
  if (!response.body) return std::nullopt;
  auto error = platform::json::read<AuthError>(*response.body);
  if (!error) return std::nullopt;
  if (error->error_description) return error->error_description;
  if (error->msg) return error->msg;
  if (error->message) return error->message;
  return error->error;
}

}  // namespace

AuthEndpoint default_auth_endpoint() { return {backend_frame(), default_http_trust(), AUTH_REQUEST_TIMEOUT_SECS}; }

Outcome<platform::http::Client> auth_http_client() { return auth_http_client(default_auth_endpoint()); }

Outcome<platform::http::Client> auth_http_client(const AuthEndpoint& endpoint) {
  return program_http_client(endpoint.timeout_secs, endpoint.trust);
}

SendResult send_password_grant(const platform::http::Client& client, const BackendFrame& backend,
                               std::string_view email, std::string_view password) {
  const std::string body = platform::json::write(PasswordGrantBody{std::string(email), std::string(password)});
  return platform::http::send(client, token_request(backend, "/auth/v1/token?grant_type=password", body));
}

SendResult send_refresh_grant(const platform::http::Client& client, const BackendFrame& backend,
                              std::string_view refresh_token) {
  const std::string body = platform::json::write(RefreshGrantBody{std::string(refresh_token)});
  return platform::http::send(client, token_request(backend, "/auth/v1/token?grant_type=refresh_token", body));
}

SendResult send_current_user_request(const platform::http::Client& client, const BackendFrame& backend,
                                     std::string_view access_token) {
  platform::http::Request request;
  request.method = platform::http::Method::get;
  request.url = backend_url(backend, "/auth/v1/user");
  // Unlike the grants, this lookup carries the access token as a bearer header besides the apikey.
  request.headers = {apikey_header(backend), bearer_header(access_token)};
  return platform::http::send(client, request);
}

Outcome<TokenResponse> read_auth_response(const platform::http::Response& response) {
  if (response.status >= 200 && response.status <= 299) {
    // A 2xx reply with no body and one lacking the required fields both get the same
    // unrecognised-data text.
    if (!response.body) return fail("Veltrix 登录服务返回了无法识别的数据。");
    auto reply = platform::json::read<TokenResponse>(*response.body);
    if (!reply) return fail("Veltrix 登录服务返回了无法识别的数据。");
    return reply;
  }
  // The body is read for its message even where the status decides.
  std::optional<std::string> message = auth_error_message(response);
  // 400 and 401 both give the wrong-password text, and 429 gives its own text, whatever the body
  // says. Any other status shows the body's message, else the status, as in "HTTP 503".
  if (response.status == 400 || response.status == 401) return fail(std::string(WRONG_PASSWORD_TEXT));
  if (response.status == 429) return fail("登录尝试过于频繁，请稍后再试。");
  if (message) return fail(std::move(*message));
  return fail("Veltrix 登录失败（HTTP " + std::to_string(response.status) + "）。");
}

std::uint64_t token_expiry(const TokenResponse& reply) {
  // expires_at wins even when expires_in is also given. A reply with neither lasts 3600 seconds
  // from now, and the sum saturates instead of wrapping.
  if (reply.expires_at) return *reply.expires_at;
  return platform::clock::saturating_add(unix_now_secs(), reply.expires_in.value_or(DEFAULT_TOKEN_LIFETIME_SECS));
}

StoredSession session_from_token_reply(TokenResponse reply) {
  // The expiry is computed before the moves because token_expiry reads the reply.
  const std::uint64_t expires_at = token_expiry(reply);
  return {std::move(reply.access_token), std::move(reply.refresh_token), expires_at, std::move(reply.user)};
}

}  // namespace veltrix
