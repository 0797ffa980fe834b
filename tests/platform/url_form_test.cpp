// application/x-www-form-urlencoded parsing and serialisation, and appending
// pairs to a URL's query.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/url/url.h"

namespace url = platform::url;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The expected pairs are compared as an ordered vector, so order and repeated keys both count.
struct ParseCase {
  std::string input;
  Pairs expected;
};

// Pieces split on '&', empty ones are dropped, and each piece splits at its first '='. A raw '+'
// becomes a space, but %2B decodes to '+'. Bad percent escapes such as "%zz", "%4" and a trailing
// "%" stay as literal text.
TEST(FormEncoding, ParsesPieces) {
  const std::vector<ParseCase> cases = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"&&a=1&&&b=&", {{"a", "1"}, {"b", ""}}},  // empty pieces skipped
      {"flag", {{"flag", ""}}},                   // no "=": empty value
      {"=x", {{"", "x"}}},
      {"=", {{"", ""}}},
      {"a=b=c==", {{"a", "b=c=="}}},  // split at the first "="
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"a=%2B%20%26%3D", {{"a", "+ &="}}},  // "+" is a space only when written raw
      {"a=%zz%4&b=%", {{"a", "%zz%4"}, {"b", "%"}}},
      {"a=%c3%A9", {{"a", "\xC3\xA9"}}},
      {"%EF%BB%BFa=1", {{"\xEF\xBB\xBF" "a", "1"}}},  // a BOM is kept
      {"access_token=x.y-z_~&expires_in=3600", {{"access_token", "x.y-z_~"}, {"expires_in", "3600"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(url::parse_form(c.input), c.expected) << c.input;
}

// After percent-decoding, the bytes are read as UTF-8 with replacement. %E2%82 is one truncated
// subpart, giving one U+FFFD, but C0 can start no sequence, so "%C0%AF" gives two U+FFFD. Raw
// bytes follow the same rule.
TEST(FormEncoding, InvalidUtf8BecomesReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<ParseCase> cases = {
      {"a=%FF", {{"a", fffd}}},
      {"a=%E2%82", {{"a", fffd}}},               // truncated sequence: one U+FFFD
      {"a=%E2%82x", {{"a", fffd + "x"}}},
      {"a=%C0%AF", {{"a", fffd + fffd}}},         // overlong form
      {"a=%ED%A0%80", {{"a", fffd + fffd + fffd}}},  // encoded surrogate
      {"k\xFF=v\xC3", {{"k" + fffd, "v" + fffd}}},   // raw bytes too
      {"a=%F0%9F%98%80", {{"a", "\xF0\x9F\x98\x80"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(url::parse_form(c.input), c.expected) << c.input;
}

// Space becomes '+'. Letters, digits and * - . _ are kept, and every other byte, '~' included, is
// written as uppercase %XX. Pairs are joined with '&' even when both sides are empty.
TEST(FormEncoding, SerializesPairs) {
  const std::vector<std::pair<Pairs, std::string>> cases = {
      {{}, ""},
      {{{"", ""}, {"", ""}}, "=&="},
      {{{"a b", "c+d"}}, "a+b=c%2Bd"},
      {{{"*-._", "~!'()"}}, "*-._=%7E%21%27%28%29"},
      {{{"q", "a/b=c&d?e#f%g"}}, "q=a%2Fb%3Dc%26d%3Fe%23f%25g"},
      {{{"\xC3\xA9", "\xF0\x9F\x98\x80"}}, "%C3%A9=%F0%9F%98%80"},
      {{{"view", "settings"}, {"v", "0.6.20"}, {"return", "web"}}, "view=settings&v=0.6.20&return=web"},
      {{{"t", std::string("\0\n", 2)}}, "t=%00%0A"},
      {{{"bad", "\xFF"}}, "bad=%EF%BF%BD"},  // ill-formed UTF-8 is written as U+FFFD
  };
  for (const auto& [pairs, expected] : cases) EXPECT_EQ(url::serialize_form(pairs), expected) << expected;
}

// The pairs hold '+', '/', '=', '&', a space and empty keys and values; parsing the output gives
// back the same pairs in the same order.
TEST(FormEncoding, SerializedPairsParseBack) {
  const Pairs pairs = {{"access_token", "eyJ.a+b/c=="}, {"refresh_token", "r t&x=y"}, {"", "\xE4\xB8\xAD"}, {"e", ""}};
  EXPECT_EQ(url::parse_form(url::serialize_form(pairs)), pairs);
}

// The existing query is parsed and written again in form encoding: "a%20b&&c" becomes "a+b=&c=",
// with the empty piece dropped. New pairs are added after it and before any fragment, and an empty
// result drops the '?'. Parsing the href again must give an equal URL.
TEST(FormEncoding, AppendsPairsToTheQuery) {
  struct Case {
    std::string input;
    Pairs pairs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:1430/index.html?view=main", {{"login", "1"}},
       "http://127.0.0.1:1430/index.html?view=main&login=1"},
      {"https://h.test/index.html#top", {{"view", "settings"}, {"return", "local"}},
       "https://h.test/index.html?view=settings&return=local#top"},
      {"https://h.test/p?", {}, "https://h.test/p"},  // an empty list leaves no query
      {"https://h.test/p?a%20b&&c", {{"d", "e f"}}, "https://h.test/p?a+b=&c=&d=e+f"},
      {"https://h.test/desktop-session", {{"access_token", "a&b"}, {"expires_at", "1700000000"}},
       "https://h.test/desktop-session?access_token=a%26b&expires_at=1700000000"},
  };
  for (const auto& c : cases) {
    auto parsed = url::parse(c.input);
    ASSERT_TRUE(parsed) << c.input;
    url::append_query_pairs(*parsed, c.pairs);
    EXPECT_EQ(url::href(*parsed), c.expected);
    auto again = url::parse(url::href(*parsed));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *parsed) << c.expected;
  }
}

}  // namespace
