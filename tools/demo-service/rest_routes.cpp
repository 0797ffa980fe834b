// The backend's REST interface over the two conversation tables. Every row
// belongs to one user: reads and updates see only the caller's own rows,
// and a create must name the caller as the owner (and, for a message, a
// conversation of the caller's).
#include "accounts.h"
#include "platform/crypto/crypto.h"
#include "replies.h"
#include "rest_query.h"
#include "routes.h"
#include "time_text.h"

namespace demo {

namespace {

using nlohmann::json;

// Writes the refusal's status and JSON body; each handler below returns right after calling it, so
// nothing more is written after a refusal.
void reply_error(httplib::Response& res, const RestError& e) { json_reply(res, e.status, e.body); }

// Returns true when one comma-separated item of the Prefer header, trimmed of spaces, is exactly
// return=representation. For example, "return=minimal, return=representation" matches on its
// second item. A missing header gives one empty item and false.
bool wants_representation(const httplib::Request& req) {
  const std::string prefer = req.get_header_value("Prefer");
  std::size_t start = 0;
  // The <= lets the text after the last comma, or the whole header when it has no comma, still be
  // read as an item.
  while (start <= prefer.size()) {
    auto end = prefer.find(',', start);
    if (end == std::string::npos) end = prefer.size();
    std::string item = prefer.substr(start, end - start);
    // An item made only of spaces becomes empty here, and the next erase then removes nothing.
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (item == "return=representation") return true;
    start = end + 1;
  }
  return false;
}

std::string column_list(const std::vector<const Column*>& columns) {
  std::string out;
  for (const Column* c : columns) out += (out.empty() ? "" : ", ") + std::string(c->name);
  return out;
}

// Result position i is read as columns[i], so columns must be in the order the SELECT listed them.
// SQL NULL becomes JSON null, and json columns are parsed without exceptions, so a text that fails
// to parse becomes nlohmann's discarded value. Every other kind stays text.
json read_row(Statement& st, const std::vector<const Column*>& columns) {
  json row = json::object();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int at = static_cast<int>(i);
    if (st.is_null(at)) {
      row[std::string(columns[i]->name)] = nullptr;
    } else if (columns[i]->kind == ColumnKind::json) {
      row[std::string(columns[i]->name)] = json::parse(st.text(at), nullptr, false);
    } else {
      row[std::string(columns[i]->name)] = st.text(at);
    }
  }
  return row;
}

// The caller's rows that match the filters, as the query selects and orders them.
json select_rows(State& state, const Table& table, const RestQuery& q, const std::string& owner) {
  // The owner condition comes first in the text, so the owner's value is bound first, at position
  // 1.
  std::string sql = "SELECT " + column_list(q.select) + " FROM " + std::string(table.name) + " WHERE owner_user_id = ?";
  for (const auto& f : q.filters) sql += " AND " + std::string(f.first->name) + " = ?";
  sql += " ORDER BY ";
  for (const auto& [c, desc] : q.order) sql += std::string(c->name) + (desc ? " DESC, " : " ASC, ");
  // The rowid tie-break takes the first order column's direction. For example, created_at
  // descending gives "ORDER BY created_at DESC, rowid DESC", and no order at all gives "ORDER BY
  // rowid ASC". Rows with equal sort values therefore keep a fixed order across limit and offset
  // pages.
  sql += (!q.order.empty() && q.order.front().second) ? "rowid DESC" : "rowid ASC";
  sql += " LIMIT ? OFFSET ?";
  auto st = state.db.prepare(sql);
  int at = 1;
  // Bind order must follow the placeholder order in the text: the owner, each filter in turn, then
  // limit and offset. A query with no limit binds -1, and one with no offset binds 0.
  st.bind(at++, owner);
  for (const auto& f : q.filters) st.bind(at++, f.second);
  st.bind(at, q.limit.value_or(-1));
  st.bind(at + 1, q.offset.value_or(0));
  json rows = json::array();
  while (st.step()) rows.push_back(read_row(st, q.select));
  return rows;
}

// Runs one query per id and keeps the order of ids, skipping any id that has no row. It applies no
// owner condition; create and update pass it only the ids they have just written.
json rows_by_id(State& state, const Table& table, const std::vector<const Column*>& columns,
                const std::vector<std::string>& ids) {
  json rows = json::array();
  for (const auto& id : ids) {
    auto st = state.db.prepare("SELECT " + column_list(columns) + " FROM " + std::string(table.name) + " WHERE id = ?");
    st.bind(1, id);
    if (st.step()) rows.push_back(read_row(st, columns));
  }
  return rows;
}

// Holds the request's table, user and parsed query as filled by open_call; table is non-null in
// every Call that open_call returns.
struct Call {
  const Table* table = nullptr;
  User user;
  RestQuery query;
};

// The checks every call shares: key, token, table, query.
std::optional<Call> open_call(State& state, const httplib::Request& req, httplib::Response& res) {
  // The checks run in this order: api key, token, table, query. A failed check writes its own
  // reply (401, 404 or the query's error) and yields nullopt, so callers only need to return.
  if (!has_api_key(state, req, res)) return std::nullopt;
  Call call;
  auto user = verify_access_token(state, bearer_token(req.get_header_value("Authorization")));
  if (!user) {
    reply_error(res, rest_error(401, "PGRST301", "JWT is missing, invalid or expired"));
    return std::nullopt;
  }
  call.user = *user;
  // matches[1] is the table name captured by the path pattern in add_rest_routes; a name
  // find_table does not know gets a 404.
  call.table = find_table(req.matches[1].str());
  if (call.table == nullptr) {
    reply_error(res, rest_error(404, "42P01", "relation \"public." + req.matches[1].str() + "\" does not exist"));
    return std::nullopt;
  }
  auto query = parse_rest_query(*call.table, req.params);
  if (!query) {
    reply_error(res, query.error());
    return std::nullopt;
  }
  call.query = std::move(*query);
  return call;
}

// This is the 403 given when a new row names another owner or a thread the caller does not own.
RestError not_allowed(const Table& table) {
  return rest_error(403, "42501",
                    "new row violates row-level security policy for table \"" + std::string(table.name) + "\"");
}

// The columns and values of one row to create, checked.
std::expected<std::vector<std::pair<const Column*, std::string>>, RestError> new_row(State& state, const Call& call,
                                                                                      const json& given) {
  // Checks run in three passes, and the first failure is returned. First, each given key must be
  // an insertable column whose value column_value accepts. Then every required column must be
  // present. Last, the owner, role and thread values are checked against the caller.
  const Table& table = *call.table;
  if (!given.is_object()) return std::unexpected(rest_error(400, "PGRST102", "every row must be a JSON object"));
  std::vector<std::pair<const Column*, std::string>> row;
  for (const auto& [key, value] : given.items()) {
    const Column* c = table.find(key);
    if (c == nullptr || !c->insertable) {
      return std::unexpected(rest_error(
          400, "PGRST204", "Could not find the '" + key + "' column of '" + std::string(table.name) + "' to write"));
    }
    auto text = column_value(table, *c, value);
    if (!text) return std::unexpected(text.error());
    row.emplace_back(c, std::move(*text));
  }
  // A required column missing from the object is refused here, only after every given key has
  // passed.
  for (const auto& c : table.columns) {
    bool given_here = false;
    for (const auto& [col, v] : row) given_here = given_here || col == &c;
    if (c.required && !given_here) {
      return std::unexpected(
          rest_error(400, "23502", "null value in column \"" + std::string(c.name) + "\" violates not-null constraint"));
    }
  }
  for (const auto& [c, value] : row) {
    // The owner named in the row must be the caller's own id; any other value gets the 403.
    if (c->name == "owner_user_id" && value != call.user.id) return std::unexpected(not_allowed(table));
    if (c->name == "role" && value != "user" && value != "assistant") {
      return std::unexpected(rest_error(400, "23514", "new row for relation \"ai_messages\" violates check constraint "
                                                      "\"ai_messages_role_check\""));
    }
    // A message may only point to a thread whose owner_user_id is the caller.
    if (c->name == "thread_id") {
      auto st = state.db.prepare("SELECT 1 FROM ai_threads WHERE id = ? AND owner_user_id = ?");
      st.bind(1, value).bind(2, call.user.id);
      if (!st.step()) return std::unexpected(not_allowed(table));
    }
  }
  return row;
}

// Accepts one object or an array of them; a single object is wrapped so both go through the same
// loop. All rows are inserted under the database lock in one transaction. The first refused row
// replies with its error and returns without reaching commit.
void create(State& state, const httplib::Request& req, httplib::Response& res) {
  auto call = open_call(state, req, res);
  if (!call) return;
  const json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || (!body.is_object() && !body.is_array())) {
    reply_error(res, rest_error(400, "PGRST102", "Invalid body: a JSON object or an array of objects"));
    return;
  }
  const json given = body.is_array() ? body : json::array({body});
  auto lock = state.db.lock();
  Transaction tx(state.db);
  std::vector<std::string> ids;
  for (const auto& item : given) {
    auto row = new_row(state, *call, item);
    if (!row) return reply_error(res, row.error());
    // The server sets id and created_at. updated_at is added only when the table has that column
    // and the row did not already give it.
    const std::string id = platform::crypto::uuid_v4();
    const std::string now = timestamp_now();
    row->emplace_back(call->table->find("id"), id);
    row->emplace_back(call->table->find("created_at"), now);
    const Column* updated = call->table->find("updated_at");
    bool has_updated = false;
    for (const auto& [c, v] : *row) has_updated = has_updated || c == updated;
    if (updated != nullptr && !has_updated) row->emplace_back(updated, now);
    // Builds the column names and an equal number of placeholders, then binds the values in the
    // same row order.
    std::string names, marks;
    for (const auto& [c, v] : *row) {
      names += (names.empty() ? "" : ", ") + std::string(c->name);
      marks += marks.empty() ? "?" : ", ?";
    }
    auto st = state.db.prepare("INSERT INTO " + std::string(call->table->name) + "(" + names + ") VALUES(" + marks + ")");
    int at = 1;
    for (const auto& [c, v] : *row) st.bind(at++, v);
    st.run();
    ids.push_back(id);
  }
  // Rows are read back inside the transaction, before commit, using the query's select columns.
  // Without return=representation the reply is a bare 201.
  json rows = wants_representation(req) ? rows_by_id(state, *call->table, call->query.select, ids) : json();
  tx.commit();
  if (rows.is_null()) {
    res.status = 201;
  } else {
    json_reply(res, 201, rows);
  }
}

