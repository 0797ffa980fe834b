/*
 * Gives the demo workspace cookie-based sign-in backed by the web_sessions table.
 * start_web_session makes a random token, stores only its SHA-256 hex with the user and an expiry,
 * and sends the raw token in a cookie. web_session_user reads that cookie back, hashes it the same
 * way and joins to users. All table access runs under state.db's lock.
 */
#include "web_sessions.h"

#include "platform/crypto/crypto.h"
#include "secrets.h"
#include "time_text.h"

namespace demo {

namespace {

constexpr std::string_view kCookie = "vx_demo_session";
// Twelve hours. The same figure is the row's expiry and the cookie's Max-Age, so both lapse
// together.
constexpr std::int64_t kLifetimeSecs = 12 * 3600;

// Splits the Cookie header on ';' and strips leading spaces from each item. It returns the value
// of the first item whose name is exactly kCookie. The '=' check stops a cookie whose name merely
// starts with kCookie from matching. It returns empty when the cookie is absent or has an empty
// value.
std::string cookie_value(const std::string& header) {
  std::size_t start = 0;
  while (start < header.size()) {
    auto end = header.find(';', start);
    if (end == std::string::npos) end = header.size();
    std::string item = header.substr(start, end - start);
    item.erase(0, item.find_first_not_of(' '));
    if (item.size() > kCookie.size() && item.compare(0, kCookie.size(), kCookie) == 0 && item[kCookie.size()] == '=') {
      return item.substr(kCookie.size() + 1);
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

void start_web_session(State& state, const User& user, httplib::Response& res) {
  const std::string token = random_token();
  {
    auto lock = state.db.lock();
    // Expired rows are purged on each sign-in, so the table does not grow with stale sessions.
    state.db.prepare("DELETE FROM web_sessions WHERE expires_at <= ?").bind(1, unix_now()).run();
    state.db.prepare("INSERT INTO web_sessions(token_hash, user_id, expires_at) VALUES(?,?,?)")
        .bind(1, platform::crypto::sha256_hex(token))
        .bind(2, user.id)
        .bind(3, unix_now() + kLifetimeSecs)
        .run();
  }
  // The cookie carries the raw token. Only its hash is stored, so a table row alone cannot be
  // turned back into a cookie.
  res.set_header("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/; Max-Age=" +
                                   std::to_string(kLifetimeSecs) + "; HttpOnly; Secure; SameSite=Lax");
}

std::optional<User> web_session_user(State& state, const httplib::Request& req) {
  const std::string token = cookie_value(req.get_header_value("Cookie"));
  // No cookie, or an empty value, means no session, without touching the database.
  if (token.empty()) return std::nullopt;
  auto lock = state.db.lock();
  auto st = state.db.prepare(
      "SELECT u.id, u.email, u.full_name FROM web_sessions w JOIN users u ON u.id = w.user_id "
      "WHERE w.token_hash = ? AND w.expires_at > ?");
  // Expiry is checked in the query, so a lapsed row that has not yet been purged still yields no
  // user.
  st.bind(1, platform::crypto::sha256_hex(token)).bind(2, unix_now());
  if (!st.step()) return std::nullopt;
  // The User is built from the id, email and full_name columns in that order.
  return User{st.text(0), st.text(1), st.text(2)};
}

}  // namespace demo
