#pragma once

// The percent-encode sets and percent-encoding/decoding of the URL Standard.

#include <string>
#include <string_view>

namespace platform::url {

enum class EncodeSet {
  c0_control,     // C0 controls and every byte above 0x7E
  fragment,       // C0 control set and space " < > `
  query,          // C0 control set and space " # < >
  special_query,  // query set and '
  path,           // query set and ? ^ ` { }
  userinfo,       // path set and / : ; = @ [ \ ] |
  component,      // userinfo set and $ % & + ,
  form,           // component set and ! ' ( ) ~ (application/x-www-form-urlencoded)
};

// Whether the byte is in the set (bytes 0x80 and above are in every set).
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the UTF-8 `text` to `out`, every byte of the set written as "%XX"
// (upper-case hex). With `space_as_plus`, a space is written as "+".
void percent_encode_into(std::string& out, std::string_view text, EncodeSet set, bool space_as_plus = false);

std::string percent_encode(std::string_view text, EncodeSet set, bool space_as_plus = false);

// Bytes with each "%XX" (two hex digits) replaced by the byte it names; any
// other '%' stays as it is.
std::string percent_decode(std::string_view bytes);

}  // namespace platform::url
