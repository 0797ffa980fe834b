/*
 * Checks the Secret Service store through libsecret against a keyring set up only for the test
 * session. It covers text round trips, the item's label and attributes and how they survive a
 * replace, the unit limit with two-unit characters, secrets that are not text, several threads at
 * once, and access failures when no bus is reachable. It also checks how libsecret and D-Bus
 * errors map to descriptions. The fixture skips unless the session variable is set, gives each
 * test its own service name, and clears every item of that service in TearDown. find_item and
 * attribute read items back through libsecret directly, to see what the store actually wrote.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/credentials/descriptions.h"
#include "platform/credentials/entry.h"
#include "platform/credentials/secret_service_store.h"

namespace credentials = platform::credentials;
using credentials::SecretStep;

namespace {

// A character that counts as two units toward the limit, as the arithmetic in
// TextAboveTheBasicPlaneRoundTrips shows.
const std::string kAstral = "\xF0\x9F\x98\x80";

std::string shown(const Outcome<std::optional<std::string>>& r) {
  if (!r) return "failure: " + r.error();
  if (!*r) return "none";
  return "text: " + **r;
}

// SECRET_SCHEMA_DONT_MATCH_NAME makes searches and clears match on attributes alone, so the
// helpers find items whatever schema name they were stored under. The null name ends the attribute
// list.
const SecretSchema kAnySchema = {"org.freedesktop.Secret.Generic",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"extra", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Runs against the keyring of scripts/with-test-session only, never the
// machine's own; every test uses a service name of its own, since the
// tests of one session share the keyring.
class CredentialSecretService : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* in_session = std::getenv("VELTRIX_IN_TEST_SESSION");
    // The test is skipped unless the variable is exactly "1".
    if (!in_session || std::string(in_session) != "1") GTEST_SKIP() << "needs scripts/with-test-session";
    // The test name plus the process id keeps services apart between tests and between runs
    // sharing the keyring.
    service_name = std::string("test.credentials.") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                   std::to_string(::getpid());
  }
  void TearDown() override {
    // A skipped test never set service_name, so there is nothing to clear.
    if (service_name.empty()) return;
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    // The table has no destroy functions, so it only borrows service_name's buffer. It is dropped
    // before the function returns.
    g_hash_table_insert(attributes, const_cast<char*>("service"), service_name.data());
    // Removes every item carrying this service attribute, whatever its user name.
    secret_password_clearv_sync(&kAnySchema, attributes, nullptr, nullptr);
    g_hash_table_unref(attributes);
  }

  credentials::Entry open(const std::string& user) {
    auto entry = credentials::open_entry(store, service_name, user);
    EXPECT_TRUE(entry) << entry.error();
    return *entry;
  }

  // The one item of the entry as the Secret Service holds it.
  SecretItem* find_item(const std::string& user) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    EXPECT_TRUE(service) << (error ? error->message : "");
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), service_name.data());
    g_hash_table_insert(attributes, const_cast<char*>("username"), const_cast<char*>(user.c_str()));
    GList* items = secret_service_search_sync(
        service, &kAnySchema, attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    // Exactly one item per service and user is expected, so a replace must not have added a
    // second.
    EXPECT_EQ(g_list_length(items), 1u);
    // The first item gets its own reference before the list and its references are freed. The
    // caller must unref the result.
    SecretItem* item = items ? static_cast<SecretItem*>(g_object_ref(items->data)) : nullptr;
    g_list_free_full(items, g_object_unref);
    return item;
  }

  static std::string attribute(SecretItem* item, const char* key) {
    GHashTable* attributes = secret_item_get_attributes(item);
    const char* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
    std::string out = value ? value : "<none>";
    g_hash_table_unref(attributes);
    return out;
  }

  // The store is made when the fixture is built, before SetUp, so it exists even in tests that are
  // skipped.
  std::shared_ptr<credentials::Store> store = credentials::make_secret_service_store(std::chrono::seconds(20));
  std::string service_name;
};

TEST_F(CredentialSecretService, WriteReadReplaceDeleteMissing) {
  auto entry = open("alice");
  EXPECT_EQ(shown(credentials::read_text(entry)), "none");
  // Deleting an entry that never existed succeeds.
  EXPECT_TRUE(credentials::delete_entry(entry));

  ASSERT_TRUE(credentials::write_text(entry, "first"));
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: first");
  ASSERT_TRUE(credentials::write_text(entry, "second"));
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: second");
  ASSERT_TRUE(credentials::write_text(entry, ""));
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: ");

  // another user name of the same service is another item
  auto other = open("bob");
  EXPECT_EQ(shown(credentials::read_text(other)), "none");

  EXPECT_TRUE(credentials::delete_entry(entry));
  EXPECT_EQ(shown(credentials::read_text(entry)), "none");
  EXPECT_TRUE(credentials::delete_entry(entry));
}

TEST_F(CredentialSecretService, ItemCarriesTheTargetNameAndKeepsItsPropertiesOnReplace) {
  auto entry = open("account-metadata-v2");
  ASSERT_TRUE(credentials::write_text(entry, "v1"));
  // The store writes the target name, user then service, as both the label and the target
  // attribute.
  const std::string target = "account-metadata-v2." + service_name;

  SecretItem* item = find_item("account-metadata-v2");
  ASSERT_TRUE(item);
  gchar* label = secret_item_get_label(item);
  EXPECT_STREQ(label, target.c_str());
  g_free(label);
  EXPECT_EQ(attribute(item, "target"), target);
  EXPECT_EQ(attribute(item, "service"), service_name);
  SecretValue* value = secret_item_get_secret(item);
  ASSERT_TRUE(value);
  // The store writes its secret as text/plain.
  EXPECT_STREQ(secret_value_get_content_type(value), "text/plain");
  secret_value_unref(value);

  // Someone renames the item and adds an attribute; a replace keeps both.
  ASSERT_TRUE(secret_item_set_label_sync(item, "renamed", nullptr, nullptr));
  GHashTable* attributes = secret_item_get_attributes(item);
  // The table from secret_item_get_attributes owns its strings, so the new key and value are
  // g_strdup'd copies.
  g_hash_table_insert(attributes, g_strdup("extra"), g_strdup("kept"));
  ASSERT_TRUE(secret_item_set_attributes_sync(item, nullptr, attributes, nullptr, nullptr));
  g_hash_table_unref(attributes);
  g_object_unref(item);

  // This write must replace the secret of the existing item. If it made a new item, the label and
  // the extra attribute would be gone and find_item would see two items.
  ASSERT_TRUE(credentials::write_text(entry, "v2"));
  item = find_item("account-metadata-v2");
  ASSERT_TRUE(item);
  label = secret_item_get_label(item);
  EXPECT_STREQ(label, "renamed");
  g_free(label);
  EXPECT_EQ(attribute(item, "extra"), "kept");
  g_object_unref(item);
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: v2");
}

TEST_F(CredentialSecretService, TextAboveTheBasicPlaneRoundTrips) {
  auto entry = open("astral");
  std::string text = "a\xC3\xA9\xE4\xB8\xAD";
  for (int i = 0; i < 638; ++i) text += kAstral;  // 3 + 1276 = 1279 units
  ASSERT_TRUE(credentials::write_text(entry, text));
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: " + text);

  auto over = credentials::write_text(entry, text + kAstral);  // 1281 units
  ASSERT_FALSE(over);
  // The refusal names the actual count, 1281, alongside the limit.
  EXPECT_EQ(over.error(), credentials::value_too_long(1281, credentials::kMaxValueUnits));
  // The refused write leaves the earlier text untouched.
  EXPECT_EQ(shown(credentials::read_text(entry)), "text: " + text);
}

TEST_F(CredentialSecretService, DataThatIsNotTextFailsToRead) {
  const std::string user = "binary";
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), service_name.data());
  g_hash_table_insert(attributes, const_cast<char*>("username"), const_cast<char*>(user.c_str()));
  // Raw bytes under a binary content type are stored straight through libsecret, skipping
  // write_text's check, with the service and user attributes the store searches by.
  SecretValue* value = secret_value_new("\xFF\xFE\x00", 3, "application/octet-stream");
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  ASSERT_TRUE(service);
  ASSERT_TRUE(secret_service_store_sync(service, &kAnySchema, attributes, SECRET_COLLECTION_DEFAULT, "raw", value,
                                        nullptr, &error))
      << error->message;
  secret_value_unref(value);
  g_object_unref(service);
  g_hash_table_unref(attributes);

  auto read = credentials::read_text(open(user));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Password data is not valid UTF-8");
}

TEST_F(CredentialSecretService, ManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<std::string> results(6);
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop variable changes. Each thread has its own user, so
    // threads never share an item.
    threads.emplace_back([&, t] {
      auto entry = open("thread-" + std::to_string(t));
      for (int i = 0; i < 5; ++i) {
        // A failed write leaves results[t] empty, which fails the check below.
        if (!credentials::write_text(entry, "v" + std::to_string(i))) return;
      }
      results[t] = shown(credentials::read_text(entry));
      if (!credentials::delete_entry(entry)) results[t] = "delete failed";
    });
  }
  for (auto& thread : threads) thread.join();
  // Every thread must read back its own last value, v4, and its delete must succeed.
  for (const auto& r : results) EXPECT_EQ(r, "text: v4");
}

// In a fresh process: the session bus address points at nothing.
void probe_without_bus() {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veltrix-test-bus", 1);
  // This runs in a death-test child, so changing the bus address and exiting affect only that
  // process.
  auto store = credentials::make_secret_service_store(std::chrono::seconds(10));
  const credentials::EntryName name{"test.credentials.unreachable", "u"};
  auto read = store->read(name);
  auto write = store->write(name, "v");
  auto removed = store->remove(name);
  const std::string prefix = "Couldn't access platform storage: ";
  // Every one of the three operations must fail, and each with the access-failure prefix, not as a
  // platform failure.
  const bool ok = !read && !write && !removed && read.error().starts_with(prefix) &&
                  write.error().starts_with(prefix) && removed.error().starts_with(prefix);
  // Prints one line for the parent to match: the verdict, then the read's error, so a mismatch
  // shows what the store said.
  std::fprintf(stderr, "%s|%s\n", ok ? "all three refused" : "unexpected",
               read ? "read succeeded" : read.error().c_str());
  std::fflush(stderr);
  // _Exit ends the child at once, without running atexit handlers or static destructors. The
  // parent checks only the exit code and stderr.
  std::_Exit(0);
}

TEST(CredentialSecretServiceUnreachable, NoBusIsAnAccessFailure) {
  // The threadsafe style runs the child by re-executing the test binary rather than only forking,
  // so the child does not inherit other threads' state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is a regular expression, and the pipe is escaped so it matches a literal "|".
  EXPECT_EXIT(probe_without_bus(), ::testing::ExitedWithCode(0),
              "all three refused\\|Couldn't access platform storage: ");
}

TEST(CredentialSecretServiceErrors, MapToDescriptions) {
  struct Case {
    SecretStep step;
    GQuark domain;
    int code;
    std::string description;
  };
  // Connect, search and create failures all count as access failures. On Replace, an item that is
  // gone counts as no matching credential. Other codes are platform failures.
  const std::vector<Case> cases = {
      {SecretStep::Connect, G_IO_ERROR, G_IO_ERROR_FAILED, "Couldn't access platform storage: m"},
      {SecretStep::Search, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, "Couldn't access platform storage: m"},
      {SecretStep::Search, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, "Couldn't access platform storage: m"},
      {SecretStep::Create, G_IO_ERROR, G_IO_ERROR_CLOSED, "Couldn't access platform storage: m"},
      {SecretStep::Create, SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "Couldn't access platform storage: m"},
      // no collection to create the item in
      {SecretStep::Create, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, "Couldn't access platform storage: m"},
      {SecretStep::Create, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "Couldn't access platform storage: m"},
      // the item found by the search has vanished (gnome-keyring answers UnknownMethod)
      {SecretStep::Replace, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No matching credential found"},
      {SecretStep::Replace, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No matching credential found"},
      {SecretStep::Replace, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, "No matching credential found"},
      {SecretStep::Replace, SECRET_ERROR, SECRET_ERROR_PROTOCOL, "Platform failure: m"},
      {SecretStep::Delete, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "Platform failure: m"},
      {SecretStep::Search, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "Platform failure: m"},
  };
  for (const auto& c : cases) {
    // The message "m" follows each prefix, so descriptions carry the library's message.
    EXPECT_EQ(credentials::describe_secret_error(c.step, c.domain, c.code, "m"), c.description)
        << g_quark_to_string(c.domain) << " " << c.code;
  }
}

}  // namespace
