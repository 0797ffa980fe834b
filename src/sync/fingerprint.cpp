/*
 * Derives what a sync compares between runs: a hashed key per receipt number, and a SHA-256 of a
 * hand-built JSON text of five status fields, sorted by key. The exact bytes of that text define
 * the fingerprint, so any change to a name, the order or the spacing changes every fingerprint. It
 * also finds a page's latest change time and decides whether the reply left cases out.
 */
#include "sync/fingerprint.h"

#include <algorithm>

#include "platform/clock/clock.h"
#include "platform/crypto/crypto.h"
#include "platform/json/value.h"

namespace veltrix {
namespace {

// Writes the key as given, including its own separator, then the value quoted, or the literal null
// when it is absent.
void append_member(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  out += key;
  if (value) {
    platform::json::append_quoted(out, *value);
  } else {
    out += "null";
  }
}

constexpr std::size_t FULL_PAGE = 1000;

}  // namespace

std::string sha256_hex(std::string_view bytes) { return platform::crypto::sha256_hex(bytes); }

std::string case_key(std::string_view receipt_number) {
  std::string text;
  text.reserve(CASE_KEY_PREFIX.size() + receipt_number.size());
  text.append(CASE_KEY_PREFIX);
  text.append(receipt_number);
  return sha256_hex(text);
}

// The five fields under their hashed names, in byte order of the names.
std::string status_fingerprint_text(const DesktopCase& c) {
  std::string out;
  out.reserve(160);
  append_member(out, "{\"current_status\":", c.current_status);
  append_member(out, ",\"current_status_zh\":", c.current_status_zh);
  out += ",\"is_terminal\":";
  // Absent, true and false give three distinct texts, so an unknown terminal flag never
  // fingerprints like false.
  out += !c.is_terminal ? "null" : *c.is_terminal ? "true" : "false";
  append_member(out, ",\"last_changed_at\":", c.last_changed_at);
  append_member(out, ",\"status_code\":", c.status_code);
  out += '}';
  return out;
}

CaseFingerprint fingerprint_case(const DesktopCase& c) {
  return {case_key(c.receipt_number), sha256_hex(status_fingerprint_text(c))};
}

std::vector<CaseFingerprint> summarize_cases(const std::vector<DesktopCase>& cases) {
  std::vector<CaseFingerprint> out;
  out.reserve(cases.size());
  for (const DesktopCase& c : cases) out.push_back(fingerprint_case(c));
  // Duplicate receipt numbers give equal keys, and the stable sort keeps them in reply order, so
  // the output is reproducible.
  std::ranges::stable_sort(out, {}, &CaseFingerprint::key);
  return out;
}

std::optional<std::string> latest_change_time(const std::vector<DesktopCase>& cases) {
  const std::string* latest = nullptr;
  for (const DesktopCase& c : cases) {
    // std::string compares as unsigned bytes (char_traits<char>::compare is memcmp-like).
    if (c.last_changed_at && (!latest || std::string_view(*c.last_changed_at) > std::string_view(*latest))) {
      latest = &*c.last_changed_at;
    }
  }
  if (!latest) return std::nullopt;
  return *latest;
}

bool limit_reached(const DesktopCasesResponse& reply) {
  const std::uint64_t n = reply.cases.size();
  if (reply.has_more) return true;
  // The saturating add keeps a huge offset from wrapping around; for example, offset 0 with 40
  // cases and caseCount 45 gives true.
  if (platform::clock::saturating_add(reply.offset, n) < reply.case_count) return true;
  // Even with no other sign, a page of 1000 cases under a limit of at least 1000 counts as
  // possibly cut short.
  return reply.limit >= FULL_PAGE && n >= FULL_PAGE;
}

}  // namespace veltrix
