#pragma once

#include <span>
#include <string_view>

namespace demo {

// One case status as the service words it, in English and Chinese.
struct CaseStatus {
  std::string_view code;
  std::string_view text;
  std::string_view text_zh;
  std::string_view detail;
  std::string_view detail_zh;
  bool terminal;  // nothing follows
  bool decided;   // the case was decided (approved, or its card under way)
};

// Every status the demo knows, by code; null for an unknown code.
const CaseStatus* find_status(std::string_view code);

// The stages the moving case walks through, in order, then again from the first.
std::span<const std::string_view> moving_stages();

}  // namespace demo
