/*
 * Checks credential entries over the in-memory store. It covers writing, reading, replacing and
 * deleting text, the 1280-unit size limit, refusal of bytes that are not UTF-8, and open_entry's
 * checks, including the default store. The entry functions go through the fixture's shared
 * MemoryStore. The tests use the store's put, get and log to seed and inspect it directly, and its
 * faults fail the nth operation of a kind, or every operation on one user name, until they are
 * cleared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/credentials/descriptions.h"
#include "platform/credentials/entry.h"
#include "platform/credentials/memory_store.h"
#include "support/text_samples.h"

namespace credentials = platform::credentials;
using credentials::MemoryStore;

namespace {

using testsupport::kAstral;
using testsupport::repeat;

// A read's result as one comparable text.
std::string shown(const Outcome<std::optional<std::string>>& r) {
  // A failure, a missing entry and a stored empty text give three different strings, so "text: "
  // on its own means an empty value was stored.
  if (!r) return "failure: " + r.error();
  if (!*r) return "none";
  return "text: " + **r;
}

class CredentialEntry : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  credentials::Entry open(const std::string& user) {
    // Every entry in this fixture uses one service name; only the user name varies.
    auto entry = credentials::open_entry(store, "svc.example", user);
    EXPECT_TRUE(entry) << entry.error();
    return *entry;
  }
};

TEST_F(CredentialEntry, WriteReadReplaceDelete) {
  auto entry = open("alice");
  EXPECT_EQ(shown(credentials::read_text(entry)), "none");
  ASSERT_TRUE(credentials::write_text(entry, "one"));
  ASSERT_TRUE(credentials::write_text(entry, "two"));
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: two");
  ASSERT_TRUE(credentials::write_text(entry, ""));
  // An empty text is stored and read back as present, unlike a deleted entry.
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: ");
  EXPECT_TRUE(credentials::delete_entry(entry));
  // Deleting an entry that is already gone still succeeds.
  EXPECT_TRUE(credentials::delete_entry(entry));
  EXPECT_EQ(shown(credentials::read_text(entry)), "none");
  // The target name is the user, a dot, then the service.
  EXPECT_EQ(credentials::target_name(entry.name), "alice.svc.example");
}

TEST_F(CredentialEntry, RefusesOverTheUnitLimitWithoutTouchingTheStore) {
  auto entry = open("limit");
  struct Case {
    std::string text;
    bool ok;
  };
  // 640 repeats of kAstral fit exactly, so each one counts as two units: 640 × 2 = 1280. One more
  // unit tips it over.
  const std::vector<Case> cases = {
      {std::string(1280, 'x'), true},
      {std::string(1281, 'x'), false},
      {repeat(kAstral, 640), true},
      {repeat(kAstral, 640) + "x", false},
  };
  for (const auto& c : cases) {
    store->put(entry.name, "before");
    // The log is cleared after seeding, so an empty log afterwards proves that a refused write
    // never reached the store.
    store->clear_log();
    auto written = credentials::write_text(entry, c.text);
    EXPECT_EQ(written.has_value(), c.ok) << c.text.size();
    if (c.ok) {
      EXPECT_EQ(store->get(entry.name), c.text);
    } else {
      // Both refused texts are exactly one unit over, so one description covers them.
      EXPECT_EQ(written.error(), credentials::value_too_long(credentials::kMaxValueUnits + 1, 1280));
      EXPECT_EQ(store->get(entry.name), "before");
      EXPECT_TRUE(store->log().empty());
    }
  }
}

TEST_F(CredentialEntry, ValuesThatAreNotTextFail) {
  auto entry = open("bad");
  // Seeding the raw bytes with put skips write_text's own check, so this exercises the read side's
  // UTF-8 check.
  store->put(entry.name, "ok\xFF");
  auto read = credentials::read_text(entry);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Password data is not valid UTF-8");

  store->clear_log();
  auto written = credentials::write_text(entry, "\xC0\xAF");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Password data is not valid UTF-8");
  // A text that is not UTF-8 is refused before any store call.
  EXPECT_TRUE(store->log().empty());
}

TEST_F(CredentialEntry, OpeningNeedsAStoreAndNames) {
  EXPECT_FALSE(credentials::open_entry(nullptr, "svc", "u"));
  EXPECT_FALSE(credentials::open_entry(store, "", "u"));
  EXPECT_FALSE(credentials::open_entry(store, "svc", ""));
  // A user name that is not UTF-8 is refused, like an empty one.
  EXPECT_FALSE(credentials::open_entry(store, "svc", "\xFF"));

  credentials::set_default_store(store);
  auto entry = credentials::open_entry("svc", "u");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->store, store);
  // With the default store cleared, the open_entry overload without a store fails again.
  credentials::set_default_store(nullptr);
  EXPECT_FALSE(credentials::open_entry("svc", "u"));
}

TEST(CredentialDescriptions, Texts) {
  EXPECT_EQ(credentials::no_storage_access("locked"), "Couldn't access platform storage: locked");
  EXPECT_EQ(credentials::platform_failure("boom"), "Platform failure: boom");
  EXPECT_EQ(credentials::kNoMatchingCredential, "No matching credential found");
}

TEST(CredentialMemoryStore, FailsTheNthOperationOfAKind) {
  MemoryStore store;
  const credentials::EntryName a{"s", "a"}, b{"s", "b"};
  store.fail_nth(MemoryStore::Op::Write, 2, "Platform failure: second write");
  // The fault counts writes only, so this read does not advance it.
  EXPECT_TRUE(store.read(a));  // reads do not count
  EXPECT_TRUE(store.write(a, "1"));
  auto second = store.write(b, "2");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Platform failure: second write");
  EXPECT_TRUE(store.write(b, "3"));  // only once
  EXPECT_EQ(store.get(b), "3");
  EXPECT_EQ(store.users("s"), (std::vector<std::string>{"a", "b"}));

  const auto log = store.log();
  // Failed operations are logged as well: read, write, the failed write, then the later write.
  // Each entry records the calling thread.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].op, MemoryStore::Op::Read);
  EXPECT_TRUE(log[2].failed);
  EXPECT_EQ(log[2].name, b);
  EXPECT_EQ(log[3].thread, std::this_thread::get_id());
}

TEST(CredentialMemoryStore, FailsEveryOperationOnAName) {
  MemoryStore store;
  const credentials::EntryName a{"s", "a"}, b{"s", "b"};
  store.put(a, "kept");
  store.fail_name("a", "Couldn't access platform storage: all");
  // The last argument limits this fault to deletes, so b can still be written but not removed.
  store.fail_name("b", "Platform failure: deletes", MemoryStore::Op::Delete);
  EXPECT_FALSE(store.read(a));
  EXPECT_FALSE(store.write(a, "x"));
  EXPECT_FALSE(store.remove(a));
  // A refused write leaves the earlier value in place.
  EXPECT_EQ(store.get(a), "kept");
  EXPECT_TRUE(store.write(b, "x"));
  EXPECT_FALSE(store.remove(b));
  store.clear_faults();
  EXPECT_TRUE(store.remove(a));
  EXPECT_EQ(store.get(a), std::nullopt);
}

}  // namespace
