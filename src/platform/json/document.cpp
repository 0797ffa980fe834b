#include "platform/json/document.h"

#include <simdjson.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "platform/json/value.h"

namespace platform::json {
namespace {

using simdjson::dom::element;

static_assert(sizeof(element) <= sizeof(Node::raw) && alignof(element) <= 8);

const element& el(const Node& n) { return *std::launder(reinterpret_cast<const element*>(n.raw)); }

Node node_of(const element& e) {
  Node n;
  new (n.raw) element(e);
  return n;
}

// simdjson refuses a container that opens at its depth bound unless it is
// empty, so the parser's bound is one more than MAX_DEPTH, and a document
// that could reach past MAX_DEPTH with an empty container is measured.
constexpr std::size_t PARSER_DEPTH = MAX_DEPTH + 1;

simdjson::dom::parser& thread_parser() {
  thread_local simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
  thread_local const bool bounded = [] { return parser.allocate(0, PARSER_DEPTH) == simdjson::SUCCESS; }();
  (void)bounded;
  return parser;
}

// Whether the parsed tape nests deeper than MAX_DEPTH.
bool nests_too_deep(const simdjson::dom::parser& parser) {
  const std::uint64_t* tape = parser.doc.tape.get();
  const std::size_t last = tape[0] & simdjson::internal::JSON_VALUE_MASK;
  std::size_t depth = 0;
  for (std::size_t i = 1; i < last; ++i) {
    switch (static_cast<char>(tape[i] >> 56)) {
      case '[':
      case '{':
        if (++depth > MAX_DEPTH) return true;
        break;
      case ']':
      case '}': --depth; break;
      case 'l':
      case 'u':
      case 'd': ++i; break;  // the number's value word
      default: break;
    }
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at `at` (the backslash), or -1.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// JSON's grammar allows any "\uXXXX" escape, simdjson only paired
// surrogates: an escape of half a pair is written as U+FFFD's escape.
// Empty when there is none.
std::string replace_unpaired_surrogates(std::string_view text) {
  std::string out;
  bool in_string = false, changed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      in_string = false;
    } else if (c == '\\') {
      const long unit = escaped_unit(text, i);
      if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, i + 6))) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
      if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
        out += "\\uFFFD";
        i += 5;
        changed = true;
        continue;
      }
      if (i + 1 < text.size()) out.push_back(text[i++]);
      out.push_back(text[i]);
      continue;
    }
    out.push_back(c);
  }
  if (!changed) out.clear();
  return out;
}

bool continues_number(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E'; }

// simdjson reads the integer -0 as 0, losing its sign; written as -0.0 it
// keeps the sign, so that a reader of unsigned values refuses it. A "-0"
// after "e" or "E" is an exponent and stays as it is.
std::string mark_negative_zeros(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    out.push_back(c);
    if (in_string) {
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '-' && (i == 0 || (text[i - 1] != 'e' && text[i - 1] != 'E')) && i + 1 < text.size() &&
               text[i + 1] == '0' && (i + 2 == text.size() || !continues_number(text[i + 2]))) {
      out += "0.0";
      ++i;
    }
  }
  return out;
}

// simdjson refuses numbers it cannot hold (integers beyond 64 bits, numbers
// beyond the range of a double), yet they are well-formed JSON. After such a
// refusal the text is read again with each wider integer written as a float
// and each number beyond double range as 0.0, whose value on the parsed tape
// then becomes an infinity: readers of numbers refuse it, copies keep null.
enum class Fit { as_is, as_float, beyond_double };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  if (i == t.size() || !is_digit(t[i])) return false;
  if (t[i] == '0') {
    ++i;
  } else {
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  if (i < t.size() && t[i] == '.') {
    if (++i == t.size() || !is_digit(t[i])) return false;
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i == t.size() || !is_digit(t[i])) return false;
    while (i < t.size() && is_digit(t[i])) ++i;
  }
  return i == t.size();
}

