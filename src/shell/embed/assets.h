#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace shell {

// One embedded file: its served path, its Brotli-compressed bytes and the
// length of the bytes as served.
struct Asset {
  std::string_view key;
  std::string_view compressed;
  std::size_t size = 0;
};

// The embedded pages. Entries are sorted by key.
struct AssetTable {
  std::vector<Asset> entries;
  // "'sha256-...'" of every script file, by file name.
  std::vector<std::string> script_hashes;
  // Page key -> hashes of its inline scripts.
  std::vector<std::pair<std::string, std::vector<std::string>>> inline_hashes;
};

// The entry whose key is exactly the path; anything from "?" or "#" on is
// not part of the lookup.
const Asset* find_asset(const AssetTable& table, std::string_view path);

// The served bytes of an entry.
Outcome<std::string> decompress(const Asset& asset);

// The media type sent for a path, by its extension.
std::string content_type_for(std::string_view path);

// The inline-script hashes recorded for a page key (empty when none).
const std::vector<std::string>& inline_hashes_of(const AssetTable& table, std::string_view key);

}  // namespace shell
