#pragma once

// A parsed JSON document that readers walk as they go, and the one depth
// bound of every document.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace platform::json {

// Objects and arrays nest at most this deep; a deeper document is unreadable.
inline constexpr std::size_t MAX_DEPTH = 512;

enum class Kind { null, boolean, string, number_unsigned, number_integer, number_float, object, array };

// One value of the document parsed last on this thread; valid until the
// next parse on the thread.
class Node {
 public:
  Kind kind() const;
  bool boolean() const;
  std::string_view string() const;
  std::uint64_t number_unsigned() const;
  std::int64_t number_integer() const;
  double number_float() const;  // an integer beyond 64 bits is a float; beyond double range, an infinity
  std::size_t size() const;  // members of an object, elements of an array

  // Calls f(key, value) for each member in order, or f(value) for each
  // element, until f returns false; false when f stopped.
  template <class F>
  bool each_member(F&& f) const {
    return walk_members(this, &call_member<F>, &f);
  }
  template <class F>
  bool each_element(F&& f) const {
    return walk_elements(this, &call_element<F>, &f);
  }

  // Storage for the parser's own handle of the value.
  alignas(8) unsigned char raw[16];

 private:
  using MemberFn = bool (*)(void*, std::string_view, const Node&);
  using ElementFn = bool (*)(void*, const Node&);
  template <class F>
  static bool call_member(void* f, std::string_view key, const Node& value) {
    return (*static_cast<F*>(f))(key, value);
  }
  template <class F>
  static bool call_element(void* f, const Node& value) {
    return (*static_cast<F*>(f))(value);
  }
  static bool walk_members(const Node* self, MemberFn fn, void* f);
  static bool walk_elements(const Node* self, ElementFn fn, void* f);
};

// Parses exactly one JSON value with JSON white space around it, nested at
// most MAX_DEPTH deep, every part checked (skipped parts too).
Outcome<Node> parse_document(std::string_view text);

// For error texts: "string \"x\"", "integer `-5`", "floating point `1.5`",
// "boolean `true`", "null", "map", "sequence".
std::string describe(const Node& node);

}  // namespace platform::json
