#pragma once

// The property check of the fuzz targets: a property that does not hold
// prints what failed and aborts, which libFuzzer and the replay driver both
// report as a failing input.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void failed(const char* property, const std::string& detail, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, property);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::abort();
}

inline std::string_view text_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

// FUZZ_CHECK(condition, detail): `detail`, a std::string, is built only when
// the condition fails.
#define FUZZ_CHECK(condition, detail) \
  ((condition) ? void() : ::fuzz::failed(#condition, (detail), __FILE__, __LINE__))
