#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text is UTF-8. Characters are Unicode scalar values.
namespace platform::text {

// Number of UTF-16 code units the text takes (2 for a character above U+FFFF).
std::size_t utf16_units(std::string_view utf8);

// Number of characters.
std::size_t char_count(std::string_view utf8);

// The first n characters (all of the text when it is shorter); never splits a character.
std::string first_chars(std::string_view utf8, std::size_t n);

// The text without Unicode White_Space at either end (U+00A0, U+3000 included).
std::string trim_white_space(std::string_view utf8);

// Whether a and b are equal when ASCII letters are compared without case
// (header names, scheme names).
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Decodes one character at bytes[pos], advancing pos; malformed input gives U+FFFD
// and advances past the maximal bad subpart.
char32_t next_char(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of the character.
void append_utf8(std::string& out, char32_t c);

}  // namespace platform::text
