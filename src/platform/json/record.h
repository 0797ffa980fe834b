#pragma once

// Plain structs read from and written to JSON by a short field list.
//
//   struct AuthUser {
//     std::string id;
//     std::optional<std::string> email;
//     std::optional<platform::json::Value> user_metadata;
//
//     static constexpr std::string_view json_name = "AuthUser";
//     static constexpr bool json_array_form = false;  // optional; true also reads [v1, v2, ...]
//     static constexpr auto json_fields() {
//       using platform::json::field;
//       return std::tuple{field("id", &AuthUser::id), field("email", &AuthUser::email),
//                         field("user_metadata", &AuthUser::user_metadata)};
//     }
//   };
//
//   Outcome<AuthUser> user = platform::json::read<AuthUser>(text);
//   std::string text = platform::json::write(user);
//
// Reading is strict: exactly one value with white space around it, nested at
// most MAX_DEPTH deep; a member given twice, a missing required key, null for
// a required value or a value of the wrong JSON type fail the whole record;
// unknown keys are skipped with their values, which need only be well-formed.
// std::optional fields read missing or null as absent. std::uint64_t takes
// only a non-negative integer literal that fits; double takes any number
// within double range. A number beyond it is refused wherever a string,
// number or other typed field reads it; a Value keeps it as an infinity,
// written as null. from_value reads a parsed Value by the same rules.
// Writing is compact, keys in declared order, absent optionals as null.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/json/document.h"
#include "platform/json/value.h"
#include "platform/outcome.h"

