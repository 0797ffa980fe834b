#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/document.h"
#include "platform/outcome.h"

namespace platform::json {

// Any JSON value, objects keeping their keys in the order read.
using Value = nlohmann::ordered_json;

// Reads exactly one JSON value with JSON white space around it, nested at
// most MAX_DEPTH deep. A key given twice in one object fails the read;
// integer literals keep their kind (non-negative, negative); an integer
// beyond 64 bits is a float; a number beyond double range is an infinity,
// which readers of numbers refuse and dump writes as null.
Outcome<Value> parse(std::string_view text);

// The value of a node; a key given twice in one object fails.
Outcome<Value> value_of(const Node& node);

// Compact JSON: quote, backslash, \b \t \n \f \r escaped, other controls as
// \u00xx in lower case, everything else raw UTF-8.
std::string dump(const Value& value);

// Appends the text as a JSON string in the form dump writes.
void append_quoted(std::string& out, std::string_view text);

// A short description of a value's JSON kind for error texts, as describe
// of a Node gives it.
std::string describe(const Value& value);

// A Value seen as a Node, so that records are read from it by the same
// rules as from a document. A non-negative integer is unsigned.
class ValueNode {
 public:
  explicit ValueNode(const Value& value) : value_(&value) {}
  const Value& value() const { return *value_; }

  Kind kind() const;
  bool boolean() const { return value_->get<bool>(); }
  std::string_view string() const { return value_->get_ref<const std::string&>(); }
  std::uint64_t number_unsigned() const { return value_->get<std::uint64_t>(); }
  std::int64_t number_integer() const { return value_->get<std::int64_t>(); }
  double number_float() const { return value_->get<double>(); }
  std::size_t size() const { return value_->size(); }

  template <class F>
  bool each_member(F&& f) const {
    for (const auto& [key, member] : value_->get_ref<const Value::object_t&>()) {
      if (!f(std::string_view(key), ValueNode(member))) return false;
    }
    return true;
  }
  template <class F>
  bool each_element(F&& f) const {
    for (const Value& element : value_->get_ref<const Value::array_t&>()) {
      if (!f(ValueNode(element))) return false;
    }
    return true;
  }

 private:
  const Value* value_;
};

inline std::string describe(const ValueNode& node) { return describe(node.value()); }

}  // namespace platform::json
