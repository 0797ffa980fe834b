/*
 * Checks and reads a desktop sign-in callback link. It collects the link's form pairs from the
 * query and then the fragment, finds the first value for a key, and derives the expiry from those
 * pairs with saturating sums.
 */
#include "auth/callback_url.h"

#include <limits>

#include "auth/auth_requests.h"
#include "platform/clock/clock.h"

namespace veltrix {

Outcome<void> check_auth_callback_url(const platform::url::Url& url) {
  if (url.scheme != "veltrix-desktop" || url.host != "auth" || platform::url::pathname(url) != "/callback") {
    return fail(std::string(UNRECOGNISED_CALLBACK_TEXT));
  }
  return {};
}

CallbackPairs callback_url_pairs(const platform::url::Url& url) {
  CallbackPairs pairs;
  if (url.query) pairs = platform::url::parse_form(*url.query);
  if (url.fragment) {
    auto more = platform::url::parse_form(*url.fragment);
    // Fragment pairs come after the query pairs, so first_value prefers the query's value when
    // both carry the key.
    pairs.insert(pairs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return pairs;
}

std::optional<std::string> first_value(const CallbackPairs& pairs, std::string_view key) {
  for (const auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, so the sum can never wrap: "18446744073709551615" parses, while
    // "18446744073709551616" is refused at its last digit.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t callback_expiry(const CallbackPairs& pairs, std::uint64_t now) {
  if (auto at = first_value(pairs, "expires_at")) {
    // An unparsable expires_at, such as "12a", falls through to expires_in rather than failing the
    // sign-in.
    if (auto value = parse_unsigned_decimal(*at)) return *value;
  }
  if (auto in = first_value(pairs, "expires_in")) {
    if (auto value = parse_unsigned_decimal(*in)) return platform::clock::saturating_add(now, *value);
  }
  return platform::clock::saturating_add(now, DEFAULT_TOKEN_LIFETIME_SECS);
}

}  // namespace veltrix
