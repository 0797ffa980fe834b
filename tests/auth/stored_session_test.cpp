/*
 * Tests for the stored session as a group of credential entries. A save clears the current
 * entries, writes the access-token pieces (at most 900 units each and at most 16 pieces), then the
 * refresh token, then the metadata last, and finally deletes the legacy entry. A load reads the
 * metadata first and stops with no session when it is missing. It rejects incomplete data and
 * deletes current entries only when they contradict each other. Without current entries, it falls
 * back to migrating the legacy session entry. Failures leave the store in states the tests spell
 * out, and concurrent operations must not interleave.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auth/access_token_pieces.h"
#include "auth/credential_names.h"
#include "auth/stored_session.h"
#include "memory_credentials.h"

using namespace veltrix;
using platform::json::Value;

namespace {

const std::string kIncomplete = "系统密钥环中保存的 Veltrix 登录会话不完整，请重新登录。";
const std::string kBadLength = "Veltrix 登录凭据长度异常，请重新登录。";
const std::string kUnsafeSave = "无法安全保存 Veltrix 登录会话，请重试。";
const std::string kAstral = "\xF0\x9F\x98\x80";

// The entry names of all 16 possible pieces, indexes 0 to 15, which a save deletes before writing.
const std::vector<std::string> kAllPieces = [] {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 16; ++i) names.push_back(access_token_piece_entry(i));
  return names;
}();

StoredSession session_with(std::string access_token) {
  return StoredSession{std::move(access_token), "refresh-1", 1'700'000'000,
                       AuthUser{"user-1", "ann@example.org", Value::parse(R"({"full_name":"Ann","plan":"pro"})")}};
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The current entries of a session stored in n pieces, sorted as the store lists them.
std::vector<std::string> current_entries(std::size_t n, bool with_legacy = false) {
  std::vector<std::string> names = {"account-metadata-v2", "account-refresh-token-v2"};
  for (std::size_t i = 0; i < n; ++i) names.push_back(access_token_piece_entry(i));
  if (with_legacy) names.push_back("account-session");
  return sorted(names);
}

class StoredSessionTest : public testsupport::MemoryCredentials {
 protected:
  // Stores a current session by hand.
  void put_current(const std::string& metadata, const std::vector<std::string>& pieces,
                   std::optional<std::string> refresh = "refresh-1") {
    // Writes the metadata text as given, the pieces in index order, and the refresh token only
    // when one is given, so tests can build broken sessions.
    put(SESSION_METADATA_ENTRY, metadata);
    for (std::size_t i = 0; i < pieces.size(); ++i) put(access_token_piece_entry(i), pieces[i]);
    if (refresh) put(REFRESH_TOKEN_ENTRY, *refresh);
  }
  static std::string metadata(std::uint64_t chunks) {
    // metadata(chunks) claims a piece count without checking it against the pieces actually
    // present.
    return R"({"expires_at":1700000000,"user":{"id":"user-1","email":null,"user_metadata":{}},"access_token_chunks":)" +
           std::to_string(chunks) + "}";
  }
};

TEST_F(StoredSessionTest, SaveWritesPiecesRefreshTokenAndMetadataLast) {
  put("account-session", "legacy");
  // 899 'a' plus the two-unit kAstral would be 901 units, so piece 0 ends before kAstral and piece
  // 1 holds kAstral followed by "tail".
  const std::string token = std::string(899, 'a') + kAstral + "tail";
  ASSERT_TRUE(save_stored_session(session_with(token)));

  EXPECT_EQ(get("account-access-token-v2-0"), std::string(899, 'a'));
  EXPECT_EQ(get("account-access-token-v2-1"), kAstral + "tail");
  EXPECT_EQ(get("account-refresh-token-v2"), "refresh-1");
  // Only the reduced user is written: "plan" is dropped and full_name becomes display_name.
  EXPECT_EQ(get("account-metadata-v2"),
            R"({"expires_at":1700000000,"user":{"id":"user-1","email":"ann@example.org",)"
            R"("user_metadata":{"display_name":"Ann"}},"access_token_chunks":2})");
  EXPECT_EQ(stored(), current_entries(2));

  // The expected order is the metadata delete first, so an interrupted clear leaves no metadata
  // pointing at missing pieces. Next come the refresh-token delete and all 16 piece deletes. The
  // writes follow with the metadata last, and the legacy entry is deleted only after the new
  // session is complete.
  std::vector<std::string> expected;
  expected.push_back("delete account-metadata-v2");
  expected.push_back("delete account-refresh-token-v2");
  for (const auto& piece : kAllPieces) expected.push_back("delete " + piece);
  expected.push_back("write account-access-token-v2-0");
  expected.push_back("write account-access-token-v2-1");
  expected.push_back("write account-refresh-token-v2");
  expected.push_back("write account-metadata-v2");
  expected.push_back("delete account-session");
  EXPECT_EQ(operations(), expected);
}

TEST_F(StoredSessionTest, PieceCountBoundaries) {
  struct Case {
    std::string token;
    std::optional<std::size_t> pieces;  // none: refused
  };
  // Pieces hold 900 units, so 901 units need 2 and 14,400 (16 × 900) need 16. 14,401 would need a
  // 17th piece and is refused, as is an empty token.
  const std::vector<Case> cases = {
      {std::string(900, 't'), 1},
      {std::string(901, 't'), 2},
      {std::string(14400, 't'), 16},
      {std::string(14401, 't'), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    store = std::make_shared<platform::credentials::MemoryStore>();
    install_credential_store_for_tests(store);
    ASSERT_TRUE(save_stored_session(session_with("previous")));
    store->clear_log();

    auto saved = save_stored_session(session_with(c.token));
    if (c.pieces) {
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(stored(), current_entries(*c.pieces));
      auto loaded = load_stored_session();
      ASSERT_TRUE(loaded && *loaded);
      EXPECT_EQ((*loaded)->access_token, c.token);
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), kBadLength);
      // A refused length is found before any store operation, so the earlier session stays
      // loadable.
      EXPECT_TRUE(operations().empty());
      auto loaded = load_stored_session();
      ASSERT_TRUE(loaded && *loaded);
      EXPECT_EQ((*loaded)->access_token, "previous");
    }
  }
}

TEST_F(StoredSessionTest, LoadGivesTheReducedUser) {
  StoredSession session = session_with("access");
  session.user.id = std::string(200, 'i');
  session.user.email = "  ann@example.org ";
  session.user.user_metadata = Value::parse(R"({"full_name":"  Ann Lee ","avatar":"x","name":"Other"})");
  ASSERT_TRUE(save_stored_session(session));

  store->clear_log();
  auto loaded = load_stored_session();
  ASSERT_TRUE(loaded && *loaded) << (loaded ? "none" : loaded.error());
  EXPECT_EQ((*loaded)->access_token, "access");
  EXPECT_EQ((*loaded)->refresh_token, "refresh-1");
  EXPECT_EQ((*loaded)->expires_at, 1'700'000'000u);
  EXPECT_EQ((*loaded)->user.id, std::string(128, 'i'));
  EXPECT_EQ((*loaded)->user.email, "ann@example.org");
  EXPECT_EQ(platform::json::dump(*(*loaded)->user.user_metadata), R"({"display_name":"Ann Lee"})");
  // A one-piece session is loaded with three reads: metadata, piece 0 and the refresh token. The
  // user is reduced on load: full_name wins over name, and the id and e-mail are cut and trimmed.
  EXPECT_EQ(operations(), (std::vector<std::string>{"read account-metadata-v2", "read account-access-token-v2-0",
                                                    "read account-refresh-token-v2"}));
}

TEST_F(StoredSessionTest, NothingStoredIsNoSession) {
  auto loaded = load_stored_session();
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(*loaded);
  // pieces and a refresh token without metadata are ignored
  put(access_token_piece_entry(0), "orphan");
  put(REFRESH_TOKEN_ENTRY, "orphan");
  loaded = load_stored_session();
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(*loaded);
  EXPECT_TRUE(clear_stored_session());
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(clear_stored_session());
}

TEST_F(StoredSessionTest, IncompleteSessions) {
  struct Case {
    const char* what;
    std::string metadata;
    std::vector<std::string> pieces;
    std::optional<std::string> refresh;
    bool deleted;  // whether the load deletes the current entries
  };
  const std::string good_tail = R"(,"user":{"id":"u"},"access_token_chunks":1})";
  // A load deletes the current entries only when what it read contradicts itself: a piece count of
  // 0 or 17, an empty refresh token, or an empty joined token. Entries that are missing or cannot
  // be parsed are left as they are, and the log then holds only reads. The legacy entry is never
  // deleted in either case.
  const std::vector<Case> cases = {
      {"zero pieces", metadata(0), {"a"}, "r", true},
      {"seventeen pieces", metadata(17), {"a"}, "r", true},
      {"piece 1 of 2 missing", metadata(2), {"a"}, "r", false},
      {"refresh token missing", metadata(1), {"a"}, std::nullopt, false},
      {"refresh token empty", metadata(1), {"a"}, "", true},
      {"the joined token empty", metadata(2), {"", ""}, "r", true},
      {"metadata followed by other text", metadata(1) + " {}", {"a"}, "r", false},
      {"expires_at -5", R"({"expires_at":-5)" + good_tail, {"a"}, "r", false},
      {"expires_at 1.5", R"({"expires_at":1.5)" + good_tail, {"a"}, "r", false},
      {"metadata not JSON", "account", {"a"}, "r", false},
  };
  for (const auto& c : cases) {
    for (bool legacy : {false, true}) {
      store = std::make_shared<platform::credentials::MemoryStore>();
      install_credential_store_for_tests(store);
      put_current(c.metadata, c.pieces, c.refresh);
      if (legacy) put("account-session", "{}");
      const auto before = stored();

      auto loaded = load_stored_session();
      ASSERT_FALSE(loaded) << c.what;
      EXPECT_EQ(loaded.error(), kIncomplete) << c.what;
      if (c.deleted) {
        EXPECT_EQ(stored(), legacy ? std::vector<std::string>{"account-session"} : std::vector<std::string>{})
            << c.what;
      } else {
        EXPECT_EQ(stored(), before) << c.what;
        for (const auto& op : store->log()) EXPECT_EQ(op.op, Op::Read) << c.what;
      }
    }
  }
}

// After a contradictory session has been deleted, the next load finds no metadata and reports no
// session rather than an error.
TEST_F(StoredSessionTest, DeletedInconsistentSessionIsGoneOnTheNextLoad) {
  put_current(metadata(17), {"a"});
  EXPECT_FALSE(load_stored_session());
  auto again = load_stored_session();
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST_F(StoredSessionTest, ReadFailuresPassThroughUnchanged) {
  // A failed read anywhere returns the store's text with the read prefix and changes nothing. For
  // "account-session" no current entries exist, so the failure comes from the legacy fallback.
  for (const char* name : {"account-metadata-v2", "account-access-token-v2-1", "account-refresh-token-v2",
                           "account-session"}) {
    store = std::make_shared<platform::credentials::MemoryStore>();
    install_credential_store_for_tests(store);
    if (std::string(name) != "account-session") put_current(metadata(2), {"a", "b"});
    store->fail_name(name, "Couldn't access platform storage: locked");
    const auto before = stored();
    auto loaded = load_stored_session();
    ASSERT_FALSE(loaded) << name;
    EXPECT_EQ(loaded.error(), "无法读取系统密钥环：Couldn't access platform storage: locked") << name;
    EXPECT_EQ(stored(), before);
  }
}

TEST_F(StoredSessionTest, LegacySessionMigratesOnFirstLoad) {
  // A 1000-character token moves into two pieces. The e-mail with a leading space shows that the
  // first load returns the legacy user unreduced.
  StoredSession legacy = session_with(std::string(1000, 'L'));
  legacy.user.email = " ann@example.org";
  put("account-session", write_json(legacy));

  auto first = load_stored_session();
  ASSERT_TRUE(first && *first) << (first ? "none" : first.error());
  EXPECT_EQ(**first, legacy);  // as read, with the full user
  // After migration only the current entries remain, and the legacy entry is gone.
  EXPECT_EQ(stored(), current_entries(2));

  auto second = load_stored_session();
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->access_token, legacy.access_token);
  EXPECT_EQ((*second)->user.email, "ann@example.org");
  EXPECT_EQ(platform::json::dump(*(*second)->user.user_metadata), R"({"display_name":"Ann"})");
}

TEST_F(StoredSessionTest, LegacyEntryThatDoesNotParseStays) {
  // An expiry of -1 cannot be parsed, so every load reports an incomplete session and the legacy
  // entry stays, with no attempt to delete it.
  put("account-session", R"({"access_token":"a","refresh_token":"r","expires_at":-1,"user":{"id":"u"}})");
  for (int i = 0; i < 3; ++i) {
    auto loaded = load_stored_session();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), kIncomplete);
    EXPECT_EQ(stored(), std::vector<std::string>{"account-session"});
  }
}

TEST_F(StoredSessionTest, FailedMigrationKeepsTheLegacyEntryForTheNextLoad) {
  put("account-session", write_json(session_with("legacy-token")));
  // The second write of the migrating save fails. The partial writes are cleared, the legacy entry
  // stays, and a later load migrates successfully.
  store->fail_nth(Op::Write, 2, "Platform failure: disk full");
  auto loaded = load_stored_session();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), kUnsafeSave + "无法写入系统密钥环：Platform failure: disk full");
  EXPECT_EQ(stored(), std::vector<std::string>{"account-session"});
  auto retried = load_stored_session();
  ASSERT_TRUE(retried && *retried);
  EXPECT_EQ((*retried)->access_token, "legacy-token");
  EXPECT_EQ(stored(), current_entries(1));
}

TEST_F(StoredSessionTest, AFailedWriteClearsWhatWasWritten) {
  // 1801 units make 3 pieces, so the save makes 5 writes: three pieces, the refresh token and the
  // metadata.
  const std::string token = std::string(900, 'a') + std::string(900, 'b') + "c";  // 3 pieces: 5 writes
  for (std::size_t failing = 1; failing <= 5; ++failing) {
    store = std::make_shared<platform::credentials::MemoryStore>();
    install_credential_store_for_tests(store);
    ASSERT_TRUE(save_stored_session(session_with("previous")));
    put("account-session", "legacy");
    store->clear_log();
    store->fail_nth(Op::Write, failing, "Platform failure: Windows error code 1783");

    auto saved = save_stored_session(session_with(token));
    ASSERT_FALSE(saved) << failing;
    EXPECT_EQ(saved.error(), kUnsafeSave + "无法写入系统密钥环：Platform failure: Windows error code 1783");
    // Whichever write fails, everything the save wrote, and the previous session it cleared, is
    // gone. Only the legacy entry remains, because its delete comes after a complete save.
    EXPECT_EQ(stored(), std::vector<std::string>{"account-session"}) << failing;
    // the writes stopped at the failing one
    std::size_t writes = 0;
    for (const auto& op : store->log()) writes += op.op == Op::Write;
    EXPECT_EQ(writes, failing);
  }
}

TEST_F(StoredSessionTest, OverlongRefreshTokenOrMetadataRollsBack) {
  StoredSession long_refresh = session_with("access");
  long_refresh.refresh_token = std::string(901, 'r');
  StoredSession long_metadata = session_with("access");
  // the reduced user is at most 128 + 320 + 128 characters, which is more than 900 units above U+FFFF
  std::string astral_id, astral_email;
  for (int i = 0; i < 128; ++i) astral_id += kAstral;
  for (int i = 0; i < 320; ++i) astral_email += kAstral;
  long_metadata.user.id = astral_id;
  long_metadata.user.email = astral_email;
  for (const auto& session : {long_refresh, long_metadata}) {
    auto saved = save_stored_session(session);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), kUnsafeSave + "凭据片段超过系统密钥环的容量。");
    EXPECT_TRUE(stored().empty());
  }
}

TEST_F(StoredSessionTest, FailedClearBeforeWritingWritesNothing) {
  ASSERT_TRUE(save_stored_session(session_with("previous")));
  store->clear_log();
  // The third delete is piece 0's. The clear stops there and no write follows, so only piece 0 is
  // left.
  store->fail_nth(Op::Delete, 3, "Platform failure: Windows error code 5");
  auto saved = save_stored_session(session_with("next"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "无法清理系统密钥环：Platform failure: Windows error code 5");
  EXPECT_EQ(operations(), (std::vector<std::string>{"delete account-metadata-v2", "delete account-refresh-token-v2",
                                                    "delete account-access-token-v2-0"}));
  EXPECT_EQ(stored(), std::vector<std::string>{"account-access-token-v2-0"});
}

TEST_F(StoredSessionTest, FailedLegacyDeleteKeepsTheNewSession) {
  put("account-session", "legacy");
  store->fail_name("account-session", "Platform failure: Windows error code 5", Op::Delete);
  auto saved = save_stored_session(session_with("access"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "无法清理系统密钥环：Platform failure: Windows error code 5");
  // The new session is fully written before the legacy delete fails. The save reports that
  // failure, yet the new session loads.
  EXPECT_EQ(stored(), current_entries(1, true));
  auto loaded = load_stored_session();
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->access_token, "access");
}

TEST_F(StoredSessionTest, ClearDeletesAllSixteenPiecesAndStopsAtTheFirstFailure) {
  put_current(metadata(1), {"a"});
  put(access_token_piece_entry(15), "stray");
  put("account-session", "legacy");
  // A clear makes 18 deletes: the metadata, the refresh token and all 16 pieces, whatever the
  // stored piece count says, which is how the stray piece 15 goes. The legacy entry is not
  // cleared.
  ASSERT_TRUE(clear_stored_session());
  EXPECT_EQ(stored(), std::vector<std::string>{"account-session"});
  EXPECT_EQ(operations().size(), 18u);

  put_current(metadata(2), {"a", "b"});
  store->fail_name(access_token_piece_entry(1), "Platform failure: Windows ERROR_INVALID_FLAGS", Op::Delete);
  store->clear_log();
  auto cleared = clear_stored_session();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error(), "无法清理系统密钥环：Platform failure: Windows ERROR_INVALID_FLAGS");
  // The fourth delete, piece 1's, fails, and the clear stops there. Piece 1 and the legacy entry
  // remain.
  EXPECT_EQ(operations().size(), 4u);
  EXPECT_EQ(stored(), (std::vector<std::string>{"account-access-token-v2-1", "account-session"}));
}

TEST_F(StoredSessionTest, InvalidTextInTheUserIsNotSaved) {
  StoredSession session = session_with("access");
  session.user.id = "bad\xFF";
  auto saved = save_stored_session(session);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "无法保存 Veltrix 登录会话。");
  // Text that is not valid UTF-8 in the user is refused while the record is built, before any
  // store operation.
  EXPECT_TRUE(store->log().empty());
}

TEST_F(StoredSessionTest, ConcurrentOperationsDoNotInterleave) {
  // Every store operation yields, so unserialised operations would interleave.
  store->on_operation([](const auto&) { std::this_thread::sleep_for(std::chrono::microseconds(50)); });
  constexpr int kThreads = 4, kRounds = 8;
  std::vector<std::thread> threads;
  std::vector<std::string> problems(kThreads);
  std::map<std::thread::id, int> operations_by_thread;
  std::mutex map_mutex;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      int count = 0;
      for (int round = 0; round < kRounds; ++round) {
        // A token of 2 pieces whose refresh token names the same save.
        const std::string tag = std::to_string(t) + "-" + std::to_string(round);
        // The access token is 1000 copies of a letter per thread followed by the tag, and the
        // refresh token is "refresh-" (8 characters) followed by the same tag. A load whose two
        // tails differ mixed two saves.
        StoredSession session = session_with(std::string(1000, 'a' + t) + tag);
        session.refresh_token = "refresh-" + tag;
        // Every third round clears instead of saving, so loads also race with clears.
        if (round % 3 == 2) {
          if (!clear_stored_session()) problems[t] = "clear failed";
        } else if (!save_stored_session(session)) {
          problems[t] = "save failed";
        }
        auto loaded = load_stored_session();
        // Each round makes two session operations: one save or clear, then one load.
        count += 2;
        if (!loaded) {
          problems[t] = "load failed: " + loaded.error();
        } else if (*loaded) {
          const std::string& access = (*loaded)->access_token;
          const std::string& refresh = (*loaded)->refresh_token;
          if (access.substr(1000) != refresh.substr(8)) problems[t] = "mixed session: " + refresh;
        }
      }
      std::lock_guard lock(map_mutex);
      operations_by_thread[std::this_thread::get_id()] = count;
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& p : problems) EXPECT_EQ(p, "");

  // Each session operation is one unbroken run of store operations in the
  // log, so a thread has no more runs than operations.
  std::map<std::thread::id, int> runs;
  const auto log = store->log();
  for (std::size_t i = 0; i < log.size(); ++i) {
    // A run is a stretch of consecutive log entries from one thread. Serialised operations can
    // each add at most one run, and adjacent ones may merge into a single run.
    if (i == 0 || log[i].thread != log[i - 1].thread) ++runs[log[i].thread];
  }
  for (const auto& [thread, count] : runs) EXPECT_LE(count, operations_by_thread[thread]);
}

TEST(IncompleteSessionError, Text) {
  // incomplete_session_error returns the same text that kIncomplete expects from failed loads
  // above.
  EXPECT_EQ(incomplete_session_error(), "系统密钥环中保存的 Veltrix 登录会话不完整，请重新登录。");
}

}  // namespace
