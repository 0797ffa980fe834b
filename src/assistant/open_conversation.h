#pragma once

#include "assistant/assistant_client.h"
#include "assistant/conversation_records.h"
#include "auth/session_records.h"
#include "platform/http/client.h"
#include "platform/outcome.h"

namespace veltrix {

// What both assistant commands start with: a valid session, the command's
// one client, and the user's current conversation.
struct OpenConversation {
  StoredSession session;
  platform::http::Client client;
  AiThreadRow thread;
};

Outcome<OpenConversation> open_conversation(const AssistantEndpoints& endpoints);

}  // namespace veltrix
