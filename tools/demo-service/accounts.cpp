/*
 * Handles password sign-in, access tokens and refresh-token rotation for the demo service, backed
 * by the SQL database in State. open_session records a session and calls issue, which signs an
 * HS256 access token, creates a random refresh token and stores only that token's SHA-256 hash.
 * rotate_refresh_token lets each refresh token be used once and revokes the session when a used
 * token comes back. verify_access_token checks the signature, the expiry and that the session is
 * still live. Database work runs under state.db.lock(), and both callers of issue run it inside a
 * transaction.
 */
#include "accounts.h"

#include "platform/crypto/crypto.h"
#include "secrets.h"
#include "time_text.h"

namespace demo {

namespace {

using nlohmann::json;

// Reads columns 0 to 2 as id, email and full name, so every query feeding it must select them
// first and in that order.
User read_user(Statement& st) { return {st.text(0), st.text(1), st.text(2)}; }

// The base64url HMAC-SHA256 of data under the state's signing key is the token signature.
// verify_access_token recomputes it the same way.
std::string sign(const State& state, std::string_view data) {
  return base64url(hmac_sha256(state.signing_key, data));
}

// Holds the lock: the caller has it.
TokenGrant issue(State& state, const User& user, const std::string& session_id) {
  const std::int64_t now = unix_now();
  TokenGrant grant;
  grant.user = user;
  grant.expires_in = state.settings.access_token_secs;
  // expires_at is absolute Unix seconds. For example, now 1000 with access_token_secs 3600 gives
  // 4600.
  grant.expires_at = now + grant.expires_in;
  const json payload{{"aud", "authenticated"}, {"exp", grant.expires_at}, {"iat", now},       {"sub", user.id},
                     {"email", user.email},    {"role", "authenticated"}, {"session_id", session_id},
                     {"jti", platform::crypto::uuid_v4()}};
  // The signed input is the base64url header and payload joined by a dot, so the signature covers
  // both.
  const std::string head = base64url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url(payload.dump());
  grant.access_token = head + "." + sign(state, head);
  grant.refresh_token = random_token();
  // Only the hash of the refresh token is stored, and the plain token goes back to the client
  // once. rotate_refresh_token finds it again by hashing what the client sends.
  state.db.prepare("INSERT INTO refresh_tokens(token_hash, session_id, issued_at) VALUES(?,?,?)")
      .bind(1, platform::crypto::sha256_hex(grant.refresh_token))
      .bind(2, session_id)
      .bind(3, now)
      .run();
  return grant;
}

}  // namespace

json user_json(const User& user) {
  return {{"id", user.id},
          {"aud", "authenticated"},
          {"role", "authenticated"},
          {"email", user.email},
          {"app_metadata", {{"provider", "email"}}},
          {"user_metadata", {{"full_name", user.full_name}}}};
}

json grant_json(const TokenGrant& grant) {
  return {{"access_token", grant.access_token}, {"token_type", "bearer"},
          {"expires_in", grant.expires_in},     {"expires_at", grant.expires_at},
          {"refresh_token", grant.refresh_token}, {"user", user_json(grant.user)}};
}

// The email match ignores case. The password is hashed and compared after the lock scope closes,
// so hashing does not hold the database lock.
std::optional<User> check_password(State& state, std::string_view email, std::string_view password) {
  std::string salt, hash;
  std::optional<User> user;
  {
    auto lock = state.db.lock();
    auto st = state.db.prepare(
        "SELECT id, email, full_name, password_salt, password_hash FROM users WHERE email = ? COLLATE NOCASE");
    st.bind(1, email);
    // An unknown email returns nullopt, just as a wrong password does.
    if (!st.step()) return std::nullopt;
    user = read_user(st);
    salt = st.text(3);
    hash = st.text(4);
  }
  if (!equal_constant_time(password_hash(password, salt), hash)) return std::nullopt;
  return user;
}

std::optional<User> find_user(State& state, std::string_view id) {
  auto lock = state.db.lock();
  auto st = state.db.prepare("SELECT id, email, full_name FROM users WHERE id = ?");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return read_user(st);
}

// The session row and the first refresh token are committed together, after issue has returned.
TokenGrant open_session(State& state, const User& user) {
  auto lock = state.db.lock();
  Transaction tx(state.db);
  const std::string session_id = platform::crypto::uuid_v4();
  state.db.prepare("INSERT INTO auth_sessions(id, user_id, created_at) VALUES(?,?,?)")
      .bind(1, session_id)
      .bind(2, user.id)
      .bind(3, unix_now())
      .run();
  TokenGrant grant = issue(state, user, session_id);
  tx.commit();
  return grant;
}

// An unknown hash gives unknown, and a token of a revoked session gives reused. A token already
// used revokes its whole session before refusing, which cuts off that session's newer tokens too.
// Otherwise the token is marked used and a new pair is issued in the same session.
std::expected<TokenGrant, RefreshRefusal> rotate_refresh_token(State& state, std::string_view refresh_token) {
  auto lock = state.db.lock();
  Transaction tx(state.db);
  std::string session_id;
  bool used = false, revoked = false;
  User user;
  {
    auto st = state.db.prepare(
        "SELECT u.id, u.email, u.full_name, t.session_id, t.used, s.revoked FROM refresh_tokens t "
        "JOIN auth_sessions s ON s.id = t.session_id JOIN users u ON u.id = s.user_id WHERE t.token_hash = ?");
    st.bind(1, platform::crypto::sha256_hex(refresh_token));
    if (!st.step()) return std::unexpected(RefreshRefusal::unknown);
    user = read_user(st);
    session_id = st.text(3);
    used = st.integer(4) != 0;
    revoked = st.integer(5) != 0;
  }
  if (revoked) return std::unexpected(RefreshRefusal::reused);
  if (used) {
    state.db.prepare("UPDATE auth_sessions SET revoked = 1 WHERE id = ?").bind(1, session_id).run();
    // The refusal still has to commit, because it writes the revocation.
    tx.commit();
    return std::unexpected(RefreshRefusal::reused);
  }
  state.db.prepare("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?")
      .bind(1, platform::crypto::sha256_hex(refresh_token))
      .run();
  TokenGrant grant = issue(state, user, session_id);
  tx.commit();
  return grant;
}

// The token is split at its first two dots. The signature over header and payload is checked
// before the payload is decoded, so an unsigned payload is never parsed. Any extra dot stays in
// the signature part and fails the compare.
std::optional<User> verify_access_token(State& state, std::string_view token) {
  const auto first = token.find('.');
  // With no first dot, npos is passed as the start, so this find returns npos too.
  const auto second = token.find('.', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  const std::string_view head = token.substr(0, second);
  if (!equal_constant_time(sign(state, head), token.substr(second + 1))) return std::nullopt;
  std::string payload_text;
  if (!from_base64url(token.substr(first + 1, second - first - 1), payload_text)) return std::nullopt;
  const json payload = json::parse(payload_text, nullptr, false);
  // Parsing is told not to throw, and each claim is type-checked before get. A malformed or
  // incomplete payload therefore gives nullopt instead of an exception.
  if (!payload.is_object() || !payload.contains("exp") || !payload["exp"].is_number_integer() ||
      !payload.contains("sub") || !payload["sub"].is_string() || !payload.contains("session_id") ||
      !payload["session_id"].is_string()) {
    return std::nullopt;
  }
  // A token counts as expired from its exp second on.
  if (payload["exp"].get<std::int64_t>() <= unix_now()) return std::nullopt;
  auto lock = state.db.lock();
  // The session must exist, belong to sub and be unrevoked. Revoking a session through
  // refresh-token reuse therefore also ends its access tokens.
  auto st = state.db.prepare(
      "SELECT u.id, u.email, u.full_name FROM auth_sessions s JOIN users u ON u.id = s.user_id "
      "WHERE s.id = ? AND s.user_id = ? AND s.revoked = 0");
  st.bind(1, payload["session_id"].get<std::string>()).bind(2, payload["sub"].get<std::string>());
  if (!st.step()) return std::nullopt;
  return read_user(st);
}

// Returns an empty view unless the header starts with exactly "Bearer " and has at least one more
// character. The prefix match is case-sensitive.
std::string_view bearer_token(std::string_view authorization) {
  constexpr std::string_view prefix = "Bearer ";
  if (authorization.size() <= prefix.size() || authorization.substr(0, prefix.size()) != prefix) return {};
  return authorization.substr(prefix.size());
}

}  // namespace demo
