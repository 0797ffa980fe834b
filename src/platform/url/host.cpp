/*
 * Turns a URL host string into its serialised form along one of three paths. Bracketed input goes
 * through the IPv6 parser and compressed serialiser. Opaque hosts are only checked for forbidden
 * code points and percent-encoded. Anything else is percent-decoded, converted by domain_to_ascii
 * and, when its last label looks numeric, reparsed as IPv4. The helpers share no state, and each
 * failure goes through fail() with a fixed text.
 */
#include "platform/url/host.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/url/idna.h"
#include "platform/url/percent_encode.h"
#include "platform/url/utf8.h"

namespace platform::url {

namespace {

constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";

// Unlike the domain check in idna.cpp, '%' is not listed, so an opaque host may keep percent
// escapes.
bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Always yields at least one part: "a..b" gives "a", "", "b", a trailing dot adds a final empty
// part, and "" gives one empty part.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser; values beyond 2^32 are clamped (they fail anyway).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // A "0x" or "0X" prefix selects hex, and a leading 0 before more characters selects octal. "0x"
  // alone leaves nothing to read and parses as 0, while a lone "0" stays decimal.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t cap = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit = hex_digit(c);
    // Octal and decimal need real digits, so "08" fails because 8 is not below radix 8, and "1a"
    // fails the decimal check.
    if (digit < 0 || static_cast<unsigned>(digit) >= radix || (radix != 16 && !is_digit(c))) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > cap) value = cap;
  }
  return value;
}

// One trailing dot is ignored, then the last label counts if it is all ASCII digits or any valid
// IPv4 number. So "example.0x1" qualifies, but "example.com" does not because 'c' is not below
// radix 10.
bool ends_in_a_number(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Outcome<std::string> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  // One trailing dot is allowed, so "1.2.3.4." has four parts, while an inner empty part like
  // "1..2" fails to parse.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail(std::string(kInvalidIpv4));
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return fail(std::string(kInvalidIpv4));
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail(std::string(kInvalidIpv4));
  }
  // The last number fills every byte the others leave: with two numbers it must be below 2^24,
  // with four below 2^8, and a single number may use all 32 bits.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return fail(std::string(kInvalidIpv4));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

// Pieces are read left to right, compress records the piece index where "::" occurred, and an
// embedded dotted IPv4 tail fills the last two pieces.
Outcome<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Past the end reads as -1, so every check below stops at end of input without separate bounds
  // tests.
  auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  auto invalid = [] { return fail(std::string(kInvalidIpv6)); };

  // A leading colon must begin "::". Both colons are consumed, piece 0 stays zero and compress
  // becomes 1.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return invalid();
    pointer += 2;
    compress = ++piece;
  }
  while (at(pointer) != -1) {
    if (piece == 8) return invalid();
    if (at(pointer) == ':') {
      if (compress) return invalid();
      ++pointer;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits form one piece; a fifth digit is left unread and then fails the
    // separator check below.
    while (length < 4 && at(pointer) != -1 && hex_digit(static_cast<char>(at(pointer))) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit(static_cast<char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return invalid();
      // A dot after hex digits means they began an IPv4 tail, so the pointer steps back to reread
      // them as decimal.
      pointer -= length;
      // The dotted tail needs two free pieces, so it must start at piece 6 or earlier.
      if (piece > 6) return invalid();
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return invalid();
          }
        }
        if (at(pointer) == -1 || !is_digit(static_cast<char>(at(pointer)))) return invalid();
        while (at(pointer) != -1 && is_digit(static_cast<char>(at(pointer)))) {
          unsigned number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return invalid();
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return invalid();
          ++pointer;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid();
      break;
    }
    // A colon after a piece must be followed by more input, so a trailing "1:" fails.
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return invalid();
    } else if (at(pointer) != -1) {
      return invalid();
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Pieces read after "::" are moved to the end of the array, last first. For "::1", compress is 1
  // and piece is 2, so the one swap moves address[1] to address[7].
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid();
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting best at 1 means a lone zero piece is never compressed, and the strict comparison
  // keeps the earlier of two equal runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    // At the run start only one colon is added, because the previous piece already wrote its
    // trailing colon; index 0 needs both. The run's zeros are then skipped, so [1,0,0,0,0,0,0,0]
    // becomes "1::".
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    unsigned value = address[i];
    // Digits are lower-case without leading zeros, and a zero piece outside the run still prints
    // "0".
    do {
      piece.insert(piece.begin(), digits[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  return out;
}

Outcome<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return fail("invalid domain character");
  }
  return percent_encode(input, EncodeSet::c0_control);
}

}  // namespace

Outcome<std::string> parse_host(std::string_view input, bool is_opaque) {
  // Brackets are checked before the opaque flag, so IPv6 literals are parsed for every scheme.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return fail(std::string(kInvalidIpv6));
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return fail(address.error());
    return "[" + serialize_ipv6(*address) + "]";
  }
  // The opaque branch comes before the empty test, so an empty opaque host is accepted and yields
  // "".
  if (is_opaque) return parse_opaque_host(input);
  if (input.empty()) return fail("empty host");
  // Escapes are decoded before conversion, so "%41.com" is handled as "A.com" and lower-cased to
  // "a.com".
  std::string domain = utf8_sanitize(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return ascii;
  // A domain whose last label is numeric must be a valid IPv4 address. Otherwise parsing fails,
  // rather than keeping it as a domain.
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace platform::url
