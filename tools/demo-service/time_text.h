#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace demo {

std::int64_t unix_now();
// Now in UTC with six fraction digits: 2026-12-16T07:17:57.120000+00:00.
std::string timestamp_now();
// A date-time in RFC 3339 form turned into that same canonical UTC form;
// none when the text is not one.
std::optional<std::string> canonical_timestamp(std::string_view text);
// The UTC date of a Unix time: 2026-12-16.
std::string date_of(std::int64_t unix_secs);

}  // namespace demo
