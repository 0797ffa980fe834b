/*
 * Percent-encodes and decodes bytes. in_encode_set always encodes bytes below 0x20 and from 0x7F
 * up, and otherwise defers to in_set_ascii, where each wider set falls through to the narrower set
 * it contains. Encoders write upper-case "%XX", and decoding accepts hex digits in either case.
 */
#include "platform/url/percent_encode.h"

namespace platform::url {

namespace {

constexpr char hex_upper[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form falls into component, component into userinfo, and userinfo into path. Path then calls
// query explicitly, because special_query sits between them in the switch and must not be
// included.
bool in_set_ascii(char c, EncodeSet set) {
  switch (set) {
    case EncodeSet::form:
      if (c == '!' || c == '\'' || c == '(' || c == ')' || c == '~') return true;
      [[fallthrough]];
    case EncodeSet::component:
      if (c == '$' || c == '%' || c == '&' || c == '+' || c == ',') return true;
      [[fallthrough]];
    case EncodeSet::userinfo:
      if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' ||
          c == '|')
        return true;
      [[fallthrough]];
    case EncodeSet::path:
      if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') return true;
      return in_set_ascii(c, EncodeSet::query);
    case EncodeSet::special_query:
      if (c == '\'') return true;
      [[fallthrough]];
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::c0_control:
      // The C0 control set adds nothing beyond what in_encode_set already encodes.
      return false;
  }
  return false;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte <= 0x1F || byte >= 0x7F) return true;
  return in_set_ascii(static_cast<char>(byte), set);
}

void percent_encode_into(std::string& out, std::string_view text, EncodeSet set, bool space_as_plus) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // The plus check comes first, so a space becomes '+' even in sets that would encode it.
    if (space_as_plus && c == ' ') {
      out += '+';
    } else if (in_encode_set(byte, set)) {
      out += '%';
      // For example byte 0xE9 is written "%E9".
      out += hex_upper[byte >> 4];
      out += hex_upper[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

std::string percent_encode(std::string_view text, EncodeSet set, bool space_as_plus) {
  std::string out;
  out.reserve(text.size());
  percent_encode_into(out, text, set, space_as_plus);
  return out;
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int high = -1;
    int low = -1;
    // A '%' needs two more bytes after it. "%4" at the end and "%zz" are copied unchanged, and
    // "%41b" decodes to "Ab".
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      high = hex_value(bytes[i + 1]);
      low = hex_value(bytes[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

}  // namespace platform::url
