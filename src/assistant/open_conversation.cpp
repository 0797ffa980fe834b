/*
 * Builds what both assistant commands start with, in a fixed order: a valid session, then a
 * client, then the thread that latest_or_new_thread gives for them. The first failure is passed on
 * with its error unchanged, and nothing later is attempted.
 */
#include "assistant/open_conversation.h"

#include "assistant/conversation_tables.h"
#include "auth/valid_session.h"

namespace veltrix {

Outcome<OpenConversation> open_conversation(const AssistantEndpoints& endpoints) {
  auto session = valid_session(endpoints.auth);
  if (!session) return fail(session.error());
  auto client = build_assistant_client(endpoints);
  if (!client) return fail(client.error());
  auto thread = latest_or_new_thread(*client, endpoints.backend, *session);
  if (!thread) return fail(thread.error());
  return OpenConversation{std::move(*session), std::move(*client), std::move(*thread)};
}

}  // namespace veltrix
