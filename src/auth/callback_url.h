#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/outcome.h"
#include "platform/url/url.h"

namespace veltrix {

inline constexpr std::string_view UNRECOGNISED_CALLBACK_TEXT = "已忽略无法识别的桌面登录回调。";

using CallbackPairs = std::vector<std::pair<std::string, std::string>>;

// Only "veltrix-desktop://auth/callback" (port and user information aside).
Outcome<void> check_auth_callback_url(const platform::url::Url& url);

// The form pairs of the query, then those of the fragment, in order.
CallbackPairs callback_url_pairs(const platform::url::Url& url);

// The value of the first pair with the key.
std::optional<std::string> first_value(const CallbackPairs& pairs, std::string_view key);

// An optional "+" and one or more ASCII digits that fit 64 bits.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

// The first expires_at when usable, else now plus the first expires_in when
// usable, else now plus the default lifetime; sums saturate.
std::uint64_t callback_expiry(const CallbackPairs& pairs, std::uint64_t now);

}  // namespace veltrix
