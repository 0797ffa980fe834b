#pragma once

// The REST interface's tables and the part of its query language the
// program uses: select, equality filters, order, limit and offset. Column
// names come only from the tables below, so nothing in a request reaches
// the SQL text except through bound values.

#include <httplib.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

enum class ColumnKind { uuid, text, json, timestamp };

struct Column {
  std::string_view name;
  ColumnKind kind;
  bool insertable;  // a create may give it
  bool required;    // a create must give it
  bool updatable;   // an update may change it
};

struct Table {
  std::string_view name;
  std::span<const Column> columns;
  const Column* find(std::string_view column) const;
};

// ai_threads or ai_messages; null for any other name.
const Table* find_table(std::string_view name);

// A refused request: its status and its error body.
struct RestError {
  int status;
  nlohmann::json body;
};
RestError rest_error(int status, std::string_view code, std::string message);

struct RestQuery {
  std::vector<const Column*> select;  // every column when the query names none
  std::vector<std::pair<const Column*, std::string>> filters;  // column = value
  std::vector<std::pair<const Column*, bool>> order;           // column, descending
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};

std::expected<RestQuery, RestError> parse_rest_query(const Table& table, const httplib::Params& params);

// Checks a value given for a column; the text to store, or the refusal.
std::expected<std::string, RestError> column_value(const Table& table, const Column& column,
                                                   const nlohmann::json& value);

bool is_uuid(std::string_view text);

}  // namespace demo
