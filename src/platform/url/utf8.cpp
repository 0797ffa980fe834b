/*
 * Both functions step through the bytes with text::next_char, which advances pos, then keep the
 * code points or re-encode them as UTF-8.
 */
#include "platform/url/utf8.h"

namespace platform::url {

std::u32string utf8_decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) out += text::next_char(bytes, pos);
  return out;
}

std::string utf8_sanitize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) append_utf8(out, text::next_char(bytes, pos));
  return out;
}

}  // namespace platform::url
