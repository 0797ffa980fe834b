#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/json/record.h"
#include "sync/case_records.h"
#include "sync/fingerprint.h"

namespace veltrix {

// What the pet gets from a sync: fingerprints only, sorted by key.
struct CaseSyncSummary {
  std::vector<CaseFingerprint> cases;
  std::uint64_t case_count = 0;  // the number of cases in this reply
  bool limit_reached = false;

  static constexpr std::string_view json_name = "CaseSyncSummary";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("cases", &CaseSyncSummary::cases), field("caseCount", &CaseSyncSummary::case_count),
                      field("limitReached", &CaseSyncSummary::limit_reached)};
  }
};

// The full case list, as the service sent it.
struct CaseListResult {
  std::vector<DesktopCase> cases;
  std::uint64_t case_count = 0;  // the service's total for the user
  bool limit_reached = false;
  std::optional<std::string> data_updated_at;

  static constexpr std::string_view json_name = "CaseListResult";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("cases", &CaseListResult::cases), field("caseCount", &CaseListResult::case_count),
                      field("limitReached", &CaseListResult::limit_reached),
                      field("dataUpdatedAt", &CaseListResult::data_updated_at)};
  }
};

CaseSyncSummary case_sync_summary(const DesktopCasesResponse& reply);
CaseListResult case_list_result(DesktopCasesResponse reply);

}  // namespace veltrix
