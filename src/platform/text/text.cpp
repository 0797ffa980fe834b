/*
 * Handles UTF-8 text one Unicode scalar value at a time. next_char is the single decoder: the
 * counting, truncating, trimming and validating functions all step through text with it. Malformed
 * bytes decode to U+FFFD instead of failing, so every function accepts any bytes. append_utf8 does
 * the reverse, encoding one character.
 */
#include "platform/text/text.h"

namespace platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

char32_t next_char(std::string_view utf8, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  // pos must be below utf8.size(); every caller in this file loops only while that holds.
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // Range allowed for the second byte, which rules out overlong forms,
  // surrogates and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // Leads C0 and C1 could only start overlong forms. They, stray continuation bytes and F5 to FF
  // each give U+FFFD and advance one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // E0 needs at least A0 next, ruling out overlong forms. ED allows at most 9F, excluding D800
    // to DFFF. F0 needs at least 90, and F4 caps the value at 10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 1; k < length; ++k, ++i) {
    if (i >= utf8.size()) {
      // pos stops at the bad byte, so that byte starts the next decode. Example: E2 82 41 gives
      // U+FFFD for E2 82 and then 'A'.
      pos = i;
      return kReplacement;
    }
    const unsigned char b = byte(i);
    const bool ok = k == 1 ? (b >= low && b <= high) : is_continuation(b);
    if (!ok) {
      pos = i;
      return kReplacement;
    }
    // Example: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  pos = i;
  return value;
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF are written as U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  // A character above U+FFFF takes a surrogate pair. Each malformed subpart counts as one unit,
  // being U+FFFD.
  for (std::size_t pos = 0; pos < utf8.size();) units += next_char(utf8, pos) > 0xFFFF ? 2 : 1;
  return units;
}

std::size_t char_count(std::string_view utf8) {
  std::size_t count = 0;
  // Each malformed subpart counts as one character.
  for (std::size_t pos = 0; pos < utf8.size(); ++count) next_char(utf8, pos);
  return count;
}

std::string first_chars(std::string_view utf8, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < utf8.size(); ++count) next_char(utf8, pos);
  // pos always ends where next_char left it, on a character boundary, or at the end of the text.
  return std::string(utf8.substr(0, pos));
}

std::string trim_white_space(std::string_view utf8) {
  // begin = size means no non-space character has been seen yet. end moves past each later one.
  // Empty or all-space text leaves begin at or past end, which gives an empty result.
  std::size_t begin = utf8.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    if (!is_white_space(next_char(utf8, pos))) {
      if (begin == utf8.size()) begin = start;
      end = pos;
    }
  }
  if (begin >= end) return {};
  return std::string(utf8.substr(begin, end - begin));
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    if (next_char(bytes, pos) == kReplacement) {
      // A literal U+FFFD is three bytes EF BF BD; anything else decoding to it was malformed.
      if (pos - start != 3 || bytes.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded. Bytes of multi-byte characters must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace platform::text
