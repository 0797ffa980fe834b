// The WHATWG URL parser and the form encoding. Properties: a parsed URL's
// serialisation parses to the same URL (with and without a base); form
// pairs written and read again are the same pairs.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/url/url.h"

namespace {

namespace url = platform::url;
using Pairs = std::vector<std::pair<std::string, std::string>>;

void check_url(std::string_view input, const url::Url* base) {
  const auto parsed = url::parse(input, base);
  if (!parsed) return;
  const std::string href = url::href(*parsed);
  const auto again = url::parse(href);
  FUZZ_CHECK(again.has_value(), href + " -> " + again.error());
  FUZZ_CHECK(*again == *parsed, href + " -> " + url::href(*again));
  (void)url::origin(*parsed);
  // The query rewritten as form pairs keeps its pairs.
  if (parsed->query) {
    const Pairs pairs = url::parse_form(*parsed->query);
    url::Url appended = *parsed;
    url::append_query_pairs(appended, {});
    const auto reparsed = url::parse(url::href(appended));
    FUZZ_CHECK(reparsed.has_value() && url::parse_form(reparsed->query.value_or("")) == pairs, url::href(appended));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  static const url::Url special = *url::parse("https://user:pw@h.test:8443/a/b/c?q=1#f");
  static const url::Url opaque = *url::parse("veltrix-desktop://auth/callback?x=1#y");
  check_url(text, nullptr);
  check_url(text, &special);
  check_url(text, &opaque);

  const Pairs pairs = url::parse_form(text);
  const std::string form = url::serialize_form(pairs);
  FUZZ_CHECK(url::parse_form(form) == pairs, form);
  FUZZ_CHECK(url::serialize_form(url::parse_form(form)) == form, form);
  return 0;
}
