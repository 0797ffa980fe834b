#include "platform/json/document.h"

#include <simdjson.h>

#include <cstring>
#include <new>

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

simdjson::dom::parser& thread_parser() {
  thread_local simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
  thread_local const bool bounded = [] { return parser.allocate(0, MAX_DEPTH) == simdjson::SUCCESS; }();
  (void)bounded;
  return parser;
}

bool continues_number(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E'; }

// simdjson reads the integer -0 as 0, losing its sign; written as -0.0 it
// keeps the sign, so that a reader of unsigned values refuses it.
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
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '0' &&
               (i + 2 == text.size() || !continues_number(text[i + 2]))) {
      out += "0.0";
      ++i;
    }
  }
  return out;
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
  if (parser.max_depth() != MAX_DEPTH) return fail("cannot set up the JSON parser");
  std::string marked;
  if (text.find("-0") != std::string_view::npos) {
    marked = mark_negative_zeros(text);
    text = marked;
  }
  element root;
  if (const auto error = parser.parse(text.data(), text.size()).get(root); error != simdjson::SUCCESS) {
    return fail(std::string("invalid JSON: ") + simdjson::error_message(error));
  }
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
    case Kind::number_float: return "floating point `" + dump(Value(node.number_float())) + "`";
    case Kind::object: return "map";
    case Kind::array: return "sequence";
  }
  return "value";
}

}  // namespace platform::json
