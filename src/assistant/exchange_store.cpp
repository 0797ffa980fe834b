/*
 * Saves one question and answer in a thread, then moves the thread's updated_at. The steps run in
 * a fixed order: read the thread's stored messages, insert only the messages whose content ids are
 * new, then patch the thread. Skipping known ids means a repeated save adds no duplicate rows. The
 * touch is what makes latest_or_new_thread pick this thread next time.
 */
#include "assistant/exchange_store.h"

#include "assistant/assistant_client.h"
#include "assistant/conversation_tables.h"
#include "platform/clock/clock.h"
#include "platform/json/record.h"

namespace veltrix {

namespace {

using platform::http::Method;

// The patch body, holding only updated_at.
struct ThreadTouch {
  std::string updated_at;

  static constexpr std::string_view json_name = "ThreadTouch";
  static constexpr auto json_fields() { return std::tuple{platform::json::field("updated_at", &ThreadTouch::updated_at)}; }
};

}  // namespace

ChatMessageContent message_content_json(const AssistantChatMessage& message) {
  // The whole text goes into a single part typed "text".
  return {message.id, {ChatTextPart{message.text, "text"}}, message.role};
}

// Rows whose content is not an object, or has no string "id", add nothing and so are never treated
// as stored.
std::set<std::string> stored_message_ids(const std::vector<AiMessageRow>& rows) {
  std::set<std::string> ids;
  for (const auto& row : rows) {
    if (!row.content.is_object()) continue;
    const auto id = row.content.find("id");
    if (id != row.content.end() && id->is_string()) ids.insert(id->get<std::string>());
  }
  return ids;
}

// Input order is kept; for example, if only the question's id is stored, the result holds just the
// answer's row.
std::vector<AiMessageInsertRow> new_message_rows(const std::vector<AssistantChatMessage>& messages,
                                                 const std::set<std::string>& stored_ids,
                                                 std::string_view owner_user_id, std::string_view thread_id) {
  std::vector<AiMessageInsertRow> rows;
  for (const auto& message : messages) {
    if (stored_ids.contains(message.id)) continue;
    rows.push_back({message_content_json(message), std::string(owner_user_id), message.role, std::string(thread_id)});
  }
  return rows;
}

Outcome<void> save_chat_exchange(const platform::http::Client& client, const BackendFrame& backend,
                                 const StoredSession& session, const AiThreadRow& thread,
                                 const AssistantChatMessage& question, const AssistantChatMessage& answer) {
  // All of the thread's messages are read only to learn which ids are already stored.
  auto stored = load_thread_messages(client, backend, session, thread.id);
  if (!stored) return fail(stored.error());
  const auto rows = new_message_rows({question, answer}, stored_message_ids(*stored), session.user.id, thread.id);
  // When both ids are already stored, neither the insert nor the touch is sent.
  if (rows.empty()) return {};

  auto insert = backend_request(Method::post, backend, "ai_messages", {}, session);
  if (!insert) return fail(insert.error());
  insert->headers.emplace_back("Prefer", "return=minimal");
  insert->content_type = "application/json";
  // Both new rows go in one POST as a JSON array.
  insert->body = platform::json::write(rows);
  auto inserted = platform::http::send(client, *insert);
  if (!inserted) return fail("AI 回答已生成，但无法保存到 Veltrix 主程序。");
  if (!is_success(inserted->status)) return fail(backend_error_text("保存 Veltrix AI 对话", *inserted));

  // Filtering on the owner as well as the id limits the patch to the user's own thread.
  auto touch = backend_request(Method::patch, backend, "ai_threads",
                               {{"id", eq_filter(thread.id)}, {"owner_user_id", eq_filter(session.user.id)}}, session);
  if (!touch) return fail(touch.error());
  touch->headers.emplace_back("Prefer", "return=minimal");
  touch->content_type = "application/json";
  // The current time is written as an RFC 3339 UTC string.
  touch->body = platform::json::write(ThreadTouch{platform::clock::rfc3339_utc(platform::clock::now())});
  auto touched = platform::http::send(client, *touch);
  // By this point the messages are already inserted, so this failure leaves them stored with the
  // old updated_at.
  if (!touched) return fail("AI 对话已保存，但无法更新主程序中的会话顺序。");
  if (!is_success(touched->status)) return fail(backend_error_text("更新 Veltrix AI 对话", *touched));
  return {};
}

}  // namespace veltrix
