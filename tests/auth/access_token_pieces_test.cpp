/*
 * Splits an access token into pieces, checks each piece's size in UTF-16 units, and checks the
 * names of the credential entries that hold the pieces. The size table shows the rules: at most
 * 900 units per piece, a piece never ends inside a character, and joining the pieces gives back
 * the token exactly. Splitting stops once the token has gone past the maximum number of pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/access_token_pieces.h"
#include "platform/text/text.h"
#include "support/text_samples.h"

using namespace veltrix;

namespace {

using testsupport::kAstral;
using testsupport::repeat;

// A character above U+FFFF counts two units and moves whole to the next piece. For example, 899
// ASCII characters then one astral character would make 901 units, so the piece closes at 899 and
// the astral character forms a piece of 2.
TEST(AccessTokenPieces, PieceSizesInUnits) {
  struct Case {
    const char* what;
    std::string token;
    std::vector<std::size_t> units;
  };
  std::vector<std::size_t> sixteen(16, 900);
  // 16 full pieces hold exactly 14,400 units. One more character needs a seventeenth piece, so
  // splitting itself does not cap the count at sixteen.
  std::vector<std::size_t> seventeen(16, 900);
  seventeen.push_back(1);
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"one character", "a", {1}},
      {"900", std::string(900, 'a'), {900}},
      {"901", std::string(901, 'a'), {900, 1}},
      {"1800", std::string(1800, 'a'), {900, 900}},
      {"14,400", std::string(14400, 'a'), sixteen},
      {"14,401", std::string(14401, 'a'), seventeen},
      {"899 ASCII then one astral", std::string(899, 'a') + kAstral, {899, 2}},
      {"450 astral", repeat(kAstral, 450), {900}},
      {"451 astral", repeat(kAstral, 451), {900, 2}},
      {"one ASCII then 450 astral", "a" + repeat(kAstral, 450), {899, 2}},
      {"multi-byte below U+FFFF count 1", repeat("\xE4\xB8\xAD", 901), {900, 1}},
  };
  for (const auto& c : cases) {
    const auto pieces = split_access_token(c.token);
    std::vector<std::size_t> units;
    std::string joined;
    for (const auto& piece : pieces) {
      units.push_back(platform::text::utf16_units(piece));
      // A piece that is valid UTF-8 cannot have cut a multi-byte sequence in half.
      EXPECT_TRUE(platform::text::is_valid_utf8(piece)) << c.what;  // no character split
      joined += piece;
    }
    EXPECT_EQ(units, c.units) << c.what;
    EXPECT_EQ(joined, c.token) << c.what;
  }
}

TEST(AccessTokenPieces, StopsCountingWellPastTheLimit) {
  // A million units would make 1,112 pieces of 900. The split returns only one piece past the
  // maximum, which is enough to tell the caller the token is too long.
  EXPECT_EQ(split_access_token(std::string(1'000'000, 'a')).size(), ACCESS_TOKEN_MAX_PIECES + 1);
}

TEST(AccessTokenPieces, EntryNames) {
  EXPECT_EQ(access_token_piece_entry(0), "account-access-token-v2-0");
  EXPECT_EQ(access_token_piece_entry(15), "account-access-token-v2-15");
}

}  // namespace
