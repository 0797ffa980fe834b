/*
 * Checks how deep links are read from command-line arguments and from a JSON payload, how each
 * parsed URL is routed by host and path, and what a sign-out link does to stored credentials and
 * to the application. Parsed URLs are turned back into strings with href, so every expectation is
 * written in the parser's normalised form rather than as the text that was given.
 */
#include "lib/deep_links.h"

#include <gtest/gtest.h>

#include "auth/credential_names.h"
#include "auth/memory_credentials.h"
#include "lib/fake_backend.h"
#include "platform/json/value.h"

namespace veltrix {
namespace {

using platform::url::Url;

// Maps each URL to its href in the same order, so a whole result list can be compared with one
// EXPECT_EQ against plain strings.
std::vector<std::string> hrefs(const std::vector<Url>& urls) {
  std::vector<std::string> out;
  for (const auto& u : urls) out.push_back(platform::url::href(u));
  return out;
}

TEST(DeepLinksFromArgsTest, KeepsTheUrlsOfTheSchemeInOrder) {
  using Strings = std::vector<std::string>;
  const std::pair<Strings, Strings> cases[] = {
      {{}, {}},
      {{"/usr/bin/veltrix-desktop"}, {}},
      {{"/usr/bin/veltrix-desktop", "veltrix-desktop://auth/callback#access_token=a"},
       {"veltrix-desktop://auth/callback#access_token=a"}},
      {{"veltrix-desktop://auth/refresh", "--show-pet", "VELTRIX-Desktop://assistant/settings", "https://x.org/",
        "veltrix-desktop:", "veltrix-desktop", "veltrix-desktop://[", "mailto:a@b"},
       {"veltrix-desktop://auth/refresh", "veltrix-desktop://assistant/settings", "veltrix-desktop:"}},
      {{"prog", "veltrix-desktopx://auth/refresh", " veltrix-desktop://auth/refresh"},
       {"veltrix-desktop://auth/refresh"}},  // leading spaces are stripped by the URL parser
  };
  for (const auto& [args, links] : cases) EXPECT_EQ(hrefs(deep_links_from_args(args)), links);
}

TEST(DeepLinkPayloadTest, AnArrayOfUrlStringsWithOnlyWhiteSpaceAfterIt) {
  using Strings = std::vector<std::string>;
  // One bad element rejects the whole payload, and no partial list is returned. Trailing space,
  // tab, CR and LF are allowed, but a form feed, more text or a second array is not. A space in a
  // path is percent-encoded as %20. A space in a host, a relative path, a number or null fails.
  const std::pair<const char*, std::optional<Strings>> cases[] = {
      {"[]", Strings{}},
      {R"(["veltrix-desktop://auth/refresh","https://x.org/a b"])",
       Strings{"veltrix-desktop://auth/refresh", "https://x.org/a%20b"}},
      {"[\"veltrix-desktop://auth/signout\"] \t\r\n", Strings{"veltrix-desktop://auth/signout"}},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {"[\"veltrix-desktop://auth/signout\"] x", std::nullopt},
      {"[\"veltrix-desktop://auth/signout\"][]", std::nullopt},
      {"[\"veltrix-desktop://auth/signout\"]\f", std::nullopt},
      {R"("veltrix-desktop://auth/signout")", std::nullopt},
      {R"({"url":"veltrix-desktop://auth/signout"})", std::nullopt},
      {R"(["veltrix-desktop://auth/signout", 5])", std::nullopt},
      {R"(["veltrix-desktop://auth/signout", null])", std::nullopt},
      {R"(["veltrix-desktop://auth/signout", "relative/path"])", std::nullopt},
      {R"(["https://exa mple.org/"])", std::nullopt},
  };
  for (const auto& [text, links] : cases) {
    auto read = read_deep_link_payload(text);
    // Whether a value is present is asserted first, so the dereference of both optionals below
    // only happens when both hold a value.
    ASSERT_EQ(read.has_value(), links.has_value()) << text;
    if (read) {
      EXPECT_EQ(hrefs(*read), *links) << text;
    }
  }
}

TEST(DeepLinkRouteTest, ByHostAndPathExactly) {
  // Host and path are compared exactly, so changing the case or adding a trailing slash turns
  // sign-out and refresh into Callback. Any path under host "assistant" is an AppLink. A port, a
  // query and a fragment are ignored. Any other URL of the scheme is a Callback, including one
  // without a host, and any other scheme is Skip.
  const std::pair<const char*, LinkRoute> cases[] = {
      {"veltrix-desktop://assistant/back?target=web", LinkRoute::AppLink},
      {"veltrix-desktop://assistant/settings", LinkRoute::AppLink},
      {"veltrix-desktop://assistant/anything#x", LinkRoute::AppLink},
      {"veltrix-desktop://assistant", LinkRoute::AppLink},
      {"veltrix-desktop://auth/signout", LinkRoute::SignOut},
      {"veltrix-desktop://auth/signout?x=1#y", LinkRoute::SignOut},
      {"veltrix-desktop://auth:80/signout", LinkRoute::SignOut},
      {"veltrix-desktop://auth/refresh", LinkRoute::Refresh},
      {"veltrix-desktop://auth/refresh?now=1", LinkRoute::Refresh},
      {"veltrix-desktop://auth/signout/", LinkRoute::Callback},
      {"veltrix-desktop://Auth/signout", LinkRoute::Callback},
      {"veltrix-desktop://auth/SignOut", LinkRoute::Callback},
      {"veltrix-desktop://Assistant/settings", LinkRoute::Callback},
      {"veltrix-desktop://auth/refresh/", LinkRoute::Callback},
      {"veltrix-desktop://auth/callback#access_token=a", LinkRoute::Callback},
      {"veltrix-desktop://auth", LinkRoute::Callback},
      {"veltrix-desktop://elsewhere/signout", LinkRoute::Callback},
      {"veltrix-desktop:auth/signout", LinkRoute::Callback},  // no host
      {"https://auth/signout", LinkRoute::Skip},
      {"veltrix-desktopx://auth/signout", LinkRoute::Skip},
  };
  for (const auto& [text, route] : cases) {
    auto url = platform::url::parse(text);
    // Every case text has to parse first, so a failure here points at the case rather than at the
    // router.
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(deep_link_route(*url), route) << text;
  }
}

// Inherits the in-memory credential store, which provides put, stored, store and Op.
class SignOutLinkTest : public testsupport::MemoryCredentials {};

TEST_F(SignOutLinkTest, SignsOutEvenWithNothingStoredAndAfterAFailedDeletion) {
  // The loop runs once normally and once with deletion of the session entry failing. Both entries
  // are stored again on each pass, because the first pass removes them.
  for (bool fail_first : {false, true}) {
    put(LEGACY_SESSION_ENTRY, "{}");
    put(LEGACY_API_TOKEN_ENTRY, "t");
    if (fail_first) store->fail_name(std::string(LEGACY_SESSION_ENTRY), "locked", Op::Delete);
    auto [app, backend] = testsupport::fake_app({"veltrix"});
    // The https link is routed as Skip, so only the second link acts, and its query does not stop
    // it from counting as sign-out.
    handle_deep_links(app, {*platform::url::parse("https://auth/signout"),
                            *platform::url::parse("veltrix-desktop://auth/signout?from=web")});
    // Exactly one event is emitted, and it reports signed out even when the deletion failed.
    ASSERT_EQ(backend->emitted.size(), 1u);
    EXPECT_EQ(backend->emitted[0].first, "veltrix://auth-changed");
    EXPECT_EQ(platform::json::dump(backend->emitted[0].second),
              R"({"authenticated":false,"email":null,"displayName":null})");
    // The main window goes back to the local main view, not shown.
    EXPECT_EQ(backend->recorded(), (std::vector<std::string>{"emit", "navigate veltrix"}));
    // The first failure keeps the later entries.
    const std::vector<std::string> left = fail_first ? std::vector<std::string>{"account-session", "api-token"}
                                                     : std::vector<std::string>{};
    // After a failed deletion both entries are still stored, in the order that stored() lists
    // them.
    EXPECT_EQ(stored(), left);
    // Removes the injected failure so that the fixture's store is left without faults.
    store->clear_faults();
  }
}

}  // namespace
}  // namespace veltrix
