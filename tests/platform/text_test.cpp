/*
 * Tests the UTF-8 helpers: counting UTF-16 units and characters, taking a prefix of whole
 * characters, trimming Unicode white space, validating, and encoding or decoding one code point at
 * a time. The malformed cases pin one shared rule: each maximal bad subpart of the bytes counts
 * and decodes as a single U+FFFD.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/text.h"

namespace text = platform::text;

namespace {

// U+1F600 (4 bytes, 2 UTF-16 units), U+4E2D (3 bytes), U+00E9 (2 bytes).
const std::string kGrin = "\xF0\x9F\x98\x80";
const std::string kZhong = "\xE4\xB8\xAD";
const std::string kEacute = "\xC3\xA9";

// Units count a four-byte character as two and any other as one. For "a" plus grin, zhong, grin
// that gives 1+2+1+2 = 6 units but 4 characters, and 899 x's plus a grin gives 901 units and 900
// characters.
TEST(TextCount, UnitsAndCharacters) {
  struct Case {
    std::string text;
    std::size_t units, chars;
  };
  // "\xED\xA0\x80" is three U+FFFD because A0 cannot follow ED, so each byte is its own bad
  // subpart, while "\xE4\xB8" is one valid prefix cut short.
  const std::vector<Case> cases = {
      {"", 0, 0},
      {"abc", 3, 3},
      {kEacute + kZhong, 2, 2},
      {kGrin, 2, 1},
      {"a" + kGrin + kZhong + kGrin, 6, 4},
      {std::string(899, 'x') + kGrin, 901, 900},
      // malformed: each maximal bad subpart is one U+FFFD
      {"\xFF", 1, 1},
      {"\xE4\xB8", 1, 1},
      {"\xE4\xB8" "a", 2, 2},
      {"\xED\xA0\x80", 3, 3},  // an encoded surrogate: three bad bytes
      {"\xF0\x9F\x98", 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::utf16_units(c.text), c.units) << c.text;
    EXPECT_EQ(text::char_count(c.text), c.chars) << c.text;
  }
}

// The count is in characters, not bytes: n = 2 takes "a" and the whole four-byte grin (5 bytes),
// and an n past the end returns the whole string.
TEST(TextFirstChars, NeverSplitsACharacter) {
  const std::string s = "a" + kGrin + kZhong + "b";
  EXPECT_EQ(text::first_chars(s, 0), "");
  EXPECT_EQ(text::first_chars(s, 1), "a");
  EXPECT_EQ(text::first_chars(s, 2), "a" + kGrin);
  EXPECT_EQ(text::first_chars(s, 3), "a" + kGrin + kZhong);
  EXPECT_EQ(text::first_chars(s, 4), s);
  EXPECT_EQ(text::first_chars(s, 100), s);
  EXPECT_EQ(text::first_chars(std::string(200, 'i'), 128), std::string(128, 'i'));
}

// Only White_Space code points at either end are removed, including multi-byte ones such as U+00A0
// and U+3000. Spaces between other characters are kept.
TEST(TextTrim, UnicodeWhiteSpace) {
  const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80", line_sep = "\xE2\x80\xA8",
                    nel = "\xC2\x85", zwsp = "\xE2\x80\x8B";
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"   ", ""},
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {nbsp + ideographic + "Ann" + line_sep + nel, "Ann"},
      {ideographic + kZhong + " " + kZhong + ideographic, kZhong + " " + kZhong},
      // U+200B is not White_Space
      {zwsp + "a" + zwsp, zwsp + "a" + zwsp},
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim_white_space(c.in), c.out) << c.in;
}

// NUL is accepted, so validation goes by the string's size and does not stop at a zero byte.
TEST(TextValidUtf8, AcceptsWellFormedOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {kGrin + kZhong + kEacute, true},
      {"\xEF\xBF\xBD", true},          // U+FFFD itself
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xED\xA0\x80", false},         // surrogate
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\x80", false},                 // lone continuation
      {"\xE4\xB8", false},             // truncated
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& [bytes, ok] : cases) EXPECT_EQ(text::is_valid_utf8(bytes), ok) << bytes;
}

// next_char moves pos past exactly the bytes it decoded, so decoding all six code points ends at
// encoded.size(). A surrogate or a value above U+10FFFF is written as EF BF BD.
TEST(TextCodec, DecodesAndEncodesEveryLength) {
  const std::vector<char32_t> chars = {0x41, 0xE9, 0x4E2D, 0x1F600, 0x10FFFF, 0};
  std::string encoded;
  for (char32_t c : chars) text::append_utf8(encoded, c);
  std::size_t pos = 0;
  for (char32_t c : chars) EXPECT_EQ(text::next_char(encoded, pos), c);
  EXPECT_EQ(pos, encoded.size());

  std::string bad;
  text::append_utf8(bad, 0xD800);
  text::append_utf8(bad, 0x110000);
  EXPECT_EQ(bad, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Trace: E4 B8 is cut short by 'a', giving U+FFFD with pos at 2, then 'a' at 3. F0 9F is cut short
// by the grin's F0, giving U+FFFD with pos at 5, and the grin ends at 9.
TEST(TextCodec, MalformedInputAdvancesPastTheBadSubpart) {
  const std::string s = "\xE4\xB8" "a\xF0\x9F" + kGrin;
  std::size_t pos = 0;
  EXPECT_EQ(text::next_char(s, pos), U'\xFFFD');
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(text::next_char(s, pos), U'a');
  EXPECT_EQ(text::next_char(s, pos), U'\xFFFD');
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(text::next_char(s, pos), U'\x1F600');
  EXPECT_EQ(pos, s.size());
}

}  // namespace
