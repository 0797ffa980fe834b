#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assistant/assistant_client.h"
#include "assistant/conversation_records.h"
#include "auth/session_records.h"
#include "platform/http/client.h"
#include "platform/outcome.h"

namespace veltrix {

inline constexpr std::size_t QUESTION_LIMIT_CHARS = 2000;

// The question trimmed, or why it cannot be asked.
Outcome<std::string> validate_question(std::string_view question);

// The chat service's body: the one question and the conversation id.
std::string chat_request_body(std::string_view thread_id, const AssistantChatMessage& question);

// The command "send_assistant_chat_message".
Outcome<AssistantChatReply> send_assistant_chat_message(std::string_view question);
Outcome<AssistantChatReply> send_assistant_chat_message(std::string_view question,
                                                        const AssistantEndpoints& endpoints);

}  // namespace veltrix