// Whether a well-formed number is at least 1 in magnitude (so that being out
// of double range means too large, not too small).
bool at_least_one(std::string_view t) {
  if (t.front() == '-') t.remove_prefix(1);
  const std::size_t exp_at = t.find_first_of("eE");
  const std::string_view mantissa = t.substr(0, exp_at);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::int64_t exponent = 0;
  if (exp_at != std::string_view::npos) {
    std::string_view e = t.substr(exp_at + 1);
    const bool negative = e.front() == '-';
    if (e.front() == '+' || e.front() == '-') e.remove_prefix(1);
    for (char c : e) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  for (std::size_t i = 0; i < mantissa.size(); ++i) {
    if (mantissa[i] == '.' || mantissa[i] == '0') continue;
    // The first significant digit stands at 10^(place) before the exponent.
    const auto at = static_cast<std::int64_t>(i), dot = static_cast<std::int64_t>(point);
    const std::int64_t place = i < point ? dot - at - 1 : dot - at;
    return place + exponent >= 0;
  }
  return false;
}

Fit fit(std::string_view t) {
  const char* end = t.data() + t.size();
  const bool integer = t.find_first_of(".eE") == std::string_view::npos;
  if (integer) {
    std::int64_t i;
    std::uint64_t u;
    if (t.front() == '-' ? std::from_chars(t.data(), end, i).ec == std::errc{}
                         : std::from_chars(t.data(), end, u).ec == std::errc{}) {
      return Fit::as_is;
    }
  }
  double d;
  if (std::from_chars(t.data(), end, d).ec == std::errc{}) return integer ? Fit::as_float : Fit::as_is;
  if (at_least_one(t)) return Fit::beyond_double;
  return Fit::as_is;  // too small: simdjson reads it as zero
}

struct WideNumbers {
  std::string text;
  std::vector<std::pair<std::size_t, bool>> beyond_double;  // ordinal among the numbers, negative
  bool changed = false;
};

WideNumbers rewrite_wide_numbers(std::string_view text) {
  WideNumbers out;
  out.text.reserve(text.size() + 64);
  bool in_string = false;
  std::size_t ordinal = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out.text.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.text.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    if (c != '-' && !is_digit(c)) {
      out.text.push_back(c);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (continues_number(text[end]) || text[end] == '-' || text[end] == '+')) ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end - 1;
    if (!is_json_number(token)) {
      out.text += token;
      continue;
    }
    switch (fit(token)) {
      case Fit::as_is: out.text += token; break;
      case Fit::as_float:
        out.text += token;
        out.text += ".0";
        out.changed = true;
        break;
      case Fit::beyond_double:
        out.text += "0.0";
        out.beyond_double.emplace_back(ordinal, token.front() == '-');
        out.changed = true;
        break;
    }
    ++ordinal;
  }
  return out;
}

// Puts the infinities in place of the 0.0 stand-ins, counting the numbers on
// the tape in document order as the text had them.
void mark_beyond_double(simdjson::dom::parser& parser, const WideNumbers& wide) {
  std::uint64_t* tape = parser.doc.tape.get();
  const std::size_t last = tape[0] & simdjson::internal::JSON_VALUE_MASK;
  std::size_t ordinal = 0;
  auto next = wide.beyond_double.begin();
  for (std::size_t i = 1; i < last && next != wide.beyond_double.end(); ++i) {
    const char type = static_cast<char>(tape[i] >> 56);
    if (type != 'l' && type != 'u' && type != 'd') continue;
    if (next->first == ordinal++) {
      const double inf = std::numeric_limits<double>::infinity();
      tape[i + 1] = std::bit_cast<std::uint64_t>(next->second ? -inf : inf);
      ++next;
    }
    ++i;  // the number's value word
  }
}

}  // namespace

Kind Node::kind() const {
  switch (el(*this).type()) {
    case simdjson::dom::element_type::ARRAY: return Kind::array;
    case simdjson::dom::element_type::OBJECT: return Kind::object;
    // A non-negative integer is unsigned, as a JSON reader of 64-bit values counts it.
    case simdjson::dom::element_type::INT64:
      return el(*this).get_int64().value_unsafe() < 0 ? Kind::number_integer : Kind::number_unsigned;
    case simdjson::dom::element_type::UINT64: return Kind::number_unsigned;
    case simdjson::dom::element_type::DOUBLE: return Kind::number_float;
    case simdjson::dom::element_type::STRING: return Kind::string;
    case simdjson::dom::element_type::BOOL: return Kind::boolean;
    case simdjson::dom::element_type::NULL_VALUE: break;
  }
  return Kind::null;
}

