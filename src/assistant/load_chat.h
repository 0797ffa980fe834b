#pragma once

#include "assistant/assistant_client.h"
#include "assistant/conversation_records.h"
#include "platform/outcome.h"

namespace veltrix {

// The command "load_assistant_chat": the user's conversation (created when
// there is none) with its shown messages, oldest first.
Outcome<AssistantChatThread> load_assistant_chat();
Outcome<AssistantChatThread> load_assistant_chat(const AssistantEndpoints& endpoints);

}  // namespace veltrix
