#pragma once

// The host parser of the URL Standard.

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace platform::url {

// Parses a host and returns its serialisation: a lower-case ASCII domain,
// dotted-decimal IPv4, "[compressed IPv6]" or, when `is_opaque` (hosts of
// non-special schemes), the opaque host percent-encoded with the C0 control
// set. `input` is UTF-8.
Outcome<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace platform::url
