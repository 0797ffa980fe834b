/*
 * Provides base64url without padding, HMAC-SHA256 and PBKDF2 password hashes through OpenSSL,
 * random strings and tokens from the platform's random bytes, and the key files.
 * read_or_create_secret_file reads an existing file, or makes the value and writes it through
 * write_private_file. That function writes a .partial file first and renames it over the target.
 * Failures of OpenSSL and of the file calls throw std::runtime_error.
 */
#include "secrets.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/crypto/crypto.h"

namespace demo {

namespace {

// Changing this count changes every hash password_hash gives, so hashes stored with the old count
// would no longer match; the users table keeps only the salt and the hash, not the count.
constexpr int kPasswordIterations = 60000;
constexpr std::string_view kBase64url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

// Emits one character per 6 bits and adds no padding. For example, "M" (0x4D) gives 19, then its
// last 2 bits shifted up give 16, so the result is "TQ". Only the low bits of buffer are ever
// read, so its overflow on long input does no harm.
std::string base64url(std::string_view bytes) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kBase64url[(buffer >> bits) & 63]);
    }
  }
  if (bits > 0) out.push_back(kBase64url[(buffer << (6 - bits)) & 63]);
  return out;
}

// Reads 6 bits per character and emits a byte per 8; leftover bits at the end are dropped. Text
// with "=" padding is refused, because "=" is not in the alphabet. On false, bytes may already
// hold part of the result.
bool from_base64url(std::string_view text, std::string& bytes) {
  bytes.clear();
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const auto at = kBase64url.find(c);
    if (at == std::string_view::npos) return false;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 255));
    }
  }
  // A length of 1 mod 4 is refused because its last character alone cannot complete a byte; for
  // example, 5 characters give 30 bits, which is only 3 bytes plus 6 stray bits.
  return text.size() % 4 != 1;
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
           data.size(), out, &length) == nullptr) {
    throw std::runtime_error("HMAC failed");
  }
  return std::string(reinterpret_cast<char*>(out), length);
}

// Gives a 32-byte result, and the salt is used as raw bytes.
std::string password_hash(std::string_view password, std::string_view salt) {
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        kPasswordIterations, EVP_sha256(), sizeof out, out) != 1) {
    throw std::runtime_error("PBKDF2 failed");
  }
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// Texts of different lengths return false at once; only the content comparison takes constant
// time.
bool equal_constant_time(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Each round draws n random bytes and keeps those below 248, so a round may yield fewer than n
// characters and the loop then draws again.
std::string random_alphanumeric(std::size_t n) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < n) {
    for (unsigned char c : platform::crypto::random_bytes(n)) {
      // 248 = 4 * 62: keeps the choice uniform.
      if (c < 248 && out.size() < n) out.push_back(alphabet[c % 62]);
    }
  }
  return out;
}

// A digest of random bytes: 64 hexadecimal characters, as random as the bytes.
std::string random_token() { return platform::crypto::sha256_hex(platform::crypto::random_bytes(32)); }

// Mode 0600 is applied when the .partial file is created. If the write, close or rename fails, the
// partial file is removed and the call throws, so path keeps whatever it held before.
void write_private_file(const std::string& path, std::string_view text) {
  const std::string partial = path + ".partial";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only existence is checked: an existing file is returned as read, whatever it holds, and make is
// not called.
std::string read_or_create_secret_file(const std::string& path, std::string (*make)()) {
  if (std::filesystem::exists(path)) return read_whole_file(path);
  std::string value = make();
  write_private_file(path, value);
  return value;
}

}  // namespace demo
