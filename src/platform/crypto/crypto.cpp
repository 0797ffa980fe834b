#include "platform/crypto/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform::crypto {

namespace {

using Digest = std::array<unsigned char, 32>;

Digest sha256(std::string_view bytes) {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    // Only a broken libcrypto gets here; a wrong digest must never be returned.
    std::fputs("SHA-256 is not available\n", stderr);
    std::abort();
  }
  return digest;
}

// Fills the buffer from the system's generator or ends the process: weak
// random values must never be handed out.
void fill_random(unsigned char* out, std::size_t n) {
  while (n > 0) {
    const int chunk = static_cast<int>(n > INT_MAX ? INT_MAX : n);
    if (RAND_bytes(out, chunk) != 1) {
      std::fputs("the random generator failed\n", stderr);
      std::abort();
    }
    out += chunk;
    n -= static_cast<std::size_t>(chunk);
  }
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  const Digest digest = sha256(bytes);
  std::string text;
  text.reserve(digest.size() * 2);
  for (unsigned char b : digest) {
    text.push_back(hex_digits[b >> 4]);
    text.push_back(hex_digits[b & 0x0f]);
  }
  return text;
}

std::string sha256_base64(std::string_view bytes) {
  const Digest digest = sha256(bytes);
  unsigned char text[45];  // 4 * ceil(32 / 3) characters and a NUL
  const int length = EVP_EncodeBlock(text, digest.data(), static_cast<int>(digest.size()));
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

std::string uuid_v4() {
  std::array<unsigned char, 16> b{};
  fill_random(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(hex_digits[b[i] >> 4]);
    text.push_back(hex_digits[b[i] & 0x0f]);
  }
  return text;
}

std::string random_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  fill_random(reinterpret_cast<unsigned char*>(bytes.data()), n);
  return bytes;
}

}  // namespace platform::crypto
