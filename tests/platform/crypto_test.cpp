/*
 * Checks the crypto helpers: SHA-256 in hex and base64 against fixed digests, version 4 UUID text,
 * and random bytes of the requested length. has_uuid_v4_form checks the exact text layout the UUID
 * helper must produce.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/crypto/crypto.h"

namespace crypto = platform::crypto;

namespace {

// 8-4-4-4-12 lower-case hex, version digit 4, variant digit 8, 9, a or b.
bool has_uuid_v4_form(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    // Offsets 8, 13, 18 and 23 are the dashes between groups of 8, 4, 4, 4 and 12 hex digits.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Offset 14 starts the third group and holds the version; offset 19 starts the fourth and holds
  // the variant.
  return id[14] == '4' && std::string_view("89ab").find(id[19]) != std::string_view::npos;
}

TEST(Crypto, Sha256KnownVectors) {
  struct Case {
    std::string input;
    const char* hex;
    const char* base64;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138",
       "WbJxrhu8sdMdQZKYF/Sxb7Q5608xUgta0dXOmJIKcTg="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crypto::sha256_hex(c.input), c.hex) << c.input;
    const std::string b64 = crypto::sha256_base64(c.input);
    // The 32 digest bytes make 11 base64 groups of four characters, padding included, which gives
    // 44.
    EXPECT_EQ(b64.size(), 44u);
    EXPECT_EQ(b64, c.base64) << c.input;
  }
}

TEST(Crypto, UuidIsVersion4LowerCaseAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = crypto::uuid_v4();
    ASSERT_TRUE(has_uuid_v4_form(id)) << id;
    seen.insert(id);
  }
  // All 200 ids must differ.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Crypto, RandomBytesHaveTheLengthAskedForAndDiffer) {
  // A request for zero bytes gives an empty string.
  EXPECT_TRUE(crypto::random_bytes(0).empty());
  const std::string a = crypto::random_bytes(32);
  const std::string b = crypto::random_bytes(32);
  EXPECT_EQ(a.size(), 32u);
  // Two 32-byte draws must differ.
  EXPECT_NE(a, b);
}

}  // namespace
