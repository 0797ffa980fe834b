#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/json/record.h"
#include "sync/case_records.h"

namespace veltrix {

// What the pet compares between two syncs: an opaque key per case and a
// digest of its status fields.
struct CaseFingerprint {
  std::string key;
  std::string fingerprint;

  static constexpr std::string_view json_name = "CaseFingerprint";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("key", &CaseFingerprint::key), field("fingerprint", &CaseFingerprint::fingerprint)};
  }
};

inline constexpr std::string_view CASE_KEY_PREFIX = "veltrix-desktop:v2:";

// SHA-256 of the bytes, 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// sha256_hex of the prefix and the receipt number exactly as sent.
std::string case_key(std::string_view receipt_number);

// The compact JSON of the five status fields whose digest is the fingerprint.
std::string status_fingerprint_text(const DesktopCase& c);

CaseFingerprint fingerprint_case(const DesktopCase& c);

// Fingerprints of the cases, sorted by key (stable: equal keys keep their order).
std::vector<CaseFingerprint> summarize_cases(const std::vector<DesktopCase>& cases);

// The greatest lastChangedAt by byte order; none when no case has one.
std::optional<std::string> latest_change_time(const std::vector<DesktopCase>& cases);

// Whether the service holds cases that a reply of n cases does not contain.
bool limit_reached(const DesktopCasesResponse& reply);

}  // namespace veltrix
