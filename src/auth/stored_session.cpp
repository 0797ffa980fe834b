/*
 * Keeps the session in the credential store as separate entries: the access token split into
 * numbered pieces, the refresh token, and a metadata record holding the piece count. Saving clears
 * every entry first and writes the metadata last. Loading reads the metadata first and uses it to
 * reassemble the token; when there is no metadata, it moves a legacy single-entry session over
 * instead. One process-wide mutex makes save, load and clear run one at a time.
 */
#include "auth/stored_session.h"

#include <mutex>
#include <vector>

#include "auth/access_token_pieces.h"
#include "auth/credential_entry.h"
#include "auth/credential_names.h"
#include "auth/reduced_user.h"
#include "platform/text/text.h"

namespace veltrix {
namespace {

// Held by the public operations; the nested calls use the unlocked forms.
std::mutex session_mutex;

// Checks that the texts the reduced user carries are valid UTF-8, so the metadata can be written
// as JSON. A display_name that is not a string is not checked.
bool writable_as_json(const AuthUser& user) {
  using platform::text::is_valid_utf8;
  if (!is_valid_utf8(user.id)) return false;
  if (user.email && !is_valid_utf8(*user.email)) return false;
  if (user.user_metadata) {
    auto it = user.user_metadata->find("display_name");
    if (it != user.user_metadata->end() && it->is_string() && !is_valid_utf8(it->get_ref<const std::string&>())) {
      return false;
    }
  }
  return true;
}

Outcome<void> clear_unlocked() {
  if (auto r = delete_credential(SESSION_METADATA_ENTRY); !r) return r;
  if (auto r = delete_credential(REFRESH_TOKEN_ENTRY); !r) return r;
  // Deletes every possible piece slot, not only those in use, so pieces left by a longer earlier
  // token do not survive.
  for (std::size_t i = 0; i < ACCESS_TOKEN_MAX_PIECES; ++i) {
    if (auto r = delete_credential(access_token_piece_entry(i)); !r) return r;
  }
  return {};
}

Outcome<void> save_unlocked(const StoredSession& session) {
  const std::vector<std::string> pieces = split_access_token(session.access_token);
  // A split that gives no pieces, or more than the piece limit, is refused before the store is
  // touched.
  if (pieces.empty() || pieces.size() > ACCESS_TOKEN_MAX_PIECES) {
    return fail("Veltrix 登录凭据长度异常，请重新登录。");
  }

  StoredSessionMetadata metadata{session.expires_at, reduced_user(session.user), pieces.size()};
  if (!writable_as_json(metadata.user)) return fail("无法保存 Veltrix 登录会话。");
  const std::string metadata_json = write_json(metadata);

  // Entries are written after this clear with the metadata last, so a load, which starts from the
  // metadata, finds it only once every piece and the refresh token are in place. A failed write
  // clears everything again.
  if (auto cleared = clear_unlocked(); !cleared) return cleared;

  auto written = [&]() -> Outcome<void> {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (auto r = write_credential(access_token_piece_entry(i), pieces[i]); !r) return r;
    }
    if (auto r = write_credential(REFRESH_TOKEN_ENTRY, session.refresh_token); !r) return r;
    return write_credential(SESSION_METADATA_ENTRY, metadata_json);
  }();
  if (!written) {
    (void)clear_unlocked();
    return fail("无法安全保存 Veltrix 登录会话，请重试。" + written.error());
  }

  // The legacy entry is removed only after the new layout is fully written, so an earlier failure
  // leaves the old session readable.
  return delete_credential(LEGACY_SESSION_ENTRY);
}

Outcome<std::optional<StoredSession>> load_current(const std::string& metadata_json) {
  auto metadata = read_stored_session_metadata(metadata_json);
  if (!metadata) return fail(incomplete_session_error());
  // A count of 0 or beyond the limit cannot be reassembled, so the entries are cleared and the
  // session is reported as incomplete. For example, a count of 3 reads pieces 0, 1 and 2 and joins
  // them in that order.
  if (metadata->access_token_chunks == 0 || metadata->access_token_chunks > ACCESS_TOKEN_MAX_PIECES) {
    (void)clear_unlocked();
    return fail(incomplete_session_error());
  }

  std::string access_token;
  for (std::size_t i = 0; i < metadata->access_token_chunks; ++i) {
    auto piece = read_credential(access_token_piece_entry(i));
    if (!piece) return fail(std::move(piece.error()));
    if (!*piece) return fail(incomplete_session_error());
    access_token += **piece;
  }

  auto refresh_token = read_credential(REFRESH_TOKEN_ENTRY);
  if (!refresh_token) return fail(std::move(refresh_token.error()));
  if (!*refresh_token) return fail(incomplete_session_error());

  if (access_token.empty() || (*refresh_token)->empty()) {
    (void)clear_unlocked();
    return fail(incomplete_session_error());
  }
  return StoredSession{std::move(access_token), std::move(**refresh_token), metadata->expires_at,
                       std::move(metadata->user)};
}

Outcome<std::optional<StoredSession>> migrate_legacy() {
  auto legacy = read_credential(LEGACY_SESSION_ENTRY);
  if (!legacy) return fail(std::move(legacy.error()));
  // No legacy entry means there is no session at all, which is a success with nothing in it.
  if (!*legacy) return std::optional<StoredSession>();
  auto session = read_stored_session(**legacy);
  if (!session) return fail(incomplete_session_error());
  // Writes the legacy session in the current layout; that save also deletes the legacy entry at
  // its end.
  if (auto saved = save_unlocked(*session); !saved) return fail(std::move(saved.error()));
  return std::optional<StoredSession>(std::move(*session));
}

}  // namespace

Outcome<void> save_stored_session(const StoredSession& session) {
  std::lock_guard lock(session_mutex);
  return save_unlocked(session);
}

Outcome<std::optional<StoredSession>> load_stored_session() {
  std::lock_guard lock(session_mutex);
  auto metadata_json = read_credential(SESSION_METADATA_ENTRY);
  if (!metadata_json) return fail(std::move(metadata_json.error()));
  if (*metadata_json) return load_current(**metadata_json);
  return migrate_legacy();
}

Outcome<void> clear_stored_session() {
  std::lock_guard lock(session_mutex);
  return clear_unlocked();
}

std::string incomplete_session_error() { return "系统密钥环中保存的 Veltrix 登录会话不完整，请重新登录。"; }

}  // namespace veltrix
