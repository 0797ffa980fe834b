/*
 * Signs in with an e-mail and a password: checks the input, exchanges it for tokens at the
 * endpoint, stores the session and broadcasts the new status. The short overload uses the default
 * endpoint.
 */
#include "auth/password_sign_in.h"

#include <string>

#include "auth/stored_session.h"
#include "platform/text/text.h"

namespace veltrix {

Outcome<AuthStatus> sign_in_with_password(std::string_view email, std::string_view password, const EmitToAll& emit) {
  return sign_in_with_password(email, password, emit, default_auth_endpoint());
}

Outcome<AuthStatus> sign_in_with_password(std::string_view email, std::string_view password, const EmitToAll& emit,
                                          const AuthEndpoint& endpoint) {
  const std::string address = platform::text::trim_white_space(email);
  // Only a non-empty trimmed address that contains an '@' passes. For example, "  a@b " becomes
  // "a@b", while "ab" is rejected before any network call.
  if (address.empty() || address.find('@') == std::string::npos) return fail("请输入有效的邮箱地址。");
  if (password.empty()) return fail("请输入密码。");

  auto client = auth_http_client(endpoint);
  if (!client) return fail(client.error());
  auto response = send_password_grant(*client, endpoint.backend, address, password);
  if (!response) return fail("无法连接 Veltrix 登录服务，请检查网络后重试。");
  auto reply = read_auth_response(*response);
  if (!reply) return fail(reply.error());

  const StoredSession session = session_from_token_reply(std::move(*reply));
  // The status goes out only after the session is saved, so a failed save reports an error without
  // telling the windows of a sign-in.
  if (auto saved = save_stored_session(session); !saved) return fail(saved.error());

  AuthStatus status = auth_status_from_session(session);
  if (emit) (void)emit(AUTH_CHANGED_EVENT, to_json_value(status));
  return status;
}

}  // namespace veltrix
