#pragma once

// Domain to ASCII of the URL Standard (beStrict false).

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace platform::url {

// The ASCII form of a domain given as UTF-8: ASCII input is lower-cased,
// anything else goes through UTS #46 ToASCII (non-transitional, CheckBidi and
// CheckJoiners on, CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off).
// Fails when the result is empty or holds a forbidden domain code point.
Outcome<std::string> domain_to_ascii(std::string_view domain);

}  // namespace platform::url
