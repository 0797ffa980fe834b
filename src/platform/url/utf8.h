#pragma once

// UTF-8 decoding and encoding as the URL parser needs them.

#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace platform::url {

// The code points of `bytes` (UTF-8 decode without BOM): each maximal
// ill-formed subsequence becomes U+FFFD.
std::u32string utf8_decode(std::string_view bytes);

// `bytes` with each ill-formed subsequence replaced by U+FFFD.
std::string utf8_sanitize(std::string_view bytes);

using platform::text::append_utf8;

}  // namespace platform::url
