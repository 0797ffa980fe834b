// application/x-www-form-urlencoded parsing and serialisation.

#include "platform/url/percent_encode.h"
#include "platform/url/url.h"
#include "platform/url/utf8.h"

namespace platform::url {

namespace {

std::string decode_form_part(std::string_view part) {
  std::string bytes(part);
  for (char& c : bytes) {
    // '+' becomes a space before percent-decoding, so an encoded %2B stays a literal plus.
    if (c == '+') c = ' ';
  }
  return utf8_sanitize(percent_decode(bytes));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form(std::string_view bytes) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // The <= gives one last piece after a trailing '&'. It is empty and skipped, so "a=1&" yields
  // one pair and empty input yields none.
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('&', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view piece = bytes.substr(start, end - start);
    start = end + 1;
    // Empty pieces, as between "&&", add no pair.
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    // Only the first '=' splits, so "a=b=c" gives value "b=c". A piece without '=' gives an empty
    // value.
    std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    pairs.emplace_back(decode_form_part(name), decode_form_part(value));
  }
  return pairs;
}

std::string serialize_form(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    percent_encode_into(out, utf8_sanitize(name), EncodeSet::form, true);
    out += '=';
    percent_encode_into(out, utf8_sanitize(value), EncodeSet::form, true);
  }
  return out;
}

void append_query_pairs(Url& url, const std::vector<std::pair<std::string, std::string>>& pairs) {
  // The existing query is parsed and serialised again with the new pairs. Empty pieces in it are
  // dropped and its encoding is redone.
  auto all = parse_form(url.query.value_or(""));
  all.insert(all.end(), pairs.begin(), pairs.end());
  std::string query = serialize_form(all);
  // An empty result removes the query rather than keeping it as an empty string.
  if (query.empty()) {
    url.query.reset();
  } else {
    url.query = std::move(query);
  }
}

}  // namespace platform::url
