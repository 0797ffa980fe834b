#pragma once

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
// beyond 64 bits is a float; a number beyond double range is null.
Outcome<Value> parse(std::string_view text);

// The value of a node; a key given twice in one object fails.
Outcome<Value> value_of(const Node& node);

// Compact JSON: quote, backslash, \b \t \n \f \r escaped, other controls as
// \u00xx in lower case, everything else raw UTF-8.
std::string dump(const Value& value);

// Appends the text as a JSON string in the form dump writes.
void append_quoted(std::string& out, std::string_view text);

// A short description of a value's JSON kind for error texts: "string \"x\"",
// "integer `-5`", "floating point `1.5`", "boolean `true`", "null", "map", "sequence".
std::string describe(const Value& value);

}  // namespace platform::json
