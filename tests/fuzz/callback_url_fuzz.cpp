// The sign-in callback address: its check, its form pairs and its expiry.
// The input is read as a whole URL and as the query and fragment of the
// callback link. Properties: a callback link is accepted whatever its query
// and fragment; an unsigned decimal reads back from its digits; the expiry
// is never before now unless the link gives a usable expires_at.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "auth/callback_url.h"
#include "fuzz/fuzz_check.h"

namespace {

namespace url = platform::url;

void check_callback(const url::Url& link) {
  const bool accepted = veltrix::check_auth_callback_url(link).has_value();
  if (accepted) FUZZ_CHECK(link.scheme == "veltrix-desktop" && link.host == "auth", url::href(link));

  const veltrix::CallbackPairs pairs = veltrix::callback_url_pairs(link);

  for (const auto& [key, value] : pairs) {
    if (const auto n = veltrix::parse_unsigned_decimal(value)) {
      FUZZ_CHECK(veltrix::parse_unsigned_decimal(std::to_string(*n)) == n, value);
      FUZZ_CHECK(veltrix::parse_unsigned_decimal("+" + std::to_string(*n)) == n, value);
    }
  }
  const bool fixed = [&] {
    const auto at = veltrix::first_value(pairs, "expires_at");
    return at && veltrix::parse_unsigned_decimal(*at);
  }();
  for (const std::uint64_t now : {std::uint64_t{0}, std::uint64_t{1'800'000'000},
                                  std::numeric_limits<std::uint64_t>::max()}) {
    const std::uint64_t expiry = veltrix::callback_expiry(pairs, now);
    if (!fixed) FUZZ_CHECK(expiry >= now, url::href(link));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  if (const auto link = url::parse(text)) check_callback(*link);
  const std::string callback = "veltrix-desktop://auth/callback?" + std::string(text);
  if (const auto link = url::parse(callback)) {
    FUZZ_CHECK(veltrix::check_auth_callback_url(*link).has_value(), callback);
    check_callback(*link);
  }
  return 0;
}
