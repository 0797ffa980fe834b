#include "platform/json/value.h"

#include <cmath>

namespace platform::json {
namespace {

// Recursion is bounded: a parsed document nests at most MAX_DEPTH deep.
bool build(const Node& node, Value& out, std::string& error) {
  switch (node.kind()) {
    case Kind::null: out = nullptr; return true;
    case Kind::boolean: out = node.boolean(); return true;
    case Kind::string: out = std::string(node.string()); return true;
    case Kind::number_unsigned: out = node.number_unsigned(); return true;
    case Kind::number_integer: out = node.number_integer(); return true;
    case Kind::number_float:
      // A number beyond double range has no JSON form as a double; it is kept as null.
      if (std::isfinite(node.number_float())) {
        out = node.number_float();
      } else {
        out = nullptr;
      }
      return true;
    case Kind::array:
      out = Value::array();
      return node.each_element([&](const Node& element) {
        out.push_back(Value());
        return build(element, out.back(), error);
      });
    case Kind::object:
      out = Value::object();
      return node.each_member([&](std::string_view key, const Node& member) {
        const std::string name(key);
        if (out.contains(name)) {
          error = "duplicate field `" + name + "`";
          return false;
        }
        return build(member, out[name], error);
      });
  }
  return false;
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

Outcome<Value> value_of(const Node& node) {
  Value out;
  std::string error;
  if (!build(node, out, error)) return fail(error.empty() ? std::string("invalid JSON") : error);
  return out;
}

Outcome<Value> parse(std::string_view text) {
  auto node = parse_document(text);
  if (!node) return fail(node.error());
  return value_of(*node);
}

std::string dump(const Value& value) {
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run = 0;  // start of the characters written as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', hex_digits[c >> 4], hex_digits[c & 0x0f]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(text, run, text.size() - run);
  out.push_back('"');
}

std::string describe(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Value::value_t::string: return "string " + dump(value);
    case Value::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Value::value_t::number_integer: return "integer `" + value.dump() + "`";
    case Value::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Value::value_t::object: return "map";
    case Value::value_t::array: return "sequence";
    default: return "value";
  }
}

}  // namespace platform::json
