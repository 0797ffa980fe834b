#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assistant/conversation_records.h"
#include "auth/backend.h"
#include "auth/session_records.h"
#include "platform/http/client.h"
#include "platform/outcome.h"

namespace veltrix {

// The user's newest conversation by updated_at, or a new one titled "桌面助手".
Outcome<AiThreadRow> latest_or_new_thread(const platform::http::Client& client, const BackendFrame& backend,
                                          const StoredSession& session);

// Every message row of the conversation, oldest first.
Outcome<std::vector<AiMessageRow>> load_thread_messages(const platform::http::Client& client,
                                                        const BackendFrame& backend, const StoredSession& session,
                                                        std::string_view thread_id);

// The text shown for a refused backend request: the fixed texts of 403 and
// 401, else the body's "message", "details" or "hint", else
// "{context}失败（HTTP {status}）。".
std::string backend_error_text(std::string_view context, const platform::http::Response& response);

// A backend request: the table URL with its query pairs and the backend headers.
Outcome<platform::http::Request> backend_request(platform::http::Method method, const BackendFrame& backend,
                                                 std::string_view table,
                                                 const std::vector<std::pair<std::string, std::string>>& query,
                                                 const StoredSession& session);

inline bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace veltrix
