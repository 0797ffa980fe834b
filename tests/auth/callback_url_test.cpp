/*
 * Tests the pure helpers behind desktop sign-in. check_auth_callback_url accepts only the exact
 * callback link. callback_url_pairs decodes the query and then the fragment as form pairs, and
 * first_value picks the first pair for a key. The tests also cover parse_unsigned_decimal,
 * callback_expiry with its order of fallbacks, and google_sign_in_address, which validates the
 * configured origin and builds the desktop sign-in page from it.
 */
#include "auth/callback_url.h"

#include <gtest/gtest.h>

#include <limits>

#include "auth/google_sign_in.h"

namespace veltrix {
namespace {

using platform::url::Url;

// After recording a parse failure, an empty Url is returned so the rest of the table still runs.
Url url(std::string_view text) {
  auto parsed = platform::url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : Url{};
}

TEST(CheckAuthCallbackUrlTest, AcceptsOnlyTheCallbackLink) {
  // Only the scheme, the host and the path are compared: the scheme without regard to case, the
  // host and path exactly, and the path with no trailing slash. The query and fragment are
  // ignored.
  const std::pair<const char*, bool> cases[] = {
      {"veltrix-desktop://auth/callback", true},
      {"VELTRIX-DESKTOP://auth/callback#access_token=a", true},  // the parsed scheme is lower case
      {"veltrix-desktop://auth/callback?x=1#y=2", true},
      {"veltrix-desktop://user:pw@auth:99/callback", true},      // port and user information are not looked at
      {"veltrix-desktop://auth/callback/", false},
      {"veltrix-desktop://auth/Callback", false},
      {"veltrix-desktop://Auth/callback", false},              // a non-special host keeps its case
      {"veltrix-desktop://auth/signout/", false},
      {"veltrix-desktop://auth", false},
      {"veltrix-desktop:auth/callback", false},
      {"veltrix-desktop://assistant/callback", false},
      {"https://auth/callback", false},
  };
  for (const auto& [text, ok] : cases) {
    auto r = check_auth_callback_url(url(text));
    EXPECT_EQ(r.has_value(), ok) << text;
    if (!r) {
      EXPECT_EQ(r.error(), "已忽略无法识别的桌面登录回调。") << text;
    }
  }
}

TEST(CallbackUrlPairsTest, QueryThenFragmentEachInOrderFormDecoded) {
  // Empty segments are skipped, a key without "=" gets an empty value, and only the first "="
  // splits. An empty key is kept. "+" becomes a space while %2B stays "+", and the invalid byte
  // %FF decodes to the UTF-8 replacement character.
  const std::pair<const char*, CallbackPairs> cases[] = {
      {"veltrix-desktop://auth/callback", {}},
      {"veltrix-desktop://auth/callback?#", {}},
      {"veltrix-desktop://auth/callback#access_token=f&refresh_token=r",
       {{"access_token", "f"}, {"refresh_token", "r"}}},
      {"veltrix-desktop://auth/callback?access_token=q#access_token=f",
       {{"access_token", "q"}, {"access_token", "f"}}},
      {"veltrix-desktop://auth/callback?a=1&&b&c=x=y&=v#d=%E4%BD%A0+%2B&e=%FF",
       {{"a", "1"}, {"b", ""}, {"c", "x=y"}, {"", "v"}, {"d", "你 +"}, {"e", "\xEF\xBF\xBD"}}},
  };
  for (const auto& [text, pairs] : cases) EXPECT_EQ(callback_url_pairs(url(text)), pairs) << text;

  // The first pair of a key wins: the query's over the fragment's, an earlier over a later.
  auto pairs = callback_url_pairs(url("veltrix-desktop://auth/callback?access_token=q&access_token=q2#access_token=f"));
  // With two query pairs and one fragment pair, the first query pair decides.
  EXPECT_EQ(first_value(pairs, "access_token"), "q");
  EXPECT_EQ(first_value(pairs, "refresh_token"), std::nullopt);
}

TEST(UnsignedDecimalTest, OptionalPlusThenDigitsWithin64Bits) {
  // At most one leading "+" is allowed, followed by ASCII digits only, and leading zeros are fine.
  // 18446744073709551615 is the largest accepted value, and one more is rejected as overflow.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"0", 0},
      {"3600", 3600},
      {"+42", 42},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"+18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"\xEF\xBC\x91", std::nullopt},  // a full-width digit
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_unsigned_decimal(text), value) << '"' << text << '"';
}

TEST(CallbackExpiryTest, ExpiresAtThenExpiresInThenOneHour) {
  constexpr std::uint64_t now = 1'700'000'000;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  // Only the first pair of each key is tried. A bad first expires_at falls through to expires_in,
  // never to a later expires_at, and an empty first expires_in falls through to the one-hour
  // default even though a valid "60" follows.
  const std::pair<CallbackPairs, std::uint64_t> cases[] = {
      {{}, now + 3600},
      {{{"expires_at", "+1800000000"}, {"expires_in", "60"}}, 1'800'000'000},
      {{{"expires_in", "3600"}}, now + 3600},
      {{{"expires_in", "60"}, {"expires_at", "5"}}, 5},                      // expires_at wins wherever it stands
      {{{"expires_at", "-5"}, {"expires_in", "60"}}, now + 60},              // unusable: falls through
      {{{"expires_at", "soon"}, {"expires_in", "x"}}, now + 3600},
      {{{"expires_at", "bad"}, {"expires_at", "7"}, {"expires_in", "60"}}, now + 60},  // a later pair is never tried
      {{{"expires_in", ""}, {"expires_in", "60"}}, now + 3600},
      {{{"expires_in", "18446744073709551615"}}, max},                       // saturates
  };
  for (const auto& [pairs, expiry] : cases) EXPECT_EQ(callback_expiry(pairs, now), expiry);
  EXPECT_EQ(callback_expiry({}, 0), 3600u);  // a clock before 1970 reads as 0
  // max - 10 plus the 3600-second default would overflow, so the result clamps to max.
  EXPECT_EQ(callback_expiry({}, max - 10), max);
}

TEST(GoogleSignInAddressTest, TheCheckedDesktopSignInPage) {
  // The origin must be https with no path (not even "/"), no query and no fragment.
  // "/desktop-auth" is then appended.
  const std::pair<const char*, const char*> cases[] = {
      {"https://cases.example.org", "https://cases.example.org/desktop-auth"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443/desktop-auth"},
      {"http://cases.example.org", nullptr},
      {"https://cases.example.org/base", nullptr},
      {"https://cases.example.org/", nullptr},
      {"https://cases.example.org?x", nullptr},
      {"https://cases.example.org#x", nullptr},
  };
  for (const auto& [origin, address] : cases) {
    auto r = google_sign_in_address(origin);
    if (address) {
      ASSERT_TRUE(r) << origin << ": " << r.error();
      EXPECT_EQ(*r, address);
    } else {
      ASSERT_FALSE(r) << origin;
      EXPECT_EQ(r.error(), "Veltrix 桌面登录地址配置无效。") << origin;
    }
  }
  // When the origin cannot be parsed at all, the parser's own reason follows a different prefix
  // from the one for a parsed but unsuitable origin.
  auto unparsable = google_sign_in_address("https://exa mple.org");
  ASSERT_FALSE(unparsable);
  EXPECT_EQ(unparsable.error(), "无法生成 Google 登录地址：invalid domain character");
  EXPECT_EQ(google_sign_in_address("").error(), "无法生成 Google 登录地址：relative URL without a base");
}

}  // namespace
}  // namespace veltrix
