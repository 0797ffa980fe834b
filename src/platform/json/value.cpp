#include "platform/json/value.h"

#include <vector>

namespace platform::json {
namespace {

// Builds the value from parser events, refusing duplicated keys.
class StrictBuilder : public nlohmann::json_sax<Value> {
 public:
  explicit StrictBuilder(Value& root) : root_(root) {}

  bool null() override { return put(Value(nullptr)); }
  bool boolean(bool v) override { return put(Value(v)); }
  bool number_integer(number_integer_t v) override { return put(Value(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Value(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Value(v)); }
  bool string(string_t& v) override { return put(Value(std::move(v))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool key(string_t& k) override {
    Value& object = *stack_.back();
    if (object.contains(k)) {
      error_ = "duplicate field `" + k + "`";
      return false;
    }
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  Value* place(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Value& slot = parent[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(Value v) {
    place(std::move(v));
    return true;
  }
  bool open(Value v) {
    stack_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Value& root_;
  std::vector<Value*> stack_;
  std::string key_;
  std::string error_;
};

}  // namespace

Outcome<Value> parse(std::string_view text) {
  // The parser would skip a byte-order mark; only white space may surround the value.
  if (text.starts_with("\xEF\xBB\xBF")) return fail("expected value at line 1 column 1");
  Value root;
  StrictBuilder builder(root);
  // strict = true: only white space may follow the value.
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                            nlohmann::json::input_format_t::json, true);
  if (!ok) {
    return fail(builder.error().empty() ? std::string("invalid JSON") : builder.error());
  }
  return root;
}

std::string dump(const Value& value) {
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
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
