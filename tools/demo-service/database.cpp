/*
 * Wraps one SQLite connection for the service. Database opens the file with WAL journaling,
 * foreign keys and a two-second busy wait. Statement compiles SQL against that connection, binds
 * parameters and steps through rows. Transaction brackets work with BEGIN IMMEDIATE and rolls back
 * in its destructor unless commit ran. Every SQLite failure becomes a std::runtime_error that
 * carries SQLite's own message. A Statement keeps the raw connection pointer, so it must not
 * outlive the Database that made it.
 */
#include "database.h"

#include <stdexcept>

namespace demo {

namespace {

// sqlite3_errmsg reports the connection's most recent error, so this must run straight after the
// failing call, before any other call on the connection replaces the message.
[[noreturn]] void failed(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string("database: ") + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // Passing the byte length lets sql be a string_view with no terminating NUL. The tail pointer is
  // null, so only the first statement in sql is compiled.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    failed(db, "prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's view may end before step
  // runs.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    failed(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) failed(db_, "bind");
  return *this;
}

// Each variant alternative maps to one bind: int64 to an integer, string to text, and monostate to
// NULL.
Statement& Statement::bind_value(int index, const DbValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return bind(index, *n);
  if (const auto* s = std::get_if<std::string>(&value)) return bind(index, std::string_view(*s));
  return bind_null(index);
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) failed(db_, "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Anything else throws, including SQLITE_BUSY once the two-second busy timeout runs out. failed
  // never returns, so no return value is needed here.
  failed(db_, "step");
}

int Statement::run() {
  while (step()) {
  }
  // sqlite3_changes counts the rows touched by the connection's latest INSERT, UPDATE or DELETE.
  // After a SELECT it therefore repeats an earlier count.
  return sqlite3_changes(db_);
}

std::string Statement::text(int column) const {
  const auto* p = sqlite3_column_text(stmt_, column);
  // A NULL column reads as an empty string, the same as ''. optional_text tells the two apart.
  if (p == nullptr) return {};
  // The length is read after column_text, so it counts the UTF-8 bytes, including any embedded
  // NULs.
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Database::Database(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here. A
    // null handle means it could not allocate one.
    std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("database: cannot open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  // foreign_keys is a per-connection setting, so it has to be switched on at every open.
  exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("database: " + message);
  }
}

// IMMEDIATE takes the write lock at BEGIN, so later writes inside the transaction do not hit BUSY
// while upgrading a read lock.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!done_) {
    // A destructor may run while another exception unwinds the stack, so a failed ROLLBACK is
    // swallowed rather than thrown.
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // done_ is set only after COMMIT succeeds. If COMMIT throws, the destructor still tries
  // ROLLBACK.
  done_ = true;
}

}  // namespace demo
