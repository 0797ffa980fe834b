/*
 * Turns REST-style query parameters for two fixed tables into a RestQuery: a select list, order
 * terms, limit and offset, and eq. filters. Each name is checked against the table's column list.
 * Failures come back as RestError, carrying a status and a JSON body with code, message, details
 * and hint, using database-style error codes. column_value checks and normalises one JSON value
 * for a column: UUIDs are lowercased, timestamps go through canonical_timestamp, and JSON columns
 * are kept as serialized text.
 */
#include "rest_query.h"

#include <array>

#include "time_text.h"

namespace demo {

namespace {

using nlohmann::json;

// The column order here is the default select order when select is absent or "*".
constexpr std::array kThreadColumns{
    Column{"id", ColumnKind::uuid, false, false, false},
    Column{"owner_user_id", ColumnKind::uuid, true, true, false},
    Column{"title", ColumnKind::text, true, true, true},
    Column{"created_at", ColumnKind::timestamp, false, false, false},
    Column{"updated_at", ColumnKind::timestamp, true, false, true},
};

constexpr std::array kMessageColumns{
    Column{"id", ColumnKind::uuid, false, false, false},
    Column{"thread_id", ColumnKind::uuid, true, true, false},
    Column{"owner_user_id", ColumnKind::uuid, true, true, false},
    Column{"role", ColumnKind::text, true, true, false},
    Column{"content", ColumnKind::json, true, true, true},
    Column{"created_at", ColumnKind::timestamp, false, false, false},
};

constexpr std::array kTables{Table{"ai_threads", kThreadColumns}, Table{"ai_messages", kMessageColumns}};

// Empty pieces are kept: "a,,b" gives "a", "", "b", and "" gives one empty piece. An empty name
// then fails the column lookup.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const auto at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

RestError no_column(const Table& table, std::string_view column) {
  return rest_error(400, "42703",
                    "column " + std::string(table.name) + "." + std::string(column) + " does not exist");
}

std::optional<std::int64_t> count_value(const std::string& text) {
  // At most nine digits keeps the value below 10^9, so stoll cannot overflow. Digits only means
  // signs are rejected.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoll(text);
}

std::string lower_hex(std::string text) {
  for (char& c : text) {
    // Only A–F needs lowering, because the callers have already checked the text is hex.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

const Column* Table::find(std::string_view column) const {
  for (const auto& c : columns) {
    if (c.name == column) return &c;
  }
  return nullptr;
}

const Table* find_table(std::string_view name) {
  for (const auto& t : kTables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

RestError rest_error(int status, std::string_view code, std::string message) {
  // details and hint are always null.
  return {status, json{{"code", code}, {"message", std::move(message)}, {"details", nullptr}, {"hint", nullptr}}};
}

bool is_uuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The dashes must sit at 8, 13, 18 and 23, giving the 8-4-4-4-12 layout. Hex digits of either
    // case are accepted.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = s[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

std::expected<RestQuery, RestError> parse_rest_query(const Table& table, const httplib::Params& params) {
  RestQuery query;
  for (const char* single : {"select", "order", "limit", "offset"}) {
    // Checked before the main loop because repeats would otherwise pile up or overwrite: a second
    // order would add terms, and a second limit would win.
    if (params.count(single) > 1) {
      return std::unexpected(rest_error(400, "PGRST100", std::string("\"") + single + "\" is given more than once"));
    }
  }
  for (const auto& [key, value] : params) {
    if (key == "select") {
      // "*" leaves select empty, and the end of the function fills in every column.
      if (value == "*") continue;
      for (auto name : split(value, ',')) {
        const Column* c = table.find(name);
        if (c == nullptr) return std::unexpected(no_column(table, name));
        query.select.push_back(c);
      }
    } else if (key == "order") {
      for (auto term : split(value, ',')) {
        const auto parts = split(term, '.');
        // For example, "created_at.desc" sorts descending, "title" sorts ascending, and
        // "title.asc.x" fails. The column is checked first, so an unknown column reports 42703.
        const Column* c = table.find(parts[0]);
        if (c == nullptr) return std::unexpected(no_column(table, parts[0]));
        if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "asc" && parts[1] != "desc")) {
          return std::unexpected(rest_error(400, "PGRST100", "failed to parse order (" + std::string(term) + ")"));
        }
        query.order.emplace_back(c, parts.size() == 2 && parts[1] == "desc");
      }
    } else if (key == "limit" || key == "offset") {
      auto n = count_value(value);
      if (!n) return std::unexpected(rest_error(400, "PGRST100", key + " must be a whole number"));
      (key == "limit" ? query.limit : query.offset) = *n;
    } else {
      // Any key that is not a reserved word is taken as a column filter.
      const Column* c = table.find(key);
      if (c == nullptr) return std::unexpected(no_column(table, key));
      // Only equality is accepted, as in owner_user_id=eq.<uuid>.
      if (value.substr(0, 3) != "eq.") {
        return std::unexpected(
            rest_error(400, "PGRST100", "failed to parse filter (" + value + "): only eq. is supported"));
      }
      std::string operand = value.substr(3);
      if (c->kind == ColumnKind::uuid) {
        if (!is_uuid(operand)) {
          return std::unexpected(rest_error(400, "22P02", "invalid input syntax for type uuid: \"" + operand + "\""));
        }
        // Lowercased to match stored values, which column_value also lowercases.
        operand = lower_hex(std::move(operand));
      }
      if (c->kind == ColumnKind::timestamp) {
        auto canonical = canonical_timestamp(operand);
        if (!canonical) {
          return std::unexpected(rest_error(400, "22007", "invalid input syntax for type timestamp with time zone"));
        }
        // The timestamp is normalised so that string equality matches the canonical form
        // column_value stores.
        operand = *canonical;
      }
      // Several filters, even on the same column, are all kept.
      query.filters.emplace_back(c, std::move(operand));
    }
  }
  if (query.select.empty()) {
    // Points into the static table, so the pointers stay valid for the life of the program.
    for (const auto& c : table.columns) query.select.push_back(&c);
  }
  return query;
}

std::expected<std::string, RestError> column_value(const Table& table, const Column& column, const json& value) {
  const std::string where = std::string(table.name) + "." + std::string(column.name);
  // A null value is refused for every column kind, json included.
  if (value.is_null()) {
    return std::unexpected(
        rest_error(400, "23502", "null value in column \"" + std::string(column.name) + "\" violates not-null constraint"));
  }
  // A JSON column takes any non-null JSON value and stores its serialized text.
  if (column.kind == ColumnKind::json) return value.dump();
  if (!value.is_string()) {
    return std::unexpected(rest_error(400, "22P02", "the value of " + where + " must be a text"));
  }
  const std::string& text = value.get_ref<const std::string&>();
  switch (column.kind) {
    case ColumnKind::uuid:
      if (!is_uuid(text)) {
        return std::unexpected(rest_error(400, "22P02", "invalid input syntax for type uuid: \"" + text + "\""));
      }
      return lower_hex(text);
    case ColumnKind::timestamp: {
      auto canonical = canonical_timestamp(text);
      if (!canonical) {
        return std::unexpected(rest_error(400, "22007", "invalid input syntax for type timestamp with time zone"));
      }
      return *canonical;
    }
    // Plain text columns are returned unchanged.
    default: return text;
  }
}

}  // namespace demo
