/*
 * Makes the random channel key of a web view, encodes refusal texts for the page and reads JSON
 * messages from pages. A message passes only when its key matches the view's key, compared in
 * constant time.
 */
#include "shell/embed/page_message.h"

#include <openssl/crypto.h>

#include "platform/crypto/crypto.h"

namespace shell {

namespace {

bool same_key(std::string_view a, std::string_view b) {
  // An empty expected key matches nothing. CRYPTO_memcmp reads every byte instead of stopping at
  // the first difference, so the time taken does not show where two keys of equal length differ.
  return !b.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string new_channel_key() {
  static constexpr char HEX[] = "0123456789abcdef";
  // The 32 random bytes become 64 lowercase hex characters, high nibble first; for example, byte
  // 0xa7 gives "a7".
  std::string bytes = platform::crypto::random_bytes(32);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += HEX[c >> 4];
    out += HEX[c & 15];
  }
  return out;
}

std::string refusal_for_page(std::string_view text) {
  return platform::json::Value(std::string(text)).dump(-1, ' ', true, platform::json::Value::error_handler_t::replace);
}

Outcome<PageMessage> read_page_message(std::string_view text, std::string_view channel_key) {
  auto parsed = platform::json::parse(text);
  if (!parsed || !parsed->is_object()) return fail("invalid message");
  auto key = parsed->find("key");
  // A missing key, a key that is not a string or a wrong key is refused as not from a local page
  // before the name is even looked at.
  if (key == parsed->end() || !key->is_string() || !same_key(key->get<std::string>(), channel_key)) {
    return fail(std::string(NOT_A_LOCAL_PAGE));
  }
  auto name = parsed->find("name");
  if (name == parsed->end() || !name->is_string()) return fail("invalid message");
  PageMessage out{name->get<std::string>(), platform::json::Value::object()};
  if (auto args = parsed->find("args"); args != parsed->end() && !args->is_null()) out.args = *args;
  return out;
}

}  // namespace shell
