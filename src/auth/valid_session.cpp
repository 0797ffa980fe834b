/*
 * Hands out the stored session, refreshing its tokens first when expiry is within
 * SESSION_REFRESH_MARGIN_SECS. The check runs once without a lock and again under refresh_mutex.
 * As a result, callers arriving together cause a single refresh, and the others reuse the session
 * it saved.
 */
#include "auth/valid_session.h"

#include <mutex>
#include <optional>
#include <string>

#include "auth/sign_out.h"
#include "auth/stored_session.h"
#include "auth/unix_time.h"

namespace veltrix {
namespace {

std::mutex refresh_mutex;

bool outside_margin(const StoredSession& session) {
  // The saturating add keeps a clock near the top of the range from wrapping. For example, with
  // now at 1000, an expiry of 1121 skips the refresh and an expiry of 1120 triggers it.
  return session.expires_at > platform::clock::saturating_add(unix_now_secs(), SESSION_REFRESH_MARGIN_SECS);
}

Outcome<StoredSession> load_signed_in() {
  auto loaded = load_stored_session();
  if (!loaded) return fail(loaded.error());
  if (!*loaded) return fail("请先登录 Veltrix。");
  return std::move(**loaded);
}

// Every refresh failure signs the user out; an erase failure is not reported.
Outcome<StoredSession> refresh_failed(const std::string& detail) {
  (void)remove_signed_in_account();
  return fail("Veltrix 登录已过期，请重新登录。" + detail);
}

Outcome<StoredSession> refresh(const StoredSession& stored, const AuthEndpoint& endpoint) {
  auto client = auth_http_client(endpoint);
  if (!client) return refresh_failed(client.error());
  auto response = send_refresh_grant(*client, endpoint.backend, stored.refresh_token);
  if (!response) return refresh_failed("无法刷新登录会话。");
  auto reply = read_auth_response(*response);
  if (!reply) return refresh_failed(reply.error());

  StoredSession fresh = session_from_token_reply(std::move(*reply));
  // A failed save after a successful refresh is reported, but unlike the request failures above it
  // does not sign the user out.
  if (auto saved = save_stored_session(fresh); !saved) return fail(saved.error());
  return fresh;
}

}  // namespace

Outcome<StoredSession> valid_session() { return valid_session(default_auth_endpoint()); }

Outcome<StoredSession> valid_session(const AuthEndpoint& endpoint) {
  auto session = load_signed_in();
  if (!session || outside_margin(*session)) return session;

  std::lock_guard lock(refresh_mutex);
  // Another caller may have refreshed (or erased) the session while this one waited.
  session = load_signed_in();
  if (!session || outside_margin(*session)) return session;
  return refresh(*session, endpoint);
}

}  // namespace veltrix