// An update needs at least one filter and a non-empty object body. Every key must be an updatable
// column, and all values are checked before the lock is taken.
void update(State& state, const httplib::Request& req, httplib::Response& res) {
  auto call = open_call(state, req, res);
  if (!call) return;
  const Table& table = *call->table;
  if (call->query.filters.empty()) {
    return reply_error(res, rest_error(400, "21000", "UPDATE requires a WHERE clause"));
  }
  const json body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || body.empty()) {
    return reply_error(res, rest_error(400, "PGRST102", "Invalid body: a JSON object of the columns to change"));
  }
  std::vector<std::pair<const Column*, std::string>> changes;
  for (const auto& [key, value] : body.items()) {
    const Column* c = table.find(key);
    if (c == nullptr || !c->updatable) {
      return reply_error(res, rest_error(400, "PGRST204", "Could not find the '" + key + "' column of '" +
                                                              std::string(table.name) + "' to change"));
    }
    auto text = column_value(table, *c, value);
    if (!text) return reply_error(res, text.error());
    changes.emplace_back(c, std::move(*text));
  }
  auto lock = state.db.lock();
  Transaction tx(state.db);
  // Finds the target ids as a read would, with the same filters, order, limit and offset scoped to
  // the caller, but selecting only id.
  RestQuery ids_query = call->query;
  ids_query.select = {table.find("id")};
  std::vector<std::string> ids;
  for (const auto& row : select_rows(state, table, ids_query, call->user.id)) ids.push_back(row["id"]);
  std::string set;
  for (const auto& [c, v] : changes) set += (set.empty() ? "" : ", ") + std::string(c->name) + " = ?";
  // Each row update repeats the owner condition and uses the same SET list, binding the change
  // values first, then id and owner.
  for (const auto& id : ids) {
    auto st = state.db.prepare("UPDATE " + std::string(table.name) + " SET " + set +
                               " WHERE id = ? AND owner_user_id = ?");
    int at = 1;
    for (const auto& [c, v] : changes) st.bind(at++, v);
    st.bind(at, id);
    st.bind(at + 1, call->user.id).run();
  }
  // Replies 200 with the changed rows when return=representation is asked for, and a bare 204
  // otherwise. When no rows match, the representation is an empty array.
  json rows = wants_representation(req) ? rows_by_id(state, table, call->query.select, ids) : json();
  tx.commit();
  if (rows.is_null()) {
    res.status = 204;
  } else {
    json_reply(res, 200, rows);
  }
}

}  // namespace

// Serves GET, POST and PATCH on /rest/v1/<name>. The pattern admits only letters, digits and
// underscores, and find_table then limits the name to the known tables. The handlers capture state
// by reference, so state must outlive the server.
void add_rest_routes(httplib::Server& server, State& state) {
  const std::string path = R"(/rest/v1/([A-Za-z0-9_]+))";
  server.Get(path, [&state](const httplib::Request& req, httplib::Response& res) {
    auto call = open_call(state, req, res);
    if (!call) return;
    // GET takes the database lock only for the select, after every check has passed.
    auto lock = state.db.lock();
    json_reply(res, 200, select_rows(state, *call->table, call->query, call->user.id));
  });
  server.Post(path, [&state](const httplib::Request& req, httplib::Response& res) { create(state, req, res); });
  server.Patch(path, [&state](const httplib::Request& req, httplib::Response& res) { update(state, req, res); });
}

}  // namespace demo
