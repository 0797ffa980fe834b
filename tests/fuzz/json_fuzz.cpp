// The JSON document and the records read from peers and pages. Properties:
// the document is read exactly when it is JSON (nlohmann's own check is the
// judge) within the depth bound, without a key given twice or a byte-order
// mark and, the other way round, without a number beyond double range or an
// escape of half a surrogate pair, which JSON allows and nlohmann refuses;
// what is parsed and written reads again to the same
// text; a record read from the text and from its parsed value agree
// (result, error text and what is written); a record written reads again
// to the same text.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/conversation_records.h"
#include "auth/auth_requests.h"
#include "auth/session_records.h"
#include "fuzz/fuzz_check.h"
#include "pet/hit_regions.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "sync/case_records.h"
#include "sync/public_lookup.h"

namespace {

namespace json = platform::json;

// How deep arrays and objects nest in a JSON text.
std::size_t nesting(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Whether a string of the text escapes half of a surrogate pair, which the
// reader takes (as U+FFFD when unpaired) and nlohmann refuses.
bool escapes_a_surrogate(std::string_view text) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
    } else if (c == '"') {
      in_string = false;
    } else if (c == '\\' && i + 1 < text.size()) {
      if (text.substr(i + 1, 2) == "ud" || text.substr(i + 1, 2) == "uD") {
        if (i + 3 < text.size() && std::string_view("89abcdefABCDEF").find(text[i + 3]) != std::string_view::npos) {
          return true;
        }
      }
      ++i;
    }
  }
  return false;
}

bool holds_infinity(const json::Value& v) {
  if (v.is_number_float()) return !std::isfinite(v.get<double>());
  if (v.is_array() || v.is_object()) {
    for (const auto& element : v) {
      if (holds_infinity(element)) return true;
    }
  }
  return false;
}

std::string outcome_text(bool ok, const std::string& error) { return ok ? "read" : "refused: " + error; }

template <class T>
void check_record(std::string_view text, const Outcome<json::Value>& value) {
  const auto direct = json::read<T>(text);
  if (value) {
    const auto from_value = json::from_value<T>(*value);
    FUZZ_CHECK(direct.has_value() == from_value.has_value(),
               "text " + outcome_text(direct.has_value(), direct ? "" : direct.error()) + ", value " +
                   outcome_text(from_value.has_value(), from_value ? "" : from_value.error()));
    if (direct) {
      FUZZ_CHECK(json::write(*direct) == json::write(*from_value), json::write(*direct) + " vs " + json::write(*from_value));
    } else {
      FUZZ_CHECK(direct.error() == from_value.error(), direct.error() + " vs " + from_value.error());
    }
  } else if (!value.error().starts_with("duplicate field")) {
    // Not JSON at all: the record's reader refuses it with the same text.
    FUZZ_CHECK(!direct && direct.error() == value.error(), value.error());
  }
  if (direct) {
    const std::string written = json::write(*direct);
    const auto again = json::read<T>(written);
    FUZZ_CHECK(again.has_value(), written + " -> " + again.error());
    FUZZ_CHECK(json::write(*again) == written, written + " -> " + json::write(*again));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const auto value = json::parse(text);
  if (text.find('\0') != std::string_view::npos) {
    // JSON has no raw NUL byte, while nlohmann takes one for the end of the text.
    FUZZ_CHECK(!value, json::dump(*value));
  } else if (nlohmann::json::accept(text)) {
    const bool repeats = !value && value.error().starts_with("duplicate field");
    const bool marked = text.starts_with("\xEF\xBB\xBF");  // a byte-order mark, which nlohmann skips
    FUZZ_CHECK(value || repeats || marked || nesting(text) > json::MAX_DEPTH, value.error());
  } else {
    FUZZ_CHECK(!value || holds_infinity(*value) || escapes_a_surrogate(text), json::dump(*value));
  }
  if (value) {
    const std::string written = json::dump(*value);
    const auto again = json::parse(written);
    FUZZ_CHECK(again.has_value(), written + " -> " + again.error());
    FUZZ_CHECK(json::dump(*again) == written, written + " -> " + json::dump(*again));
  }
  check_record<veltrix::TokenResponse>(text, value);
  check_record<veltrix::AuthError>(text, value);
  check_record<veltrix::AuthUser>(text, value);
  check_record<veltrix::StoredSession>(text, value);
  check_record<veltrix::StoredSessionMetadata>(text, value);
  check_record<veltrix::DesktopCasesResponse>(text, value);
  check_record<veltrix::ApiErrorBody>(text, value);
  check_record<veltrix::PublicCaseLookup>(text, value);
  check_record<std::vector<veltrix::AiThreadRow>>(text, value);
  check_record<std::vector<veltrix::AiMessageRow>>(text, value);
  check_record<std::vector<veltrix::PetHitRegionRect>>(text, value);
  return 0;
}
