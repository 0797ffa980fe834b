/*
 * Reads and updates the seed cases in state.db and turns them into the shapes the routes send.
 * Each function takes state.db's lock for its whole run, so no other locked call runs between the
 * count and page queries of user_cases, or between the read and the update in advance_moving_case.
 * Rows become UserCase by position, so the column order of each SELECT must follow the field order
 * of UserCase. Empty text from the database counts as absent for the optional fields that pass
 * through non_empty.
 */
#include "cases.h"

#include <algorithm>

#include "statuses.h"
#include "time_text.h"

namespace demo {

namespace {

using nlohmann::json;

json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// Empty strings become nullopt, so such fields come out as JSON null rather than an empty string.
std::optional<std::string> non_empty(std::optional<std::string> v) {
  if (v && v->empty()) return std::nullopt;
  return v;
}

}  // namespace

CasePage user_cases(State& state, const std::string& user_id, std::int64_t limit, std::int64_t offset) {
  CasePage page;
  auto lock = state.db.lock();
  {
    auto st = state.db.prepare(
        "SELECT COUNT(*), MAX(c.updated_at) FROM user_cases u JOIN case_status c USING(receipt_number) "
        "WHERE u.owner_user_id = ?");
    st.bind(1, user_id);
    st.step();
    page.total = st.integer(0);
    page.updated_at = st.optional_text(1);
  }
  auto st = state.db.prepare(
      "SELECT u.receipt_number, u.nickname, c.form_type, c.status_code, c.last_changed_at, c.received_date, "
      "u.beneficiary_name FROM user_cases u JOIN case_status c USING(receipt_number) "
      "WHERE u.owner_user_id = ? ORDER BY u.position LIMIT ? OFFSET ?");
  st.bind(1, user_id).bind(2, limit).bind(3, offset);
  while (st.step()) {
    // Aggregate order is receipt, nickname, form type, status code, last change, received date,
    // beneficiary, matching the SELECT columns one to one.
    page.cases.push_back({st.text(0), non_empty(st.optional_text(1)), non_empty(st.optional_text(2)), st.text(3),
                          st.text(4), st.optional_text(5), non_empty(st.optional_text(6))});
  }
  return page;
}

json case_json(const UserCase& c) {
  // An unknown status code leaves the status texts and isTerminal null, while statusCode still
  // carries the raw code.
  const CaseStatus* status = find_status(c.status_code);
  json out{{"receiptNumber", c.receipt_number},
           {"nickname", optional_json(c.nickname)},
           {"formType", optional_json(c.form_type)},
           {"currentStatus", status ? json(status->text) : json(nullptr)},
           {"currentStatusZh", status ? json(status->text_zh) : json(nullptr)},
           {"statusCode", c.status_code},
           {"lastChangedAt", c.last_changed_at},
           {"receivedDate", optional_json(c.received_date)},
           {"isTerminal", status ? json(status->terminal) : json(nullptr)},
           {"beneficiary", c.beneficiary ? json{{"fullName", *c.beneficiary}} : json(nullptr)}};
  return out;
}

std::optional<UserCase> public_case(State& state, const std::string& receipt_number) {
  auto lock = state.db.lock();
  auto st = state.db.prepare(
      "SELECT receipt_number, form_type, status_code, last_changed_at, received_date FROM case_status "
      "WHERE receipt_number = ?");
  st.bind(1, receipt_number);
  if (!st.step()) return std::nullopt;
  // Nickname and beneficiary belong to a user's list entry, not to the public status, so they stay
  // empty here.
  return UserCase{st.text(0), std::nullopt, non_empty(st.optional_text(1)), st.text(2), st.text(3),
                  st.optional_text(4), std::nullopt};
}

void advance_moving_case(State& state) {
  auto lock = state.db.lock();
  std::string current;
  {
    auto st = state.db.prepare("SELECT status_code FROM case_status WHERE receipt_number = ?");
    st.bind(1, MOVING_RECEIPT_NUMBER);
    // Nothing changes when the moving case is not in the table.
    if (!st.step()) return;
    current = st.text(0);
  }
  const auto stages = moving_stages();
  auto at = std::find(stages.begin(), stages.end(), current);
  // Cycles through the stages: with stages A, B, C, current B moves to C, while C or a code not
  // among the stages goes back to A.
  const std::string_view next = (at == stages.end() || at + 1 == stages.end()) ? stages.front() : *(at + 1);
  // One timestamp serves both last_changed_at and updated_at, so the case list's dataUpdatedAt
  // follows each step.
  const std::string now = timestamp_now();
  state.db
      .prepare("UPDATE case_status SET status_code = ?, last_changed_at = ?, updated_at = ? WHERE receipt_number = ?")
      .bind(1, next)
      .bind(2, now)
      .bind(3, now)
      .bind(4, MOVING_RECEIPT_NUMBER)
      .run();
}

}  // namespace demo
