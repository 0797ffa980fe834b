#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::crypto {

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// SHA-256 of the bytes in standard Base64 with padding (44 characters).
std::string sha256_base64(std::string_view bytes);

// A random version-4 UUID in lower-case 8-4-4-4-12 form.
std::string uuid_v4();

// n random bytes from the system's generator.
std::string random_bytes(std::size_t n);

}  // namespace platform::crypto
