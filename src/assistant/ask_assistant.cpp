/*
 * Answers one question end to end: the question is checked and trimmed, the conversation is
 * opened, the question is posted to the chat service, and the reply's event stream is read into an
 * answer. The question and answer are then saved to the backend thread, and both are returned with
 * the thread id. Checking comes before any network call. Saving comes only after the stream
 * parses, so a refused or empty answer stores nothing.
 */
#include "assistant/ask_assistant.h"

#include "assistant/chat_stream.h"
#include "assistant/conversation_tables.h"
#include "assistant/exchange_store.h"
#include "assistant/open_conversation.h"
#include "platform/crypto/crypto.h"
#include "platform/json/record.h"
#include "platform/text/text.h"

namespace veltrix {

namespace {

// Each call makes a new "desktop-" plus random UUID v4 id. The question always gets one, and the
// answer gets one when the stream names no id.
std::string desktop_message_id() { return "desktop-" + platform::crypto::uuid_v4(); }

// The text of a refused chat request.
std::string chat_status_text(long status, const std::string& body) {
  // The fixed statuses are checked first, so their bodies are never shown. Any 5xx gets one
  // generic text. Any other refusal shows its body if the body is not blank, else a text with the
  // number; for example a 418 with an empty body reads "...HTTP 418...".
  switch (status) {
    case 401:
      return "Veltrix 登录已过期，请重新登录。";
    case 403:
      return "当前账号没有使用 AI 助手的权限。";
    case 404:
      return "当前 AI 对话已不存在，请重新打开助手。";
    case 429:
      return "Veltrix AI 助手当前繁忙，请稍后重试。";
    default:
      break;
  }
  if (status >= 500 && status <= 599) return "Veltrix AI 助手暂时不可用，请稍后重试。";
  if (!platform::text::trim_white_space(body).empty()) return body;
  return "AI 对话失败（HTTP " + std::to_string(status) + "）。";
}

}  // namespace

// Trimming comes before counting, so surrounding white space never counts toward
// QUESTION_LIMIT_CHARS. A 2000-character question passes and a 2001-character one fails. On
// success the trimmed text is returned.
Outcome<std::string> validate_question(std::string_view question) {
  std::string trimmed = platform::text::trim_white_space(question);
  if (trimmed.empty()) return fail("请输入要询问的内容。");
  if (platform::text::char_count(trimmed) > QUESTION_LIMIT_CHARS) {
    return fail("问题不能超过 " + std::to_string(QUESTION_LIMIT_CHARS) + " 个字符。");
  }
  return trimmed;
}

// Only the new question is sent, not earlier messages; the thread id names the conversation.
std::string chat_request_body(std::string_view thread_id, const AssistantChatMessage& question) {
  return platform::json::write(ChatRequestBody{{message_content_json(question)}, std::string(thread_id)});
}

Outcome<AssistantChatReply> send_assistant_chat_message(std::string_view question) {
  return send_assistant_chat_message(question, default_assistant_endpoints());
}

Outcome<AssistantChatReply> send_assistant_chat_message(std::string_view question,
                                                        const AssistantEndpoints& endpoints) {
  // This runs before open_conversation, so a blank or overlong question makes no request.
  auto text = validate_question(question);
  if (!text) return fail(text.error());
  auto open = open_conversation(endpoints);
  if (!open) return fail(open.error());
  const auto& [session, client, thread] = *open;

  // No timestamp is set, so the reply's messages carry no createdAt value.
  AssistantChatMessage asked{desktop_message_id(), "user", std::move(*text), std::nullopt};

  platform::http::Request request;
  request.method = platform::http::Method::post;
  request.url = endpoints.service_origin + "/api/chat";
  // Unlike backend table requests, this one carries only the bearer header and no apikey header.
  request.headers = {bearer_header(session.access_token)};
  request.content_type = "application/json";
  request.body = chat_request_body(thread.id, asked);

  auto response = platform::http::send(client, request);
  // A timeout gets its own text; every other transport failure reads as a network problem.
  if (!response) {
    if (response.error().kind == platform::http::FailureKind::timeout) {
      return fail("Veltrix AI 助手响应超时，请稍后重试。");
    }
    return fail("无法连接 Veltrix AI 助手，请检查网络后重试。");
  }
  if (!is_success(response->status)) {
    // An absent body becomes empty, which sends chat_status_text to its status-only fallback.
    return fail(chat_status_text(response->status, response->body.value_or(std::string())));
  }
  if (!response->body) return fail("Veltrix AI 助手返回了不完整的回答。");

  auto streamed = parse_chat_stream(*response->body);
  if (!streamed) return fail(streamed.error());

  // The id from the stream's "start" event is used when one came; otherwise a local desktop id is
  // made.
  std::string answer_id = streamed->message_id ? *streamed->message_id : desktop_message_id();
  AssistantChatMessage answer{std::move(answer_id), "assistant", std::move(streamed->text), std::nullopt};
  // A failed save fails the whole command, so the generated answer is not returned.
  auto saved = save_chat_exchange(client, endpoints.backend, session, thread, asked, answer);
  if (!saved) return fail(saved.error());
  return AssistantChatReply{thread.id, std::move(asked), std::move(answer)};
}

}  // namespace veltrix
