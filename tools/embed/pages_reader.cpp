/*
 * Collects the built front-end pages for embedding. read_pages walks the folder recursively, keys
 * each file by its "/"-prefixed relative path, and Brotli-compresses it. For scripts it records a
 * Content-Security-Policy hash of the whole file. For HTML pages it records the hashes of the
 * inline scripts that inline_scripts finds. Keys are sorted before reading, so the result keeps
 * the sorted-by-key order the model expects.
 */
#include "pages_reader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace embed {

namespace {

Outcome<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(file.string() + ": cannot be read");
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Outcome<std::string> compress(const std::string& bytes, const std::string& name) {
  // The buffer is sized for the worst case plus slack, then cut to the size the encoder reports.
  // Quality 9 with the default window.
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return fail(name + ": Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// The suffix must already be lowercase; only s is folded. "/Main.JS" matches ".js".
bool ends_with_ci(const std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::string csp_hash(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // 32 digest bytes encode to 44 Base64 characters. The extra byte holds the terminator
  // EVP_EncodeBlock writes.
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

std::vector<std::string> inline_scripts(std::string_view html) {
  std::vector<std::string> out;
  // The lowercased copy is used only for searching. It has the same length as html, so offsets
  // found in it index html, and bodies keep their original case.
  const std::string text = lower(html);
  std::size_t at = 0;
  while ((at = text.find("<script", at)) != std::string::npos) {
    std::size_t p = at + 7;
    // The character after "<script" must end the tag name, so "<scripts>" or "<script-x>" are
    // skipped.
    if (p < text.size() && !(is_space(text[p]) || text[p] == '>' || text[p] == '/')) {
      at = p;
      continue;
    }
    bool has_src = false;
    // Attributes up to the end of the start tag; quoted values may hold ">".
    while (p < text.size() && text[p] != '>') {
      if (is_space(text[p]) || text[p] == '/') {
        ++p;
        continue;
      }
      std::size_t name_start = p;
      while (p < text.size() && !is_space(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/') ++p;
      std::string name = text.substr(name_start, p - name_start);
      while (p < text.size() && is_space(text[p])) ++p;
      if (p < text.size() && text[p] == '=') {
        ++p;
        while (p < text.size() && is_space(text[p])) ++p;
        if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
          char quote = text[p++];
          while (p < text.size() && text[p] != quote) ++p;
          if (p < text.size()) ++p;
        } else {
          while (p < text.size() && !is_space(text[p]) && text[p] != '>') ++p;
        }
      }
      if (name == "src") has_src = true;
    }
    // An unterminated start tag or a missing "</script" ends the scan; that partial script is not
    // returned.
    if (p >= text.size()) break;
    std::size_t body = p + 1;
    std::size_t end = text.find("</script", body);
    if (end == std::string::npos) break;
    // Only scripts without src are collected: `<script type="module">a()</script>` yields "a()",
    // while `<script src="x.js"></script>` yields nothing.
    if (!has_src) out.emplace_back(html.substr(body, end - body));
    // Skips past "</script" (8 characters) before searching for the next script.
    at = end + 8;
  }
  return out;
}

Outcome<Pages> read_pages(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) return fail(folder.string() + ": the built pages folder is missing");
  Pages pages;
  std::vector<std::pair<std::string, std::filesystem::path>> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // The generic path gives '/' separators on every platform, e.g. folder/assets/main.js gives
    // "/assets/main.js".
    std::string key = "/" + std::filesystem::relative(entry.path(), folder).generic_string();
    found.emplace_back(std::move(key), entry.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::pair<std::string, std::string>> scripts;  // file name, hash
  for (const auto& [key, path] : found) {
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error());
    auto packed = compress(*bytes, key);
    if (!packed) return fail(packed.error());
    if (ends_with_ci(key, ".js") || ends_with_ci(key, ".mjs")) {
      // Hashes cover the uncompressed bytes. Each is paired with the bare file name so the final
      // order follows file names.
      scripts.emplace_back(path.filename().string(), csp_hash(*bytes));
    }
    if (ends_with_ci(key, ".html") || ends_with_ci(key, ".htm")) {
      std::vector<std::string> hashes;
      for (const auto& script : inline_scripts(*bytes)) hashes.push_back(csp_hash(script));
      // Every HTML page gets an entry, even one with no inline scripts.
      pages.inline_hashes.emplace_back(key, std::move(hashes));
    }
    // size is the uncompressed length.
    pages.files.push_back(PageFile{key, std::move(*packed), bytes->size()});
  }
  // Sorted by file name, then by hash when two folders hold the same name. Only the hashes are
  // kept.
  std::sort(scripts.begin(), scripts.end());
  for (auto& [name, hash] : scripts) pages.script_hashes.push_back(std::move(hash));
  return pages;
}

}  // namespace embed
