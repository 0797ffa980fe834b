#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/conversation_records.h"

namespace veltrix {

// The texts of the "text" parts of a message content, in order; anything
// that is not such a part yields nothing.
std::vector<std::string> text_parts(const platform::json::Value& content);

// Whether the text is only one of the assistant's tool names, ignoring
// white space and backticks around it.
bool is_tool_name_only(std::string_view text);

// The message a stored row shows, or none: unknown roles, empty texts and
// answers that are only a tool name are not shown.
std::optional<AssistantChatMessage> chat_message_from_row(const AiMessageRow& row);

}  // namespace veltrix
