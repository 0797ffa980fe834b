/*
 * Defines the records that move between the backend's ai_threads and ai_messages tables, the chat
 * service and the chat page. Each record's json_fields tuple pairs a JSON key with a member. The
 * backend rows use snake_case keys and the page's records use camelCase keys. The same
 * ChatMessageContent shape is stored in a row's content and sent in the chat request.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/json/record.h"

namespace veltrix {

// One row of ai_threads as read.
struct AiThreadRow {
  // This id is used as thread_id in message queries and as the page's threadId.
  std::string id;
  std::string title;

  static constexpr std::string_view json_name = "AiThreadRow";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("id", &AiThreadRow::id), field("title", &AiThreadRow::title)};
  }
};

// One row of ai_messages as read; `content` is kept as received.
struct AiMessageRow {
  std::string id;
  std::string role;
  // Kept as raw JSON; stored_message_ids reads only its string "id" member.
  platform::json::Value content;
  // Ordering by this column is done by the backend query, not here.
  std::string created_at;

  static constexpr std::string_view json_name = "AiMessageRow";
  static constexpr bool json_array_form = true;
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("id", &AiMessageRow::id), field("role", &AiMessageRow::role),
                      field("content", &AiMessageRow::content), field("created_at", &AiMessageRow::created_at)};
  }
};

struct ChatTextPart {
  std::string text;
  // Always "text"; message_content_json also sets it explicitly.
  std::string type = "text";

  static constexpr std::string_view json_name = "ChatTextPart";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("text", &ChatTextPart::text), field("type", &ChatTextPart::type)};
  }
};

// A message as stored in `content` and sent to the chat service; keys in
// alphabetical order.
struct ChatMessageContent {
  // The message's own id, a "desktop-" id or the stream's id; it is what duplicate saves are
  // detected by.
  std::string id;
  // message_content_json always builds exactly one part holding the whole text.
  std::vector<ChatTextPart> parts;
  std::string role;

  static constexpr std::string_view json_name = "ChatMessageContent";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("id", &ChatMessageContent::id), field("parts", &ChatMessageContent::parts),
                      field("role", &ChatMessageContent::role)};
  }
};

// One row of a message insert; the backend adds `id` and `created_at`.
struct AiMessageInsertRow {
  // Holds the same object that is sent to the chat service, nested as JSON.
  ChatMessageContent content;
  // This is filled from the session's user id, and every read and patch filters on it too.
  std::string owner_user_id;
  // The role appears both here and inside content.
  std::string role;
  std::string thread_id;

  static constexpr std::string_view json_name = "AiMessageInsertRow";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("content", &AiMessageInsertRow::content),
                      field("owner_user_id", &AiMessageInsertRow::owner_user_id),
                      field("role", &AiMessageInsertRow::role), field("thread_id", &AiMessageInsertRow::thread_id)};
  }
};

// One message as the chat page shows it.
struct AssistantChatMessage {
  // The same id that goes into ChatMessageContent::id when the message is saved or sent.
  std::string id;
  std::string role;
  std::string text;
  // Messages built by send_assistant_chat_message leave this empty.
  std::optional<std::string> created_at;

  static constexpr std::string_view json_name = "AssistantChatMessage";
  static constexpr auto json_fields() {
    using platform::json::field;
    // The page gets camelCase keys, so created_at is written as "createdAt".
    return std::tuple{field("id", &AssistantChatMessage::id), field("role", &AssistantChatMessage::role),
                      field("text", &AssistantChatMessage::text),
                      field("createdAt", &AssistantChatMessage::created_at)};
  }
};

// The answer of load_assistant_chat.
struct AssistantChatThread {
  // The id of the thread chosen or created by open_conversation.
  std::string thread_id;
  std::string title;
  // This holds only the rows that chat_message_from_row turns into messages, oldest first.
  std::vector<AssistantChatMessage> messages;

  static constexpr std::string_view json_name = "AssistantChatThread";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("threadId", &AssistantChatThread::thread_id),
                      field("title", &AssistantChatThread::title),
                      field("messages", &AssistantChatThread::messages)};
  }
};

// The answer of send_assistant_chat_message.
struct AssistantChatReply {
  std::string thread_id;
  // The trimmed question, under its desktop id.
  AssistantChatMessage user_message;
  // The answer text, trimmed and never empty after parse_chat_stream succeeds.
  AssistantChatMessage assistant_message;

  static constexpr std::string_view json_name = "AssistantChatReply";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("threadId", &AssistantChatReply::thread_id),
                      field("userMessage", &AssistantChatReply::user_message),
                      field("assistantMessage", &AssistantChatReply::assistant_message)};
  }
};

// The chat service's request body: the one new question and the conversation.
struct ChatRequestBody {
  // chat_request_body always puts exactly one element here, the new question.
  std::vector<ChatMessageContent> messages;
  // This is written under the key "threadId".
  std::string thread_id;

  static constexpr std::string_view json_name = "ChatRequestBody";
  static constexpr auto json_fields() {
    using platform::json::field;
    return std::tuple{field("messages", &ChatRequestBody::messages), field("threadId", &ChatRequestBody::thread_id)};
  }
};

}  // namespace veltrix
