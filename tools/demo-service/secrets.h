#pragma once

// Random tokens, digests, password hashes and the key files of the data folder.

#include <string>
#include <string_view>

namespace demo {

std::string base64url(std::string_view bytes);
// Empty optional-like failure: returns false when the text is not base64url.
bool from_base64url(std::string_view text, std::string& bytes);

std::string hmac_sha256(std::string_view key, std::string_view data);
// PBKDF2-HMAC-SHA256 of the password with the salt.
std::string password_hash(std::string_view password, std::string_view salt);
// Compares in time that does not depend on where the texts differ.
bool equal_constant_time(std::string_view a, std::string_view b);

// n random characters of A-Z, a-z, 0-9.
std::string random_alphanumeric(std::size_t n);
// 64 random hexadecimal characters: refresh tokens, web session ids.
std::string random_token();

// Reads the file, or makes it with make() (mode 0600) when it does not exist.
std::string read_or_create_secret_file(const std::string& path, std::string (*make)());

// Writes a file that only its owner may read.
void write_private_file(const std::string& path, std::string_view text);
std::string read_whole_file(const std::string& path);

}  // namespace demo
