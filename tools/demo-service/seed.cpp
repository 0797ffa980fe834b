// The tables and the seed data: two accounts, their cases, a few more
// receipt numbers that only the public lookup knows.
#include <array>

#include "platform/crypto/crypto.h"
#include "secrets.h"
#include "state.h"
#include "statuses.h"
#include "time_text.h"

namespace demo {

namespace {

// Holds the sign-in details of the seeded accounts; seed gives each account a fresh id and salt,
// and demo_accounts exposes this list.
constexpr std::array kAccounts{
    DemoAccount{"mei.chen@demo.veltrix.test", "demo-mei-2026", "陈美 Mei Chen"},
    DemoAccount{"daniel.ruiz@demo.veltrix.test", "demo-daniel-2026", "Daniel Ruiz"},
};

// Describes one seeded case. Its day counts are subtracted from the time of seeding, so the dates
// follow whenever the database is first made.
struct SeedCase {
  int account;  // index in kAccounts, or -1 for a case only the public lookup knows
  std::string_view receipt_number;
  std::string_view form_type;
  std::string_view nickname;
  std::string_view beneficiary;
  std::string_view status;
  int received_days_ago;
  int changed_days_ago;
};

// The first entry's receipt number equals MOVING_RECEIPT_NUMBER. Entries with account -1 get a
// case_status row but no user_cases row.
constexpr std::array kCases{
    SeedCase{0, "MSC2490012345", "I-765", "工作许可 EAD", "陈美", "received", 62, 0},
    SeedCase{0, "IOE0912345678", "I-485", "绿卡申请", "陈美", "actively_reviewed", 210, 12},
    SeedCase{0, "LIN2490012346", "I-140", "雇主移民", "陈美", "approved", 300, 45},
    SeedCase{0, "EAC2490054321", "I-130", "配偶亲属移民", "王磊", "received", 20, 20},
    SeedCase{0, "WAC2490077777", "I-131", "回美证", "陈美", "biometrics_fee", 35, 9},
    SeedCase{1, "IOE0923456789", "N-400", "入籍申请", "Daniel Ruiz", "interview_scheduled", 150, 6},
    SeedCase{1, "SRC2490011111", "I-539", "身份延期", "Lucia Ruiz", "rfe_sent", 90, 3},
    SeedCase{1, "NBC2490022222", "I-90", "绿卡换卡", "Daniel Ruiz", "card_mailed", 120, 30},
    SeedCase{1, "YSC2490033333", "I-129F", "未婚妻签证", "Ana Morales", "received", 14, 14},
    SeedCase{-1, "EAC2490099999", "I-821D", "", "", "card_produced", 80, 2},
    SeedCase{-1, "LIN2490088888", "I-751", "", "", "actively_reviewed", 400, 60},
};

// Every statement uses IF NOT EXISTS, so running it on an existing database leaves its tables and
// rows as they are.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, full_name TEXT NOT NULL,
  password_salt BLOB NOT NULL, password_hash BLOB NOT NULL, created_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS auth_sessions(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id),
  created_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS refresh_tokens(
  token_hash TEXT PRIMARY KEY, session_id TEXT NOT NULL REFERENCES auth_sessions(id),
  issued_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS web_sessions(
  token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id), expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS case_status(
  receipt_number TEXT PRIMARY KEY, form_type TEXT, status_code TEXT NOT NULL,
  received_date TEXT, last_changed_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS user_cases(
  owner_user_id TEXT NOT NULL REFERENCES users(id),
  receipt_number TEXT NOT NULL REFERENCES case_status(receipt_number),
  nickname TEXT, beneficiary_name TEXT, position INTEGER NOT NULL,
  PRIMARY KEY(owner_user_id, receipt_number));
CREATE TABLE IF NOT EXISTS ai_threads(
  id TEXT PRIMARY KEY, owner_user_id TEXT NOT NULL REFERENCES users(id), title TEXT NOT NULL,
  created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ai_messages(
  id TEXT PRIMARY KEY, thread_id TEXT NOT NULL REFERENCES ai_threads(id),
  owner_user_id TEXT NOT NULL REFERENCES users(id), role TEXT NOT NULL, content TEXT NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS ai_threads_owner ON ai_threads(owner_user_id, updated_at);
CREATE INDEX IF NOT EXISTS ai_messages_thread ON ai_messages(thread_id, created_at);
)SQL";

// The day count is widened to 64 bits before it is multiplied by 86400 seconds; date_of then turns
// that instant into a date text.
std::string days_ago(int days) { return date_of(unix_now() - std::int64_t{days} * 86400); }

// Runs inside prepare_database's lock and transaction. Accounts are inserted first, so that cases
// can take their ids.
void seed(Database& db) {
  std::array<std::string, kAccounts.size()> ids;
  const std::string now = timestamp_now();
  for (std::size_t i = 0; i < kAccounts.size(); ++i) {
    ids[i] = platform::crypto::uuid_v4();
    // Each account gets a fresh 16-byte salt, and its stored hash comes from password_hash with
    // that salt.
    const std::string salt = platform::crypto::random_bytes(16);
    db.prepare("INSERT INTO users(id, email, full_name, password_salt, password_hash, created_at) VALUES(?,?,?,?,?,?)")
        .bind(1, ids[i])
        .bind(2, kAccounts[i].email)
        .bind(3, kAccounts[i].full_name)
        .bind(4, salt)
        .bind(5, password_hash(kAccounts[i].password, salt))
        .bind(6, now)
        .run();
  }
  // position counts across the owned cases of both accounts and skips lookup-only ones. The first
  // account's five cases get 0 to 4, and the second account's cases get 5 to 8.
  int position = 0;
  for (const auto& c : kCases) {
    // last_changed_at and updated_at both take the change date at one fixed time of day.
    const std::string changed = days_ago(c.changed_days_ago) + "T15:30:00.000000+00:00";
    db.prepare("INSERT INTO case_status(receipt_number, form_type, status_code, received_date, last_changed_at, "
               "updated_at) VALUES(?,?,?,?,?,?)")
        .bind(1, c.receipt_number)
        .bind(2, c.form_type)
        .bind(3, c.status)
        .bind(4, days_ago(c.received_days_ago))
        .bind(5, changed)
        .bind(6, changed)
        .run();
    // Lookup-only cases stop here, after their case_status row is written.
    if (c.account < 0) continue;
    auto insert = db.prepare(
        "INSERT INTO user_cases(owner_user_id, receipt_number, nickname, beneficiary_name, position) VALUES(?,?,?,?,?)");
    insert.bind(1, ids[static_cast<std::size_t>(c.account)]).bind(2, c.receipt_number).bind(3, c.nickname);
    insert.bind(4, c.beneficiary).bind(5, std::int64_t{position++}).run();
  }
}

}  // namespace

std::span<const DemoAccount> demo_accounts() { return kAccounts; }

// Takes the lock and creates the schema. Then, inside one transaction, it seeds only when users
// has no rows, so a restart on a used database adds nothing.
void prepare_database(Database& db) {
  auto lock = db.lock();
  db.exec(kSchema);
  Transaction tx(db);
  bool empty = false;
  {
    auto count = db.prepare("SELECT COUNT(*) FROM users");
    empty = count.step() && count.integer(0) == 0;
  }
  if (empty) seed(db);
  tx.commit();
}

}  // namespace demo
