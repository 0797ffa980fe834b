#pragma once

// A small layer over one SQLite connection: statements with bound values
// only, transactions, and one lock for the whole connection.

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace demo {

// A value bound to or read from a statement.
using DbValue = std::variant<std::monostate, std::int64_t, std::string>;

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t number);
  Statement& bind_value(int index, const DbValue& value);
  Statement& bind_null(int index);

  // True while a row is there; throws on an error.
  bool step();
  // Runs to the end; the number of rows changed.
  int run();

  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;
  bool is_null(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (or creates) the file; throws std::runtime_error when it cannot.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Hold this for every use of the connection.
  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

  Statement prepare(std::string_view sql) { return Statement(db_, sql); }
  void exec(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace demo
