#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/outcome.h"

namespace platform::json {

// Any JSON value, objects keeping their keys in the order read.
using Value = nlohmann::ordered_json;

// Reads exactly one JSON value with JSON white space around it. A key given
// twice in one object fails the read; integer literals keep their kind
// (non-negative, negative) and a literal that does not fit 64 bits reads as
// a float.
Outcome<Value> parse(std::string_view text);

// Compact JSON: quote, backslash, \b \t \n \f \r escaped, other controls as
// \u00xx in lower case, everything else raw UTF-8.
std::string dump(const Value& value);

// A short description of a value's JSON kind for error texts: "string \"x\"",
// "integer `-5`", "floating point `1.5`", "boolean `true`", "null", "map", "sequence".
std::string describe(const Value& value);

}  // namespace platform::json
