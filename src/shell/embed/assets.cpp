/*
 * Serves embedded files from a table sorted by key. find_asset binary-searches the path with its
 * query or fragment cut off, and decompress expands an entry's Brotli bytes to exactly its
 * recorded size. content_type_for picks a media type by the lower-cased extension, and
 * inline_hashes_of finds a page's inline-script hashes by linear search.
 */
#include "shell/embed/assets.h"

#include <algorithm>
#include <array>

#include <brotli/decode.h>

namespace shell {

const Asset* find_asset(const AssetTable& table, std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  // lower_bound relies on entries being sorted by key. A query such as "index.html?x=1" looks up
  // "index.html".
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                             [](const Asset& a, std::string_view key) { return a.key < key; });
  if (it == table.entries.end() || it->key != path) return nullptr;
  return &*it;
}

Outcome<std::string> decompress(const Asset& asset) {
  // The output is sized to the recorded length, and written goes in as capacity and comes back as
  // the produced length. A stream that decodes shorter or longer than size fails.
  std::string out(asset.size, '\0');
  std::size_t written = out.size();
  auto result = BrotliDecoderDecompress(asset.compressed.size(),
                                        reinterpret_cast<const std::uint8_t*>(asset.compressed.data()), &written,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != asset.size) {
    return fail("the embedded file " + std::string(asset.key) + " does not decompress");
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  }};
  // Only the last path segment's last dot counts. For example, "/a.b/App.JS?v=2" gives ".js",
  // which maps to text/javascript. A name with no dot, or an unlisted extension, gives
  // application/octet-stream.
  path = path.substr(0, path.find_first_of("?#"));
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : types) {
      if (ext == suffix) return std::string(type);
    }
  }
  return "application/octet-stream";
}

// The first matching page wins; a missing key returns a static empty vector, so the reference is
// always valid.
const std::vector<std::string>& inline_hashes_of(const AssetTable& table, std::string_view key) {
  static const std::vector<std::string> none;
  for (const auto& [page, hashes] : table.inline_hashes) {
    if (page == key) return hashes;
  }
  return none;
}

}  // namespace shell
