// The service's assistant: one question in, the answer out as a stream of
// "data:" lines ("start", "text-delta" pieces, "finish", "[DONE]").
#include <chrono>
#include <memory>
#include <thread>

#include "accounts.h"
#include "cases.h"
#include "chat_answer.h"
#include "platform/crypto/crypto.h"
#include "replies.h"
#include "routes.h"

namespace demo {

namespace {

using nlohmann::json;

// Matches the bound of 1 to 50 messages named in the error text.
constexpr std::size_t kMaxMessages = 50;

// The text of the last message, when the body is a well-formed chat request.
std::optional<std::string> question_of(const json& body, std::string& problem) {
  if (!body.is_object() || !body.contains("threadId") || !body["threadId"].is_string()) {
    problem = "聊天请求无效：缺少 threadId。";
    return std::nullopt;
  }
  if (!body.contains("messages") || !body["messages"].is_array() || body["messages"].empty() ||
      body["messages"].size() > kMaxMessages) {
    problem = "聊天请求无效：messages 必须是 1 到 50 条消息的列表。";
    return std::nullopt;
  }
  // Cleared for every message, so after the loop it holds only the last message's text, though
  // every message is still checked for id, role and parts.
  std::string text;
  for (const auto& m : body["messages"]) {
    if (!m.is_object() || !m.contains("id") || !m["id"].is_string() || !m.contains("role") || !m["role"].is_string() ||
        !m.contains("parts") || !m["parts"].is_array()) {
      problem = "聊天请求无效：每条消息都需要 id、role 和 parts。";
      return std::nullopt;
    }
    text.clear();
    for (const auto& part : m["parts"]) {
      // Only parts of type text with a string text count, joined with no separator; other parts
      // are skipped.
      if (part.is_object() && part.value("type", "") == "text" && part.contains("text") && part["text"].is_string()) {
        text += part["text"].get<std::string>();
      }
    }
  }
  // The last message must come from the user and carry some text.
  if (body["messages"].back()["role"] != "user" || text.empty()) {
    problem = "聊天请求无效：最后一条消息必须是用户的文字问题。";
    return std::nullopt;
  }
  return text;
}

// Another user's thread looks the same as a missing one, so the route answers 404 for both.
bool owns_thread(State& state, const std::string& thread_id, const std::string& user_id) {
  auto lock = state.db.lock();
  auto st = state.db.prepare("SELECT 1 FROM ai_threads WHERE id = ? AND owner_user_id = ?");
  st.bind(1, thread_id).bind(2, user_id);
  return st.step();
}

// One server-sent event frame; the blank line ends the event.
std::string data_line(const json& event) { return "data: " + event.dump() + "\n\n"; }

}  // namespace

void add_chat_routes(httplib::Server& server, State& state) {
  server.Post("/api/chat", [&state](const httplib::Request& req, httplib::Response& res) {
    // Like the case list, this route needs a bearer token but no apikey.
    auto user = verify_access_token(state, bearer_token(req.get_header_value("Authorization")));
    if (!user) return text_reply(res, 401, "登录已过期，请重新登录。");
    std::string problem;
    const json body = json::parse(req.body, nullptr, false);
    auto question = question_of(body, problem);
    if (!question) return text_reply(res, 400, problem);
    if (!owns_thread(state, body["threadId"].get<std::string>(), user->id)) {
      return text_reply(res, 404, "这个对话不存在。");
    }
    // The answer sees at most the user's first 1000 cases, in list order.
    const std::string answer = compose_answer(*question, user_cases(state, user->id, 1000, 0).cases);
    const std::string text_id = "text-" + platform::crypto::uuid_v4();

    // All events are built before streaming starts; the shared pointer keeps them alive for the
    // provider, which httplib runs after this handler returns.
    auto lines = std::make_shared<std::vector<std::string>>();
    lines->push_back(data_line({{"type", "start"}, {"messageId", "msg-" + platform::crypto::uuid_v4()}}));
    lines->push_back(data_line({{"type", "text-start"}, {"id", text_id}}));
    // The answer goes out in 48-byte pieces, which answer_pieces widens to whole UTF-8 characters.
    for (auto& piece : answer_pieces(answer, 48)) {
      lines->push_back(data_line({{"type", "text-delta"}, {"id", text_id}, {"delta", piece}}));
    }
    lines->push_back(data_line({{"type", "text-end"}, {"id", text_id}}));
    lines->push_back(data_line({{"type", "finish"}}));
    lines->push_back("data: [DONE]\n\n");
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [lines, next = std::size_t{0}](
                                                              std::size_t, httplib::DataSink& sink) mutable {
      // A 15 ms pause before every line except the first spaces the pieces out.
      if (next > 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
      // Once past the last line, the provider ends the stream with done.
      if (next == lines->size()) {
        sink.done();
        return true;
      }
      const std::string& line = (*lines)[next++];
      // A failed write returns false, and httplib then stops calling the provider.
      return sink.write(line.data(), line.size());
    });
  });
}

}  // namespace demo
