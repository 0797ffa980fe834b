/*
 * Loads the conversation shown when the chat page opens. It opens or creates the user's thread,
 * reads its message rows oldest first, and converts them into page messages.
 */
#include "assistant/load_chat.h"

#include "assistant/conversation_tables.h"
#include "assistant/shown_messages.h"
#include "assistant/open_conversation.h"

namespace veltrix {

Outcome<AssistantChatThread> load_assistant_chat() { return load_assistant_chat(default_assistant_endpoints()); }

Outcome<AssistantChatThread> load_assistant_chat(const AssistantEndpoints& endpoints) {
  auto open = open_conversation(endpoints);
  if (!open) return fail(open.error());
  auto rows = load_thread_messages(open->client, endpoints.backend, open->session, open->thread.id);
  if (!rows) return fail(rows.error());

  AssistantChatThread out{open->thread.id, open->thread.title, {}};
  for (const auto& row : *rows) {
    // Rows that chat_message_from_row cannot turn into a message are dropped silently, not failed.
    if (auto message = chat_message_from_row(row)) out.messages.push_back(std::move(*message));
  }
  return out;
}

}  // namespace veltrix