bool Node::boolean() const { return el(*this).get_bool().value_unsafe(); }
std::string_view Node::string() const { return el(*this).get_string().value_unsafe(); }
std::uint64_t Node::number_unsigned() const {
  const element& e = el(*this);
  return e.is_uint64() ? e.get_uint64().value_unsafe() : static_cast<std::uint64_t>(e.get_int64().value_unsafe());
}
std::int64_t Node::number_integer() const { return el(*this).get_int64().value_unsafe(); }
double Node::number_float() const { return el(*this).get_double().value_unsafe(); }

std::size_t Node::size() const {
  const element& e = el(*this);
  if (e.is_object()) {
    const simdjson::dom::object object = e.get_object().value_unsafe();
    return object.size();
  }
  if (e.is_array()) {
    const simdjson::dom::array array = e.get_array().value_unsafe();
    return array.size();
  }
  return 0;
}

bool Node::walk_members(const Node* self, MemberFn fn, void* f) {
  const simdjson::dom::object object = el(*self).get_object().value_unsafe();
  for (const auto field : object) {
    if (!fn(f, field.key, node_of(field.value))) return false;
  }
  return true;
}

bool Node::walk_elements(const Node* self, ElementFn fn, void* f) {
  const simdjson::dom::array array = el(*self).get_array().value_unsafe();
  for (const element e : array) {
    if (!fn(f, node_of(e))) return false;
  }
  return true;
}

Outcome<Node> parse_document(std::string_view text) {
  // simdjson would skip nothing, but a byte-order mark is not white space.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value at line 1 column 1");
  simdjson::dom::parser& parser = thread_parser();
  if (parser.max_depth() != PARSER_DEPTH) return fail("cannot set up the JSON parser");
  std::string marked;
  if (text.find("-0") != std::string_view::npos) {
    marked = mark_negative_zeros(text);
    text = marked;
  }
  // Read again after each stand-in that simdjson needs: unpaired surrogate
  // escapes (a string error), numbers it cannot hold (a number error).
  std::string replaced;
  std::optional<WideNumbers> wide;
  element root;
  simdjson::error_code error;
  for (;;) {
    error = parser.parse(text.data(), text.size()).get(root);
    if (error == simdjson::STRING_ERROR && replaced.empty()) {
      replaced = replace_unpaired_surrogates(text);
      if (!replaced.empty()) {
        text = replaced;
        continue;
      }
    }
    if (error == simdjson::NUMBER_ERROR && !wide) {
      wide = rewrite_wide_numbers(text);
      if (wide->changed) {
        text = wide->text;
        continue;
      }
    }
    break;
  }
  if (error != simdjson::SUCCESS) return fail(std::string("invalid JSON: ") + simdjson::error_message(error));
  if (text.size() >= 2 * PARSER_DEPTH && nests_too_deep(parser)) {
    return fail(std::string("invalid JSON: ") + simdjson::error_message(simdjson::DEPTH_ERROR));
  }
  if (wide && wide->changed) mark_beyond_double(parser, *wide);
  return node_of(root);
}

std::string describe(const Node& node) {
  switch (node.kind()) {
    case Kind::null: return "null";
    case Kind::boolean: return node.boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::string: {
      std::string out = "string ";
      append_quoted(out, node.string());
      return out;
    }
    case Kind::number_unsigned: return "integer `" + std::to_string(node.number_unsigned()) + "`";
    case Kind::number_integer: return "integer `" + std::to_string(node.number_integer()) + "`";
    case Kind::number_float:
      if (!std::isfinite(node.number_float())) return "number beyond the range of a double";
      return "floating point `" + dump(Value(node.number_float())) + "`";
    case Kind::object: return "map";
    case Kind::array: return "sequence";
  }
  return "value";
}

}  // namespace platform::json
