/*
 * Reads a complete event-stream body line by line. Only "data:" lines holding a JSON object with a
 * string "type" count, and every other line is skipped silently. Text deltas are joined into the
 * answer, "start" sets its id, and "error" fails at once.
 */
#include "assistant/chat_stream.h"

#include "assistant/shown_messages.h"
#include "platform/json/value.h"
#include "platform/text/text.h"

namespace veltrix {

Outcome<ChatStreamAnswer> parse_chat_stream(std::string_view body) {
  ChatStreamAnswer answer;
  std::string text;
  std::size_t start = 0;
  // The `<=` lets a last line with no trailing newline be read. For example, "a\nb" yields "a",
  // then "b" at end == size, and then start becomes 4, which ends the loop.
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view raw = body.substr(start, end - start);
    start = end + 1;
    // This drops the carriage return of a CRLF line ending.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    const std::string line = platform::text::trim_white_space(raw);
    if (!line.starts_with("data:")) continue;
    const std::string data = platform::text::trim_white_space(std::string_view(line).substr(5));
    if (data.empty() || data == "[DONE]") continue;
    auto event = platform::json::parse(data);
    if (!event || !event->is_object()) continue;
    const auto type = event->find("type");
    if (type == event->end() || !type->is_string()) continue;

    const std::string& kind = type->get_ref<const std::string&>();
    if (kind == "text-delta") {
      const auto delta = event->find("delta");
      if (delta != event->end() && delta->is_string()) text += delta->get_ref<const std::string&>();
    } else if (kind == "start") {
      const auto id = event->find("messageId");
      // A later "start" event replaces the id, and one without a string messageId clears it.
      answer.message_id = (id != event->end() && id->is_string()) ? std::optional(id->get<std::string>()) : std::nullopt;
    } else if (kind == "error") {
      // The text already collected is discarded.
      return fail("Veltrix AI 助手暂时无法完成回答，请稍后重试。");
    }
  }
  answer.text = platform::text::trim_white_space(text);
  // A reply that is blank, or that consists of only a tool name, counts as no answer.
  if (answer.text.empty() || is_tool_name_only(answer.text)) {
    return fail("Veltrix AI 助手没有返回可显示的回答，请重试。");
  }
  return answer;
}

}  // namespace veltrix
