/*
 * Converts a domain to its ASCII form. Pure ASCII input is only lower-cased. Other input first has
 * some code points remapped or dropped by newer_mapping, then goes through one process-wide ICU
 * UTS #46 instance whose length and hyphen errors are ignored. Both paths end in the same empty
 * and forbidden code point checks.
 */
#include "platform/url/idna.h"

#include <unicode/uidna.h>

#include <memory>
#include <optional>

#include "platform/url/utf8.h"

namespace platform::url {

namespace {

constexpr std::string_view kInvalidDomain = "invalid international domain name";

// Every byte up to 0x20, DEL and the listed punctuation count; '%' is included, unlike the opaque
// host check in host.cpp.
bool is_forbidden_domain_code_point(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@': case '[':
    case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Entries of the newer (Unicode 15.1) IDNA mapping table that the bundled
// tables still list as disallowed or map otherwise; none for a code point
// that maps to nothing.
std::optional<char32_t> newer_mapping(char32_t c) {
  switch (c) {
    case U'\u1E9E': return U'\u00DF';  // capital sharp s to sharp s, not "ss"
    case U'\u04C0': return U'\u04CF';
    case U'\u2183': return U'\u2184';
    case U'\U0002F868': return U'\u36FC';
    case U'\U0002F874': return U'\u5F53';
    case U'\U0002F91F': return U'\U000243AB';
    case U'\U0002F95F': return U'\u7AEE';
    case U'\U0002F9BF': return U'\u45D7';
    case U'\u180E':
    case U'\u206A': case U'\u206B': case U'\u206C': case U'\u206D': case U'\u206E': case U'\u206F':
      return std::nullopt;
    default:
      return c;
  }
}

struct UidnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

const UIDNA* uts46() {
  // The function-local static is opened on first call and closed at exit by UidnaClose. If opening
  // fails it holds null, and every later non-ASCII conversion fails.
  static const std::unique_ptr<UIDNA, UidnaClose> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The options ask for non-transitional processing with bidi and joiner checks; STD3 rules are
    // not requested.
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return std::unique_ptr<UIDNA, UidnaClose>(U_SUCCESS(status) ? idna : nullptr);
  }();
  return instance.get();
}

// Errors that CheckHyphens=false and VerifyDnsLength=false do not report.
constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

Outcome<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return fail(std::string(kInvalidDomain));
  std::string mapped;
  mapped.reserve(domain.size());
  // Code points for which newer_mapping returns none are dropped from the mapped text.
  for (char32_t c : utf8_decode(domain)) {
    // U+0000 stays, for the forbidden code point check to refuse.
    if (const auto m = newer_mapping(c)) append_utf8(mapped, *m);
  }
  // Starts with four bytes per input byte plus slack. On overflow ICU reports the needed length,
  // and the loop retries with that size.
  std::string out(mapped.size() * 4 + 64, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, mapped.data(), static_cast<int32_t>(mapped.size()), out.data(),
                                            static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    // Any reported error outside kIgnoredErrors, such as a bidi failure, rejects the domain.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return fail(std::string(kInvalidDomain));
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
}

}  // namespace

Outcome<std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = true;
  // A single byte of 0x80 or above sends the whole domain through UTS #46.
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string result;
  if (ascii) {
    result.assign(domain);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    auto converted = uts46_to_ascii(domain);
    if (!converted) return converted;
    result = std::move(*converted);
  }
  // Both paths can yield "", for example a domain whose only code point newer_mapping drops, and
  // that is refused.
  if (result.empty()) return fail("empty host");
  for (char c : result) {
    if (is_forbidden_domain_code_point(c)) return fail("invalid domain character");
  }
  return result;
}

}  // namespace platform::url
