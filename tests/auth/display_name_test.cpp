/*
 * Table tests for the two helpers that derive what is shown and kept about a signed-in user from
 * an AuthUser. user_display_name picks the first non-blank string among the name fields in the
 * metadata, in a fixed order. Failing that, it falls back to the part of the e-mail before its
 * first "@". reduced_user trims and shortens the id and e-mail by characters and keeps only a
 * display_name in the metadata. The cases fix the exact trimming, fallback and cut-off rules.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "auth/display_name.h"
#include "auth/reduced_user.h"

using namespace veltrix;
using platform::json::Value;

namespace {

// A null metadata_json leaves user_metadata absent. Any JSON text is parsed as given, so arrays
// and plain strings can be tested as metadata that is not an object.
AuthUser user_with(std::optional<std::string> email, const char* metadata_json) {
  AuthUser user{"id", std::move(email), std::nullopt};
  if (metadata_json) user.user_metadata = Value::parse(metadata_json);
  return user;
}

TEST(UserDisplayName, PicksTheFirstNonBlankNameThenTheEmail) {
  struct Case {
    std::optional<std::string> email;
    const char* metadata;
    std::optional<std::string> name;
  };
  // Order is display_name, then full_name, then name; blank or non-string values are skipped and
  // the chosen one is trimmed, including U+3000 and U+00A0. Without a usable name the e-mail is
  // cut at its first "@": "ann@b@c" gives "ann", "@b.c" gives "", and a text with no "@" is used
  // whole. Non-object metadata is ignored. With no e-mail and no name the result is nullopt.
  const std::vector<Case> cases = {
      {"a@b.c", R"({"display_name":"   ","full_name":7,"name":" Ann Lee "})", "Ann Lee"},
      {"a@b.c", R"({"display_name":" D ","full_name":"F","name":"N"})", "D"},
      {"a@b.c", R"({"full_name":"\u3000F\u00a0"})", "F"},
      {"a@b.c", R"({"display_name":null,"name":"N"})", "N"},
      {"ann@b.c", R"({"display_name":""})", "ann"},
      {"ann@b.c", nullptr, "ann"},
      {"ann@b.c", R"(["display_name"])", "ann"},
      {"ann@b@c", R"("x")", "ann"},
      {"no-at-sign", nullptr, "no-at-sign"},
      {"@b.c", nullptr, ""},
      {"", nullptr, ""},
      {" ann @b.c", nullptr, " ann "},  // the e-mail part is not trimmed
      {std::nullopt, R"({"name":" "})", std::nullopt},
      {std::nullopt, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_display_name(user_with(c.email, c.metadata)), c.name)
        << (c.email ? *c.email : "<none>") << " " << (c.metadata ? c.metadata : "<none>");
  }
}

TEST(ReducedUser, CutsTrimsAndKeepsOnlyTheDisplayName) {
  // The id is 200 characters so the 128-character cut shows. The e-mail has spaces on both sides
  // to show trimming.
  AuthUser user{std::string(200, 'i'), "  ann@example.org ",
                Value::parse(R"({"full_name":"  Ann Lee  ","avatar_url":"https://x/a.png","plan":{"tier":2}})")};
  AuthUser reduced = reduced_user(user);
  EXPECT_EQ(reduced.id, std::string(128, 'i'));
  EXPECT_EQ(reduced.email, "ann@example.org");
  // Only display_name survives, taken from full_name here. Other keys such as avatar_url and the
  // nested plan are dropped.
  EXPECT_EQ(platform::json::dump(*reduced.user_metadata), R"({"display_name":"Ann Lee"})");
}

TEST(ReducedUser, NoNameGivesAnEmptyObjectAndBlankEmailsAreDropped) {
  struct Case {
    std::optional<std::string> email;
    const char* metadata;
    std::optional<std::string> reduced_email;
    std::string reduced_metadata;
  };
  const std::vector<Case> cases = {
      {std::nullopt, R"({"display_name":"  ","full_name":1,"other":"x"})", std::nullopt, "{}"},
      {std::nullopt, nullptr, std::nullopt, "{}"},
      // an e-mail of spaces is dropped, but still names the user (its part before "@" is all of it)
      {"   ", nullptr, std::nullopt, R"({"display_name":"   "})"},
      {"\u3000a@b\u3000", nullptr, "a@b", "{\"display_name\":\"\u3000a\"}"},
  };
  for (const auto& c : cases) {
    AuthUser reduced = reduced_user(user_with(c.email, c.metadata));
    EXPECT_EQ(reduced.email, c.reduced_email);
    EXPECT_EQ(platform::json::dump(*reduced.user_metadata), c.reduced_metadata);
  }
}

TEST(ReducedUser, CutsByCharacters) {
  // A three-byte UTF-8 character. 130 of them cut to 128 leave 384 bytes, which shows the cut
  // counts characters, not bytes.
  const std::string zhong = "\xE4\xB8\xAD";
  std::string long_name, long_email;
  for (int i = 0; i < 130; ++i) long_name += zhong;
  // 330 four-byte characters cut to the e-mail limit of 320 characters leave 1280 bytes.
  for (int i = 0; i < 330; ++i) long_email += "\xF0\x9F\x98\x80";
  AuthUser reduced = reduced_user(AuthUser{long_name, long_email, Value::parse(R"({"name":")" + long_name + "\"}")});
  EXPECT_EQ(reduced.id, truncate_chars(long_name, 128));
  EXPECT_EQ(reduced.id.size(), 128u * 3);
  EXPECT_EQ(reduced.email->size(), 320u * 4);
  EXPECT_EQ((*reduced.user_metadata)["display_name"].get<std::string>(), truncate_chars(long_name, 128));
  // A limit above the length returns the text unchanged, and an empty text with a limit of 0 stays
  // empty.
  EXPECT_EQ(truncate_chars("abc", 5), "abc");
  EXPECT_EQ(truncate_chars("", 0), "");
}

}  // namespace
