/*
 * Reads and writes the backend's ai_threads and ai_messages tables over REST. backend_request
 * builds each request from the table URL, the query pairs and the apikey and bearer headers.
 * latest_or_new_thread picks the user's newest thread or creates one, and load_thread_messages
 * reads its messages. backend_error_text turns a refused reply into display text. Every query
 * filters on owner_user_id equal to the session user's id.
 */
#include "assistant/conversation_tables.h"

#include "assistant/assistant_client.h"
#include "platform/json/record.h"

namespace veltrix {

namespace {

using platform::http::Method;

// The title given to every thread that create_thread makes.
constexpr std::string_view NEW_THREAD_TITLE = "桌面助手";

// The rows of a reply whose body arrived whole and parses.
template <class Row>
Outcome<std::vector<Row>> read_rows(const platform::http::Response& response) {
  // An absent body fails with its own description. Callers replace both this error and parse
  // errors with their own texts.
  if (!response.body) return fail(response.body.error().description);
  return platform::json::read<std::vector<Row>>(*response.body);
}

struct NewThreadBody {
  std::string owner_user_id;
  std::string title;

  static constexpr std::string_view json_name = "NewThreadBody";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("owner_user_id", &NewThreadBody::owner_user_id), field("title", &NewThreadBody::title)};
  }
};

// Posts owner and title only. Prefer return=representation asks the backend to return the new row,
// and the first returned row is taken. An empty array counts as a failure, not as success.
Outcome<AiThreadRow> create_thread(const platform::http::Client& client, const BackendFrame& backend,
                                   const StoredSession& session) {
  auto request = backend_request(Method::post, backend, "ai_threads", {}, session);
  if (!request) return fail(request.error());
  request->headers.emplace_back("Prefer", "return=representation");
  request->content_type = "application/json";
  request->body = platform::json::write(NewThreadBody{session.user.id, std::string(NEW_THREAD_TITLE)});

  auto response = platform::http::send(client, *request);
  // The transport error's detail is not shown; a fixed text replaces it.
  if (!response) return fail("无法创建 Veltrix AI 对话。");
  if (!is_success(response->status)) return fail(backend_error_text("创建 Veltrix AI 对话", *response));
  auto rows = read_rows<AiThreadRow>(*response);
  if (!rows) return fail("Veltrix 返回了无法识别的新对话。");
  if (rows->empty()) return fail("Veltrix 没有返回新建的 AI 对话。");
  return std::move(rows->front());
}

}  // namespace

// Query pairs are appended only when given, so inserts post to the bare table URL. A bad backend
// URL fails here, before any request is sent.
Outcome<platform::http::Request> backend_request(Method method, const BackendFrame& backend, std::string_view table,
                                                 const std::vector<std::pair<std::string, std::string>>& query,
                                                 const StoredSession& session) {
  auto url = backend_rest_url(backend, table);
  if (!url) return fail(url.error());
  if (!query.empty()) platform::url::append_query_pairs(*url, query);
  platform::http::Request request;
  request.method = method;
  request.url = platform::url::href(*url);
  return add_backend_headers(std::move(request), backend, session.access_token);
}

Outcome<AiThreadRow> latest_or_new_thread(const platform::http::Client& client, const BackendFrame& backend,
                                          const StoredSession& session) {
  // Descending updated_at with limit 1 returns at most the user's most recently touched thread.
  // save_chat_exchange moves that value, so the last-used thread wins.
  auto request = backend_request(Method::get, backend, "ai_threads",
                                 {{"select", "id,title"},
                                  {"owner_user_id", eq_filter(session.user.id)},
                                  {"order", "updated_at.desc"},
                                  {"limit", "1"}},
                                 session);
  if (!request) return fail(request.error());
  auto response = platform::http::send(client, *request);
  if (!response) return fail("无法读取 Veltrix AI 对话。");
  if (!is_success(response->status)) return fail(backend_error_text("读取 Veltrix AI 对话", *response));
  auto rows = read_rows<AiThreadRow>(*response);
  if (!rows) return fail("Veltrix 返回了无法识别的 AI 对话。");
  // With limit 1, back() and front() are the same row.
  if (!rows->empty()) return std::move(rows->back());
  // A user with no threads gets one created here, so their first call makes a second request.
  return create_thread(client, backend, session);
}

Outcome<std::vector<AiMessageRow>> load_thread_messages(const platform::http::Client& client,
                                                        const BackendFrame& backend, const StoredSession& session,
                                                        std::string_view thread_id) {
  // Filtering on both thread and owner keeps another user's rows out even for a known thread id.
  // Ascending created_at gives oldest first.
  auto request = backend_request(Method::get, backend, "ai_messages",
                                 {{"select", "id,role,content,created_at"},
                                  {"thread_id", eq_filter(thread_id)},
                                  {"owner_user_id", eq_filter(session.user.id)},
                                  {"order", "created_at.asc"}},
                                 session);
  if (!request) return fail(request.error());
  auto response = platform::http::send(client, *request);
  if (!response) return fail("无法读取 Veltrix AI 对话内容。");
  if (!is_success(response->status)) return fail(backend_error_text("读取 Veltrix AI 对话内容", *response));
  auto rows = read_rows<AiMessageRow>(*response);
  if (!rows) return fail("Veltrix 返回了无法识别的 AI 消息。");
  return std::move(*rows);
}

// Finds the first string among "message", "details" and "hint" in an object body; for example
// {"details":"x","hint":"y"} gives "x". A 403 or 401 then overrides any body text. With no usable
// text, the context and status are joined, such as "保存 Veltrix AI 对话失败（HTTP 500）。".
std::string backend_error_text(std::string_view context, const platform::http::Response& response) {
  std::optional<std::string> message;
  const Outcome<platform::json::Value> body =
      response.body ? platform::json::parse(*response.body) : Outcome<platform::json::Value>(fail(""));
  if (body && body->is_object()) {
    for (const char* key : {"message", "details", "hint"}) {
      const auto member = body->find(key);
      if (member != body->end() && member->is_string()) {
        message = member->get<std::string>();
        break;
      }
    }
  }
  if (response.status == 403) return "当前账号没有访问 AI 对话的权限。";
  if (response.status == 401) return "Veltrix 登录已过期，请重新登录。";
  if (message) return std::move(*message);
  return std::string(context) + "失败（HTTP " + std::to_string(response.status) + "）。";
}

}  // namespace veltrix
