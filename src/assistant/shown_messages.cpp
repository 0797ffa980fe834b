/*
 * Turns stored assistant message rows into the messages the chat shows. text_parts collects the
 * text parts of a row's JSON content. chat_message_from_row joins and trims them, then drops rows
 * with other roles, empty texts, and assistant replies that is_tool_name_only matches against
 * TOOL_NAMES.
 */
#include "assistant/shown_messages.h"

#include <array>

#include "platform/text/text.h"

namespace veltrix {

namespace {

// Matched by exact, case-sensitive equality, so a name with any extra character inside it counts
// as real text and is shown.
constexpr std::array<std::string_view, 6> TOOL_NAMES = {"add_case",      "refresh_case",    "list_my_cases",
                                                        "peer_position", "get_case_detail", "get_processing_stats"};

}  // namespace

std::vector<std::string> text_parts(const platform::json::Value& content) {
  std::vector<std::string> texts;
  if (!content.is_object()) return texts;
  const auto parts = content.find("parts");
  if (parts == content.end() || !parts->is_array()) return texts;
  for (const auto& part : *parts) {
    if (!part.is_object()) continue;
    const auto type = part.find("type");
    const auto text = part.find("text");
    if (type == part.end() || !type->is_string() || type->get<std::string>() != "text") continue;
    if (text == part.end() || !text->is_string()) continue;
    texts.push_back(text->get<std::string>());
  }
  return texts;
}

bool is_tool_name_only(std::string_view text) {
  // Trimming happens before and after the backticks are stripped, so " `add_case` " and "``
  // add_case ``" both match, while "`add_case`." does not because the dot stays at the end.
  std::string trimmed = platform::text::trim_white_space(text);
  std::string_view inner = trimmed;
  while (!inner.empty() && inner.front() == '`') inner.remove_prefix(1);
  while (!inner.empty() && inner.back() == '`') inner.remove_suffix(1);
  const std::string name = platform::text::trim_white_space(inner);
  for (std::string_view tool : TOOL_NAMES) {
    if (name == tool) return true;
  }
  return false;
}

std::optional<AssistantChatMessage> chat_message_from_row(const AiMessageRow& row) {
  if (row.role != "user" && row.role != "assistant") return std::nullopt;
  std::string joined;
  // Parts are concatenated with no separator, so "a" and "b" become "ab", and trimming applies
  // only to the joined text.
  for (const auto& part : text_parts(row.content)) joined += part;
  std::string text = platform::text::trim_white_space(joined);
  if (text.empty()) return std::nullopt;
  if (row.role == "assistant" && is_tool_name_only(text)) return std::nullopt;
  return AssistantChatMessage{row.id, row.role, std::move(text), row.created_at};
}

}  // namespace veltrix
