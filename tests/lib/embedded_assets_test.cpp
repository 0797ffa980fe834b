// The embedded pages of this build against the built pages folder they
// were made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>

#include "lib/generated_context.h"
#include "platform/crypto/crypto.h"
#include "shell/embed/local_server.h"

namespace veltrix {
namespace {

namespace fs = std::filesystem;

// The built pages directory, taken from a build-time macro, that the embedded table is compared
// against.
const fs::path PAGES = VELTRIX_EMBEDDED_PAGES_DIR;

// Reads the file as raw bytes. A file that cannot be read gives an empty string, which is why the
// sprite test asserts that it is not empty.
std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the first header whose name matches exactly, with case counted. A header that is missing
// and one that is empty both give "", which the final policy check relies on.
std::string header(const shell::LocalResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "";
}

TEST(EmbeddedAssetsTest, EveryBuiltFileIsServedByItsPathAsBuilt) {
  auto c = generated_context();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(PAGES)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // generic_string always uses forward slashes, so a file at pet/zodod.webp on disk becomes the
    // key "/pet/zodod.webp" on every platform.
    std::string key = "/" + fs::relative(entry.path(), PAGES).generic_string();
    auto r = shell::serve_local(c, key, "n0nce");
    ASSERT_EQ(r.status, 200) << key;
    // EXPECT_TRUE on the comparison means a mismatch does not print whole binary bodies.
    EXPECT_TRUE(r.body == file_bytes(entry.path())) << key;
  }
  // Matching the count with the file count means the table holds no entry beyond the served files.
  EXPECT_EQ(c.assets.entries.size(), files);
}

// The keys that native code and the pages name, whatever else the build emits.
TEST(EmbeddedAssetsTest, HoldsTheFixedKeys) {
  auto c = generated_context();
  std::set<std::string> keys;
  for (const auto& entry : c.assets.entries) keys.insert(std::string(entry.key));
  const char* fixed[] = {"/index.html",           "/assistant-chat.html",   "/pet/pet.json",
                         "/brand/veltrix-mark.png", "/pet/zodod.webp",        "/pet/direv.webp",
                         "/pet/dorur.webp",       "/pet/zevevor.webp",      "/pet/previews/zodod.webp",
                         "/pet/previews/direv.webp", "/pet/previews/dorur.webp", "/pet/previews/zevevor.webp"};
  for (const char* key : fixed) EXPECT_TRUE(keys.contains(key)) << key;
}

// Exactly one hash per script of the table, each of the bytes it serves.
TEST(EmbeddedAssetsTest, OneScriptHashPerEmbeddedScript) {
  auto c = generated_context();
  std::set<std::string> expected;
  std::size_t scripts = 0;
  for (const auto& entry : c.assets.entries) {
    if (!std::string_view(entry.key).ends_with(".js")) continue;
    ++scripts;
    auto r = shell::serve_local(c, entry.key, "n0nce");
    ASSERT_EQ(r.status, 200) << entry.key;
    // Each hash is formatted as a CSP source, "'sha256-" plus the base64 digest plus "'", over the
    // bytes actually served.
    expected.insert("'sha256-" + platform::crypto::sha256_base64(r.body) + "'");
  }
  EXPECT_GE(scripts, 1u);
  // The size check catches duplicate hashes, which the set comparison on the next line would
  // merge.
  EXPECT_EQ(c.assets.script_hashes.size(), scripts);
  EXPECT_EQ(std::set<std::string>(c.assets.script_hashes.begin(), c.assets.script_hashes.end()), expected);
}

TEST(EmbeddedAssetsTest, LookupIgnoresTheQueryAndKeepsLetterCase) {
  auto c = generated_context();
  const std::string sprite = file_bytes(PAGES / "pet" / "zodod.webp");
  ASSERT_FALSE(sprite.empty());
  // Everything from "?" on is ignored, including a fragment after the query. The type comes from
  // the extension.
  for (const char* path : {"/pet/zodod.webp", "/pet/zodod.webp?v=anything", "/pet/zodod.webp?v=2&x=1#top"}) {
    auto r = shell::serve_local(c, path, "n0nce");
    ASSERT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.content_type, "image/webp");
    EXPECT_TRUE(r.body == sprite) << path;
  }
  auto json = shell::serve_local(c, "/pet/pet.json", "n0nce");
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(json.body, file_bytes(PAGES / "pet" / "pet.json"));
  // The path has to match a key byte for byte. Changing case anywhere, adding a trailing slash,
  // dropping the leading slash or doubling a slash each gives 404.
  for (const char* path : {"/PET/zodod.webp", "/pet/Zodod.webp", "/pet/zodod.WEBP", "/Index.html", "/pet/zodod.webp/",
                           "pet/zodod.webp", "/pet//zodod.webp"}) {
    EXPECT_EQ(shell::serve_local(c, path, "n0nce").status, 404) << path;
  }
}

TEST(EmbeddedAssetsTest, PagesCarryThePolicyWithEveryScriptHash) {
  auto c = generated_context();
  // One hash per script file, in order of file name.
  std::vector<std::pair<std::string, std::string>> by_name;
  for (const auto& entry : fs::recursive_directory_iterator(PAGES)) {
    if (entry.is_regular_file() && entry.path().extension() == ".js") {
      by_name.emplace_back(entry.path().filename().string(),
                           "'sha256-" + platform::crypto::sha256_base64(file_bytes(entry.path())) + "'");
    }
  }
  ASSERT_FALSE(by_name.empty());
  // Pairs sort by file name first, so the expected hash order is the order of the bare names, not
  // of the full paths.
  std::sort(by_name.begin(), by_name.end());
  std::vector<std::string> hashes;
  // The nonce given to serve_local appears in the policy as 'nonce-<value>', after 'self' and
  // before the hashes.
  std::string sources = "'self' 'nonce-n0nce'";
  for (const auto& [name, hash] : by_name) {
    // For example, 8 characters of "'sha256-" plus 44 base64 characters for a 32-byte digest plus
    // the closing quote gives 53.
    EXPECT_EQ(hash.size(), 53u) << name;
    hashes.push_back(hash);
    sources += " " + hash;
  }
  EXPECT_EQ(c.assets.script_hashes, hashes);
  for (const char* page : {"/index.html", "/assistant-chat.html"}) {
    auto r = shell::serve_local(c, page, "n0nce");
    ASSERT_EQ(r.status, 200) << page;
    EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
    // Neither page has an inline script: the added directive is exactly this.
    EXPECT_EQ(header(r, "Content-Security-Policy"), c.csp + "; script-src " + sources) << page;
  }
  // Other files carry no policy.
  EXPECT_EQ(header(shell::serve_local(c, "/pet/pet.json", "n0nce"), "Content-Security-Policy"), "");
}

// Checks only that each page has an entry in inline_hashes, whatever the list for that page holds.
TEST(EmbeddedAssetsTest, BothPagesHaveAnInlineHashList) {
  auto c = generated_context();
  std::set<std::string> pages;
  for (const auto& [page, hashes] : c.assets.inline_hashes) pages.insert(page);
  EXPECT_TRUE(pages.count("/index.html"));
  EXPECT_TRUE(pages.count("/assistant-chat.html"));
}

}  // namespace
}  // namespace veltrix
