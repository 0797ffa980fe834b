/*
 * Turns a parsed document Node into a Value, and a Value back into text. build walks the Node
 * recursively: it first refuses any object whose keys repeat, then fills the ordered object's
 * storage directly. value_of wraps build, and parse runs parse_document then value_of at once, so
 * the Node is read before a later parse on the thread can make it invalid. dump and append_quoted
 * write compact JSON. ValueNode::kind and describe let Values be read and reported by the same
 * rules as documents.
 */
#include "platform/json/value.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace platform::json {
namespace {

// The first key, in document order, that an earlier key repeats. Small
// objects are scanned; larger ones sorted, so that no set of keys costs more
// than n log n comparisons.
std::optional<std::string_view> repeated_key(const std::vector<std::string_view>& keys) {
  // At 16 keys or fewer the pairwise scan costs at most 120 comparisons. The smallest i that
  // matches an earlier key is returned: keys a, b, a, b give "a" at i = 2.
  if (keys.size() <= 16) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (keys[i] == keys[j]) return keys[i];
      }
    }
    return std::nullopt;
  }
  // Sorting a copy and checking neighbours answers the common case, no repeat, with one sort. The
  // key order is needed only when a repeat exists.
  std::vector<std::string_view> sorted(keys);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return std::nullopt;
  // Some key repeats: sorted with their places, the repeats show where they stand.
  std::vector<std::pair<std::string_view, std::size_t>> placed;
  placed.reserve(keys.size());
  // Pairs sort by key and then by position, so in each run of equal keys the first pair is the
  // earliest occurrence. Every later pair in the run is a repeat.
  for (std::size_t i = 0; i < keys.size(); ++i) placed.emplace_back(keys[i], i);
  std::sort(placed.begin(), placed.end());
  // keys.size() means none found yet. adjacent_find has already shown a repeat, so first is always
  // lowered before keys[first] is read.
  std::size_t first = keys.size();
  for (std::size_t i = 1; i < placed.size(); ++i) {
    // Example: b@0, a@1, b@2, a@3 sort to (a,1), (a,3), (b,0), (b,2). The repeats stand at 3 and
    // 2, so first = 2 and "b" is returned, as the small scan would give.
    if (placed[i].first == placed[i - 1].first) first = std::min(first, placed[i].second);
  }
  return keys[first];
}

// Recursion is bounded: a parsed document nests at most MAX_DEPTH deep.
bool build(const Node& node, Value& out, std::string& error) {
  switch (node.kind()) {
    case Kind::null: out = nullptr; return true;
    case Kind::boolean: out = node.boolean(); return true;
    case Kind::string: out = std::string(node.string()); return true;
    // Signed and unsigned integers keep their separate kinds, so ValueNode::kind can report them
    // again later.
    case Kind::number_unsigned: out = node.number_unsigned(); return true;
    case Kind::number_integer: out = node.number_integer(); return true;
    // A number beyond double range stays an infinity, which is written as null.
    case Kind::number_float: out = node.number_float(); return true;
    case Kind::array:
      out = Value::array();
      out.get_ref<Value::array_t&>().reserve(node.size());
      return node.each_element([&](const Node& element) {
        // A null placeholder is pushed and then built in place. When build fails, the lambda
        // returns false and each_element stops, leaving out partly filled with error set.
        out.push_back(Value());
        return build(element, out.back(), error);
      });
    case Kind::object: {
      std::vector<std::string_view> keys;
      keys.reserve(node.size());
      // The keys are views into the Node, which stays valid until the next parse on this thread.
      // The lambda always returns true, so every key is collected.
      node.each_member([&](std::string_view key, const Node&) {
        keys.push_back(key);
        return true;
      });
      if (const auto repeated = repeated_key(keys)) {
        error = "duplicate field `" + std::string(*repeated) + "`";
        return false;
      }
      // The keys are distinct, so members go in at the end without the
      // map's own look-up, which scans every key before it.
      out = Value::object();
      // This is the vector the ordered map keeps its members in. Appending to it is correct only
      // because repeated_key has already refused duplicates; otherwise the object would hold a key
      // twice.
      auto& members = static_cast<Value::object_t::Container&>(out.get_ref<Value::object_t&>());
      members.reserve(keys.size());
      return node.each_member([&](std::string_view key, const Node& member) {
        members.emplace_back(std::string(key), Value());
        return build(member, members.back().second, error);
      });
    }
  }
  // Reached only for a kind outside the enum. error stays empty, and value_of then reports
  // "invalid JSON".
  return false;
}

constexpr char hex_digits[] = "0123456789abcdef";

}  // namespace

Outcome<Value> value_of(const Node& node) {
  Value out;
  std::string error;
  // An empty error comes only from the fall-through at the end of build.
  if (!build(node, out, error)) return fail(error.empty() ? std::string("invalid JSON") : error);
  return out;
}

Outcome<Value> parse(std::string_view text) {
  auto node = parse_document(text);
  if (!node) return fail(node.error());
  return value_of(*node);
}

std::string dump(const Value& value) {
  // An indent of -1 gives compact text and ensure_ascii false keeps UTF-8 raw. With the replace
  // handler, invalid UTF-8 in a string becomes U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  // Bytes 0x20 and up, other than quote and backslash, are copied in bulk runs. This includes 0x7F
  // and every byte from 0x80 up, so UTF-8 is not checked here.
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
  // Flushes the run after the last escaped byte, or the whole text when nothing needed escaping.
  out.append(text, run, text.size() - run);
  out.push_back('"');
}

Kind ValueNode::kind() const {
  switch (value_->type()) {
    case Value::value_t::boolean: return Kind::boolean;
    case Value::value_t::string: return Kind::string;
    case Value::value_t::number_unsigned: return Kind::number_unsigned;
    case Value::value_t::number_integer:
      // A non-negative signed value reports as unsigned, matching a document, where a literal such
      // as 5 is number_unsigned. Such a value is then accepted by both uint64 and int64 fields.
      return value_->get<std::int64_t>() < 0 ? Kind::number_integer : Kind::number_unsigned;
    case Value::value_t::number_float: return Kind::number_float;
    case Value::value_t::object: return Kind::object;
    case Value::value_t::array: return Kind::array;
    // null and any type not listed above read as null.
    default: return Kind::null;
  }
}

std::string describe(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "boolean `" + value.dump() + "`";
    // dump quotes and escapes the string, giving string "x".
    case Value::value_t::string: return "string " + dump(value);
    case Value::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Value::value_t::number_integer: return "integer `" + value.dump() + "`";
    case Value::value_t::number_float:
      // An infinity from an out-of-range number gets its own text, because dump would write it as
      // null.
      if (!std::isfinite(value.get<double>())) return "number beyond the range of a double";
      return "floating point `" + value.dump() + "`";
    case Value::value_t::object: return "map";
    case Value::value_t::array: return "sequence";
    default: return "value";
  }
}

}  // namespace platform::json
