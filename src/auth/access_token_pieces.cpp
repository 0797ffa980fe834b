/*
 * Splits an access token into pieces sized for credential entries and names each piece's entry.
 * Pieces are counted in UTF-16 code units, with a character above U+FFFF counting as two, so each
 * piece stays within the store's limit.
 */
#include "auth/access_token_pieces.h"

#include "auth/credential_names.h"
#include "platform/text/text.h"

namespace veltrix {

std::vector<std::string> split_access_token(std::string_view token) {
  std::vector<std::string> pieces;
  std::string current;
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < token.size() && pieces.size() <= ACCESS_TOKEN_MAX_PIECES;) {
    const std::size_t start = pos;
    const std::size_t char_units = platform::text::next_char(token, pos) > 0xFFFF ? 2 : 1;
    // A two-unit character that would overflow the current piece moves whole to the next one: with
    // 899 units held, the piece closes at 899.
    if (!current.empty() && units + char_units > ACCESS_TOKEN_PIECE_MAX_UNITS) {
      pieces.push_back(std::move(current));
      current.clear();
      units = 0;
    }
    current.append(token.substr(start, pos - start));
    units += char_units;
    if (units == ACCESS_TOKEN_PIECE_MAX_UNITS) {
      pieces.push_back(std::move(current));
      current.clear();
      units = 0;
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

std::string access_token_piece_entry(std::size_t index) {
  return std::string(ACCESS_TOKEN_ENTRY_PREFIX) + "-" + std::to_string(index);
}

}  // namespace veltrix
