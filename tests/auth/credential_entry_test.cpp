/*
 * Tests for the credential entry layer, run against an in-memory store that the MemoryCredentials
 * fixture installs for each test. The tests cover where entries are kept, the 900-unit size limit,
 * and how store errors are turned into text for callers. Each read result is turned into one
 * comparable string by shown(). The last two tests run inside death-test child processes. One
 * checks that a slow store factory runs only once when two threads make their first operation
 * together. The other checks that the default store works end to end, but only when a test session
 * is available.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "auth/credential_entry.h"
#include "memory_credentials.h"
#include "support/text_samples.h"

using namespace veltrix;
using testsupport::shown;

namespace {

using testsupport::kAstral;
using testsupport::repeat;

// Adds nothing to MemoryCredentials. Each test starts with an empty MemoryStore installed as the
// program's store, and the store is uninstalled again in TearDown.
class CredentialEntries : public testsupport::MemoryCredentials {};

TEST_F(CredentialEntries, EntriesLiveUnderTheProgramsServiceName) {
  ASSERT_TRUE(write_credential("account-metadata-v2", "m"));
  EXPECT_EQ(store->get({"org.veltrix.desktop", "account-metadata-v2"}), "m");
  // The platform target name puts the user first and the service second, joined by a dot.
  EXPECT_EQ(platform::credentials::target_name(entry("account-metadata-v2")),
            "account-metadata-v2.org.veltrix.desktop");
  EXPECT_EQ(shown(read_credential("account-metadata-v2")), "text: m");
  EXPECT_EQ(shown(read_credential("never-written")), "none");
  // Deleting an entry that does not exist counts as success, and so does deleting the same entry a
  // second time.
  EXPECT_TRUE(delete_credential("never-written"));
  EXPECT_TRUE(delete_credential("account-metadata-v2"));
  EXPECT_TRUE(delete_credential("account-metadata-v2"));
  EXPECT_EQ(shown(read_credential("account-metadata-v2")), "none");
  // An empty value is stored and reads back as empty text ("text: "), which stays distinct from
  // "none" for an entry that is absent.
  ASSERT_TRUE(write_credential("empty", ""));
  EXPECT_EQ(shown(read_credential("empty")), "text: ");
}

TEST_F(CredentialEntries, TheProgramsLimitIs900Units) {
  struct Case {
    std::string value;
    bool written;
  };
  // The cases show the limit is counted in units, not bytes or characters. 900 'a' fits and 901
  // does not. Each kAstral counts as two units, so 450 of them fit and 451 do not. 899 'a' plus
  // one kAstral makes 901 and is refused.
  const std::vector<Case> cases = {
      {std::string(900, 'a'), true},
      {std::string(901, 'a'), false},
      {repeat(kAstral, 450), true},
      {repeat(kAstral, 451), false},
      {std::string(899, 'a') + kAstral, false},
  };
  for (const auto& c : cases) {
    // Each case resets the entry to "old", so a refused write can be shown to leave the earlier
    // value in place.
    put("piece", "old");
    store->clear_log();
    auto written = write_credential("piece", c.value);
    EXPECT_EQ(written.has_value(), c.written) << c.value.size();
    if (c.written) {
      EXPECT_EQ(get("piece"), c.value);
    } else {
      EXPECT_EQ(written.error(), "凭据片段超过系统密钥环的容量。");
      EXPECT_EQ(get("piece"), "old");
      EXPECT_TRUE(operations().empty());
    }
  }
}

TEST_F(CredentialEntries, FailuresCarryTheOperationsText) {
  // fail_name makes every operation on this user fail with the given text. Read, write and delete
  // each put their own prefix in front of that same platform text.
  store->fail_name("broken", "Platform failure: Windows error code 5");
  EXPECT_EQ(shown(read_credential("broken")), "failure: 无法读取系统密钥环：Platform failure: Windows error code 5");
  auto written = write_credential("broken", "v");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "无法写入系统密钥环：Platform failure: Windows error code 5");
  auto deleted = delete_credential("broken");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error(), "无法清理系统密钥环：Platform failure: Windows error code 5");

  // Stored bytes that are not valid UTF-8 make the read fail instead of returning a value.
  put("garbled", "\xFF\xFE");
  EXPECT_EQ(shown(read_credential("garbled")), "failure: 无法读取系统密钥环：Password data is not valid UTF-8");

  // An empty user name is refused at the step that opens the entry, before any read or write. Only
  // the prefix is checked because the rest of the text comes from the platform.
  auto opened = write_credential("", "v");
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("无法打开系统密钥环：")) << opened.error();
}

// In a fresh process: two threads whose first credential operations start
// together. The factory is slow, so the second must wait for the first.
void race_first_operations() {
  // Counts the factory's calls. It is read after both threads have joined.
  std::atomic<int> installs = 0;
  auto store = std::make_shared<platform::credentials::MemoryStore>();
  store->put({"org.veltrix.desktop", "probe"}, "value");
  // The 100 ms sleep keeps the first call in progress while the second thread starts its own first
  // operation. If installation were not guarded, installs would reach 2.
  set_credential_store_factory_for_tests([&] {
    ++installs;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return store;
  });
  // The barrier releases both threads at the same moment, so their first reads really overlap.
  std::barrier start(2);
  std::string results[2];
  std::thread threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = std::thread([&, i] {
      start.arrive_and_wait();
      results[i] = shown(read_credential("probe"));
    });
  }
  for (auto& t : threads) t.join();
  // Both reads must see the one store the factory returned, and the factory must have run exactly
  // once.
  const bool ok = installs == 1 && results[0] == "text: value" && results[1] == "text: value";
  std::fprintf(stderr, "%s installs=%d [%s] [%s]\n", ok ? "installed once" : "wrong", installs.load(),
               results[0].c_str(), results[1].c_str());
  std::fflush(stderr);
  // _Exit ends the child at once, without static destructors. The result leaves the child only
  // through this stderr line, which the parent matches.
  std::_Exit(0);
}

TEST(CredentialStoreInstalled, OnceForTwoThreadsStartingTogether) {
  // The threadsafe death-test style re-runs the test binary for the child. That gives the child a
  // process in which no credential store has been installed yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The third argument is a regular expression matched against the child's stderr, so "wrong"
  // output fails the test even though the exit code is 0.
  EXPECT_EXIT(race_first_operations(), ::testing::ExitedWithCode(0), "installed once installs=1");
}

// In a fresh process: without a test store, the first operation installs
// the Secret Service.
void use_default_store() {
  // Putting the process id in the user name keeps parallel runs from touching each other's entries
  // in the real keyring.
  const std::string user = "test-default-store-" + std::to_string(::getpid());
  auto written = write_credential(user, "through the keyring");
  auto read = read_credential(user);
  auto deleted = delete_credential(user);
  auto gone = read_credential(user);
  const bool ok = written && shown(read) == "text: through the keyring" && deleted && shown(gone) == "none";
  std::fprintf(stderr, "%s %s\n", ok ? "secret service works" : "wrong", shown(read).c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(CredentialStoreInstalled, DefaultIsTheSecretService) {
  const char* in_session = std::getenv("VELTRIX_IN_TEST_SESSION");
  // Without the session variable set to "1" there is no keyring service to talk to, so the test is
  // skipped rather than failed.
  if (!in_session || std::string(in_session) != "1") GTEST_SKIP() << "needs scripts/with-test-session";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(use_default_store(), ::testing::ExitedWithCode(0), "secret service works");
}

}  // namespace
