/*
 * Completes a sign-in from a desktop callback link in strict order: check the link, read its
 * tokens and expiry, confirm the access token with a current-user request, store the session, then
 * notify the windows. A failure at any step returns its text and stops, so a session is stored
 * only after the backend returns a readable user.
 */
#include "auth/callback_sign_in.h"

#include <string>

#include "auth/callback_url.h"
#include "auth/stored_session.h"
#include "auth/unix_time.h"

namespace veltrix {

Outcome<AuthStatus> sign_in_from_callback(const platform::url::Url& url, const EmitToAll& emit) {
  return sign_in_from_callback(url, emit, default_auth_endpoint());
}

Outcome<AuthStatus> sign_in_from_callback(const platform::url::Url& url, const EmitToAll& emit,
                                          const AuthEndpoint& endpoint) {
  if (auto checked = check_auth_callback_url(url); !checked) return fail(checked.error());
  const CallbackPairs pairs = callback_url_pairs(url);

  // An error from the sign-in page comes before the tokens.
  for (const auto& [key, value] : pairs) {
    // An error key anywhere in the query or the fragment fails the sign-in, even when tokens are
    // also present.
    if (key == "error" || key == "error_description") return fail("Google 登录未完成：" + value);
  }
  auto access_token = first_value(pairs, "access_token");
  if (!access_token) return fail("Google 登录没有返回有效会话，请重试。");
  auto refresh_token = first_value(pairs, "refresh_token");
  if (!refresh_token) return fail("Google 登录没有返回刷新凭据，请重试。");
  // The expiry is fixed from the link before the network request, so time spent waiting for the
  // backend does not lengthen it.
  const std::uint64_t expires_at = callback_expiry(pairs, unix_now_secs());

  auto client = auth_http_client(endpoint);
  if (!client) return fail(client.error());
  auto response = send_current_user_request(*client, endpoint.backend, *access_token);
  if (!response) return fail("无法验证 Veltrix 登录会话。");
  if (response->status < 200 || response->status > 299) return fail("Google 登录会话无效，请重新登录。");
  // A body that could not be read whole counts as one that is not a user.
  auto user = response->body ? read_auth_user(*response->body) : fail(std::string());
  if (!user) return fail("Veltrix 返回了无法识别的账户信息。");

  const StoredSession session{std::move(*access_token), std::move(*refresh_token), expires_at, std::move(*user)};
  if (auto saved = save_stored_session(session); !saved) return fail(saved.error());

  AuthStatus status = auth_status_from_session(session);
  // The emit result is ignored because the session is already saved.
  if (emit) (void)emit(AUTH_CHANGED_EVENT, to_json_value(status));
  return status;
}

}  // namespace veltrix
