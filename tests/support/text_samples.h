#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// U+1F600: one character, 4 UTF-8 bytes, 2 UTF-16 units.
inline const std::string kAstral = "\xF0\x9F\x98\x80";

// s written n times.
inline std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace testsupport
