#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/conversation_records.h"
#include "auth/backend.h"
#include "auth/session_records.h"
#include "platform/http/client.h"
#include "platform/outcome.h"

namespace veltrix {

// A message's content as stored and sent.
ChatMessageContent message_content_json(const AssistantChatMessage& message);

// The string `id` members of the rows' contents.
std::set<std::string> stored_message_ids(const std::vector<AiMessageRow>& rows);

// The insert rows of the messages whose ids are not stored yet, in order.
std::vector<AiMessageInsertRow> new_message_rows(const std::vector<AssistantChatMessage>& messages,
                                                 const std::set<std::string>& stored_ids,
                                                 std::string_view owner_user_id, std::string_view thread_id);

// Stores the question and the answer in the conversation unless their ids
// are stored already, then moves the conversation's updated_at to now.
Outcome<void> save_chat_exchange(const platform::http::Client& client, const BackendFrame& backend,
                                 const StoredSession& session, const AiThreadRow& thread,
                                 const AssistantChatMessage& question, const AssistantChatMessage& answer);

}  // namespace veltrix
