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

// Fetched once: a fetch per digest costs more than hashing a short text.
const EVP_MD* sha256_algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return algorithm;
}

// One context per thread, reset for each digest.
EVP_MD_CTX* thread_context() {
  struct Owned {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Owned() { EVP_MD_CTX_free(ctx); }
  };
  thread_local Owned owned;
  return owned.ctx;
}

Digest sha256(std::string_view bytes) {
  Digest digest{};
  unsigned int length = 0;
  const EVP_MD* algorithm = sha256_algorithm();
  EVP_MD_CTX* ctx = thread_context();
  if (algorithm == nullptr || ctx == nullptr || EVP_DigestInit_ex2(ctx, algorithm, nullptr) != 1 ||
      EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx, digest.data(), &length) != 1 ||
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
  std::string text(digest.size() * 2, '\0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = hex_digits[digest[i] >> 4];
    text[2 * i + 1] = hex_digits[digest[i] & 0x0f];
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
