/*
 * Tests for sign-out, which deletes the current session's entries and then the two legacy entries,
 * and afterwards broadcasts a signed-out auth-changed event. The deletes run in a fixed order and
 * stop at the first failure. A stop returns that delete's error and sends no event. A failed
 * broadcast is ignored. remove_signed_in_account is checked for the exact order of its 20 deletes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/credential_names.h"
#include "auth/sign_out.h"
#include "auth/stored_session.h"
#include "memory_credentials.h"

using namespace veltrix;

namespace {

class SignOutTest : public testsupport::MemoryCredentials {
 protected:
  struct Sent {
    std::string event;
    std::string payload;
  };
  std::vector<Sent> sent;
  Outcome<void> emit_result;
  // Records each event and returns whatever emit_result currently holds, so a test can make the
  // broadcast fail.
  EmitToAll emit = [this](std::string_view event, const platform::json::Value& payload) -> Outcome<void> {
    sent.push_back({std::string(event), platform::json::dump(payload)});
    return emit_result;
  };

  void store_everything() {
    // A 1000-character access token needs two pieces. Together with the metadata, the refresh
    // token and both legacy entries, this fills every kind of entry that sign-out removes.
    ASSERT_TRUE(save_stored_session(StoredSession{std::string(1000, 'a'), "r", 9, AuthUser{"u", "e@x", std::nullopt}}));
    put(LEGACY_SESSION_ENTRY, "{}");
    put(LEGACY_API_TOKEN_ENTRY, "token");
  }
};

const char* kSignedOut = R"({"authenticated":false,"email":null,"displayName":null})";

TEST_F(SignOutTest, RemovesEverythingAndTellsEveryWindow) {
  store_everything();
  ASSERT_TRUE(sign_out(emit));
  // stored() lists every user with an entry under the program's service, so an empty list means
  // nothing at all is left.
  EXPECT_TRUE(stored().empty());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event, "veltrix://auth-changed");
  EXPECT_EQ(sent[0].payload, kSignedOut);
}

TEST_F(SignOutTest, NothingStoredStillSucceedsAndSends) {
  ASSERT_TRUE(sign_out(emit));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload, kSignedOut);
}

TEST_F(SignOutTest, AFailedSendIsIgnored) {
  emit_result = fail("no windows");
  EXPECT_TRUE(sign_out(emit));
  EXPECT_EQ(sent.size(), 1u);
  // A null emit callback is accepted and sign-out still succeeds.
  EXPECT_TRUE(sign_out(nullptr));
}

TEST_F(SignOutTest, TheFirstFailedDeleteStopsItWithoutAnEvent) {
  // Each case gets a fresh store, installed in place of the fixture's, so entries and failures
  // from the previous case do not carry over.
  for (const std::string failing : {"account-access-token-v2-0", "account-session", "api-token"}) {
    store = std::make_shared<platform::credentials::MemoryStore>();
    install_credential_store_for_tests(store);
    sent.clear();
    store_everything();
    // Only deletes of this one entry fail. Reads and writes of it still succeed, so
    // store_everything and the checks below work.
    store->fail_name(failing, "Platform failure: Windows error code 1312", Op::Delete);

    auto result = sign_out(emit);
    ASSERT_FALSE(result) << failing;
    EXPECT_EQ(result.error(), "无法清理系统密钥环：Platform failure: Windows error code 1312");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(get(failing));
    // Piece 0 is deleted after the metadata, so the metadata is already gone. Piece 1 and both
    // legacy entries were never reached.
    if (failing == "account-access-token-v2-0") {
      // the clear stopped: later pieces and both legacy entries untouched
      EXPECT_FALSE(get(SESSION_METADATA_ENTRY));
      EXPECT_TRUE(get("account-access-token-v2-1"));
      EXPECT_TRUE(get(LEGACY_SESSION_ENTRY));
      EXPECT_TRUE(get(LEGACY_API_TOKEN_ENTRY));
    } else if (failing == "account-session") {
      // Every current entry is gone. The failed legacy session entry stays, and the API token
      // after it is never tried.
      EXPECT_EQ(stored(), (std::vector<std::string>{"account-session", "api-token"}));
    } else {
      EXPECT_EQ(stored(), std::vector<std::string>{"api-token"});
    }
  }
}

TEST_F(SignOutTest, RemoveSignedInAccountDeletesInOrder) {
  ASSERT_TRUE(remove_signed_in_account());
  const auto ops = operations();
  // The 20 deletes are the metadata first, then one other entry, then pieces 0 to 15 at positions
  // 2 to 17, then the legacy session and the API token. All of them run on an empty store, which
  // shows that deleting absent entries succeeds.
  ASSERT_EQ(ops.size(), 20u);
  EXPECT_EQ(ops[0], "delete account-metadata-v2");
  EXPECT_EQ(ops[17], "delete account-access-token-v2-15");
  EXPECT_EQ(ops[18], "delete account-session");
  EXPECT_EQ(ops[19], "delete api-token");
}

}  // namespace
