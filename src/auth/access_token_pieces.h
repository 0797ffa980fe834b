#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The access token stored in pieces small enough for one credential entry.
namespace veltrix {

inline constexpr std::size_t ACCESS_TOKEN_PIECE_MAX_UNITS = 900;
inline constexpr std::size_t ACCESS_TOKEN_MAX_PIECES = 16;

// Splits the token by characters into pieces of at most 900 UTF-16 units,
// closing a piece as soon as it holds exactly 900. An empty token gives no
// piece. Splitting stops once there are more than ACCESS_TOKEN_MAX_PIECES.
std::vector<std::string> split_access_token(std::string_view token);

// The entry name of piece i: "account-access-token-v2-" and i in decimal.
std::string access_token_piece_entry(std::size_t index);

}  // namespace veltrix