namespace platform::json {

template <class S, class M>
struct Field {
  std::string_view key;
  M S::*member;
};

template <class S, class M>
constexpr Field<S, M> field(std::string_view key, M S::*member) {
  return {key, member};
}

template <class T>
concept Record = requires {
  { T::json_name } -> std::convertible_to<std::string_view>;
  T::json_fields();
};

template <class T>
constexpr bool array_form() {
  if constexpr (requires { T::json_array_form; }) {
    return T::json_array_form;
  } else {
    return false;
  }
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// An "any JSON value" member: a copy of what the node holds.
inline bool copy_value(const Node& n, Value& out, std::string& error) {
  auto v = value_of(n);
  if (!v) {
    error = v.error();
    return false;
  }
  out = std::move(*v);
  return true;
}
inline bool copy_value(const ValueNode& n, Value& out, std::string&) {
  out = n.value();
  return true;
}

// Reads one value of type T from a node of a parsed document (Node) or of
// a Value (ValueNode), by the same rules; on failure says why in `error`.
// Recursion follows the record's own types; "any JSON value" members are
// bounded by the document's depth.
template <class T, class N>
bool from_node(const N& n, T& out, std::string& error);

template <Record T, class N>
bool record_from_node(const N& n, T& out, std::string& error) {
  constexpr auto fields = T::json_fields();
  constexpr std::size_t count = std::tuple_size_v<decltype(fields)>;
  if (n.kind() == Kind::object) {
    bool seen[count] = {};
    const bool read_all = n.each_member([&](std::string_view key, const N& value) {
      std::size_t index = 0;
      bool matched = false;
      bool ok = true;
      auto try_one = [&](const auto& f) {
        if (!matched && f.key == key) {
          matched = true;
          if (seen[index]) {
            error = "duplicate field `" + std::string(key) + "`";
            ok = false;
          } else {
            seen[index] = true;
            ok = from_node(value, out.*(f.member), error);
          }
        }
        ++index;
      };
      std::apply([&](const auto&... f) { (try_one(f), ...); }, fields);
      return ok;  // an unknown key is skipped with its whole value
    });
    if (!read_all) return false;
    std::size_t index = 0;
    bool complete = true;
    auto check_one = [&](const auto& f) {
      using M = std::remove_cvref_t<decltype(out.*(f.member))>;
      if (complete && !seen[index]) {
        if constexpr (is_optional<M>::value) {
          out.*(f.member) = std::nullopt;
        } else {
          error = "missing field `" + std::string(f.key) + "`";
          complete = false;
        }
      }
      ++index;
    };
    std::apply([&](const auto&... f) { (check_one(f), ...); }, fields);
    return complete;
  }
  if (array_form<T>() && n.kind() == Kind::array) {
    const std::size_t size = n.size();
    if (size < count) {
      error = "invalid length " + std::to_string(size) + ", expected struct " + std::string(T::json_name) +
              " with " + std::to_string(count) + " elements";
      return false;
    }
    if (size > count) {
      error = "invalid length " + std::to_string(size) + ", expected fewer elements in array";
      return false;
    }
    std::size_t index = 0;
    return n.each_element([&](const N& element) {
      std::size_t at = 0;
      bool ok = true;
      auto read_one = [&](const auto& f) {
        if (at++ == index) ok = from_node(element, out.*(f.member), error);
      };
      std::apply([&](const auto&... f) { (read_one(f), ...); }, fields);
      ++index;
      return ok;
    });
  }
  error = "invalid type: " + describe(n) + ", expected struct " + std::string(T::json_name);
  return false;
}

template <class T, class N>
bool from_node(const N& n, T& out, std::string& error) {
  auto wrong = [&](std::string_view expected) {
    error = "invalid type: " + describe(n) + ", expected " + std::string(expected);
    return false;
  };
  const Kind kind = n.kind();
  if constexpr (is_optional<T>::value) {
    if (kind == Kind::null) {
      out = std::nullopt;
      return true;
    }
    if (!out) out.emplace();
    return from_node(n, *out, error);
  } else if constexpr (std::is_same_v<T, Value>) {
    return copy_value(n, out, error);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (kind != Kind::string) return wrong("a string");
    out = n.string();
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (kind != Kind::boolean) return wrong("a boolean");
    out = n.boolean();
    return true;
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    if (kind != Kind::number_unsigned) return wrong("u64");
    out = n.number_unsigned();
    return true;
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (kind == Kind::number_integer) {
      out = n.number_integer();
      return true;
    }
    if (kind == Kind::number_unsigned && n.number_unsigned() <= static_cast<std::uint64_t>(INT64_MAX)) {
      out = static_cast<std::int64_t>(n.number_unsigned());
      return true;
    }
    return wrong("i64");
  } else if constexpr (std::is_same_v<T, double>) {
    switch (kind) {
      case Kind::number_float:
        if (!std::isfinite(n.number_float())) return wrong("f64");
        out = n.number_float();
        return true;
      case Kind::number_unsigned: out = static_cast<double>(n.number_unsigned()); return true;
      case Kind::number_integer: out = static_cast<double>(n.number_integer()); return true;
      default: return wrong("f64");
    }
  } else if constexpr (is_vector<T>::value) {
    if (kind != Kind::array) return wrong("a sequence");
    out.clear();
    out.reserve(n.size());
    return n.each_element([&](const N& element) {
      out.emplace_back();
      return from_node(element, out.back(), error);
    });
  } else {
    static_assert(Record<T>, "no JSON reading for this type");
    return record_from_node(n, out, error);
  }
}

// Reads a T from JSON text (one value, white space around it), taking the
// values from the parsed document as it goes.
template <class T>
Outcome<T> read(std::string_view text) {
  auto root = parse_document(text);
  if (!root) return fail(root.error());
  T out{};
  std::string error;
  if (!from_node(*root, out, error)) return fail(std::move(error));
  return out;
}

// Reads a T from a JSON value by the rules of read.
template <class T>
Outcome<T> from_value(const Value& v) {
  T out{};
  std::string error;
  if (!from_node(ValueNode(v), out, error)) return fail(std::move(error));
  return out;
}

// The JSON value of a T.
template <class T>
Value to_value(const T& x) {
  if constexpr (is_optional<T>::value) {
    return x ? to_value(*x) : Value(nullptr);
  } else if constexpr (std::is_same_v<T, Value>) {
    return x;
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                       std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> ||
                       std::is_same_v<T, double>) {
    return Value(x);
  } else if constexpr (is_vector<T>::value) {
    Value out = Value::array();
    for (const auto& element : x) out.push_back(to_value(element));
    return out;
  } else {
    static_assert(Record<T>, "no JSON writing for this type");
    Value out = Value::object();
    std::apply([&](const auto&... f) { ((out[std::string(f.key)] = to_value(x.*(f.member))), ...); },
               T::json_fields());
    return out;
  }
}

// Compact JSON text of a T.
template <class T>
std::string write(const T& x) {
  return dump(to_value(x));
}

}  // namespace platform::json
