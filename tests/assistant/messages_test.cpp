/*
 * Unit tests for the message helpers that need no server: spotting answers that are only a tool
 * name, turning stored rows into shown messages, reading thread and message rows from JSON,
 * building the chat request and insert bodies, collecting stored ids, and validating a question.
 * Together they fix the formats written to and read from the backend and the rules that decide
 * what the chat shows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assistant/ask_assistant.h"
#include "assistant/conversation_records.h"
#include "assistant/exchange_store.h"
#include "assistant/shown_messages.h"
#include "platform/json/record.h"

namespace veltrix {
namespace {

using platform::json::Value;

TEST(IsToolNameOnly, Table) {
  // Trimming covers ASCII white space, U+3000 and U+00A0. Any number of backticks may wrap the
  // name, spaces may sit inside them, and a lone trailing backtick still counts. Matching is
  // case-sensitive. A second name or any other word makes the result false, as do an empty text
  // and bare backticks.
  const std::pair<const char*, bool> cases[] = {
      {"add_case", true},
      {"refresh_case", true},
      {"list_my_cases", true},
      {"peer_position", true},
      {"get_case_detail", true},
      {"get_processing_stats", true},
      {"`list_my_cases`", true},
      {"  ``get_processing_stats``\n", true},
      {"` peer_position `", true},
      {"\u3000`add_case`\u00a0", true},
      {"add_case`", true},
      {"Add_Case", false},
      {"add_case now", false},
      {"I used `add_case`.", false},
      {"`add_case` `refresh_case`", false},
      {"add case", false},
      {"", false},
      {"``", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_tool_name_only(text), expected) << text;
}

// Builds a row with a fixed creation time. content_json must parse, since the parse result is
// dereferenced without a check.
AiMessageRow row(std::string role, const char* content_json, std::string id = "row-1") {
  return {std::move(id), std::move(role), *platform::json::parse(content_json), "2026-12-01T10:00:00.5+00:00"};
}

TEST(ChatMessageFromRow, Table) {
  struct Case {
    const char* name;
    AiMessageRow row;
    std::optional<std::string> text;  // none: not shown
  };
  // Only parts of type text whose text is a string are joined, with nothing between them. Nothing
  // is shown when content is not an object, parts is missing or not a list, no text part exists,
  // the trimmed text is empty, or the role is not exactly "user" or "assistant". A tool name on
  // its own hides an assistant answer but not a user question.
  const Case cases[] = {
      {"text parts join with nothing between, other parts skipped",
       row("assistant", R"({"id":"c-9","parts":[{"type":"text","text":"One "},{"type":"tool","text":"X"},)"
                        R"({"type":"text","text":"two"},{"type":"text"},{"text":"Z"},"loose",{"type":"text","text":5}],"role":"assistant"})"),
       "One two"},
      {"trimmed", row("user", R"({"parts":[{"type":"text","text":"  hi \n"}]})"), "hi"},
      {"no parts member", row("user", R"({"text":"hi"})"), std::nullopt},
      {"parts not a list", row("user", R"({"parts":{"type":"text","text":"hi"}})"), std::nullopt},
      {"no text parts", row("user", R"({"parts":[{"type":"image","url":"x"}]})"), std::nullopt},
      {"content not an object", row("user", R"("hi")"), std::nullopt},
      {"content null", row("user", "null"), std::nullopt},
      {"white space only", row("assistant", R"({"parts":[{"type":"text","text":" \u3000 "}]})"), std::nullopt},
      {"an answer that is a tool name", row("assistant", R"({"parts":[{"type":"text","text":" `add_case` "}]})"),
       std::nullopt},
      {"a question that is a tool name", row("user", R"({"parts":[{"type":"text","text":" `add_case` "}]})"),
       "`add_case`"},
      {"a tool name with other text", row("assistant", R"({"parts":[{"type":"text","text":"add_case done"}]})"),
       "add_case done"},
      {"a tool name in other case", row("assistant", R"({"parts":[{"type":"text","text":"ADD_CASE"}]})"), "ADD_CASE"},
      {"role in other case", row("Assistant", R"({"parts":[{"type":"text","text":"hi"}]})"), std::nullopt},
      {"another role", row("system", R"({"parts":[{"type":"text","text":"hi"}]})"), std::nullopt},
  };
  for (const auto& c : cases) {
    auto shown = chat_message_from_row(c.row);
    if (!c.text) {
      EXPECT_FALSE(shown) << c.name;
      continue;
    }
    ASSERT_TRUE(shown) << c.name;
    EXPECT_EQ(shown->text, *c.text) << c.name;
    // The row's id and creation time, never the id inside the content.
    EXPECT_EQ(shown->id, "row-1") << c.name;
    EXPECT_EQ(shown->role, c.row.role) << c.name;
    EXPECT_EQ(shown->created_at, "2026-12-01T10:00:00.5+00:00") << c.name;
  }
}

// Rows are read either from an object with named members, where extra members are ignored, or from
// a positional array of id, role, content and created_at. content may be any JSON value.
TEST(MessageRows, ReadObjectAndArrayFormsKeepingContent) {
  auto rows = platform::json::read<std::vector<AiMessageRow>>(
      R"([{"id":"r1","role":"user","content":{"z":1,"a":[true]},"created_at":"t1","extra":{"x":[1]}},)"
      R"(["r2","assistant",null,"t2"],)"
      R"({"id":"r3","role":"user","content":"plain","created_at":"t3"}])");
  ASSERT_TRUE(rows) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  // Dumping content gives back z before a, so the stored value keeps the key order it was read in.
  EXPECT_EQ(platform::json::dump((*rows)[0].content), R"({"z":1,"a":[true]})");
  EXPECT_TRUE((*rows)[1].content.is_null());
  EXPECT_EQ((*rows)[1].role, "assistant");
  EXPECT_EQ((*rows)[2].content, Value("plain"));

  // A missing or duplicated member, a null created_at, a three-element array, or a top-level
  // object instead of a list each fails the whole read.
  const char* bad[] = {
      R"([{"id":"r1","role":"user","created_at":"t1"}])",                          // content missing
      R"([{"id":"r1","role":"user","content":1,"content":2,"created_at":"t1"}])",  // duplicated
      R"([{"id":"r1","role":"user","content":1,"created_at":null}])",              // wrong type
      R"([["r1","user",1]])",                                                      // short array
      R"({"id":"r1","role":"user","content":1,"created_at":"t1"})",                // not a list
  };
  for (const char* text : bad) EXPECT_FALSE(platform::json::read<std::vector<AiMessageRow>>(text)) << text;

  // Thread rows accept the array form as well, and a null title is refused, which the load reports
  // as an unrecognised conversation.
  EXPECT_TRUE(platform::json::read<std::vector<AiThreadRow>>(R"([["t1","桌面助手"]])"));
  EXPECT_FALSE(platform::json::read<std::vector<AiThreadRow>>(R"([{"id":"t1","title":null}])"));
}

TEST(ChatBodies, KeysInAlphabeticalOrder) {
  // The question holds a line break and quotes to show that they are escaped in the written JSON.
  const AssistantChatMessage question{"desktop-1", "user", "Any news?\n\"quoted\"", std::nullopt};
  // The chat request and the inserted rows both list keys alphabetically at every level, and parts
  // holds a single text part. The reply instead writes threadId, userMessage and assistantMessage
  // in that order, with camelCase names and a null createdAt.
  EXPECT_EQ(chat_request_body("thread-1", question),
            R"({"messages":[{"id":"desktop-1","parts":[{"text":"Any news?\n\"quoted\"","type":"text"}],"role":"user"}],)"
            R"("threadId":"thread-1"})");
  // The empty set means no message is stored yet, so both messages become rows.
  const auto rows = new_message_rows({question, {"msg-2", "assistant", "Yes.", std::nullopt}}, {}, "u-1", "thread-1");
  EXPECT_EQ(platform::json::write(rows),
            R"([{"content":{"id":"desktop-1","parts":[{"text":"Any news?\n\"quoted\"","type":"text"}],"role":"user"},)"
            R"("owner_user_id":"u-1","role":"user","thread_id":"thread-1"},)"
            R"({"content":{"id":"msg-2","parts":[{"text":"Yes.","type":"text"}],"role":"assistant"},)"
            R"("owner_user_id":"u-1","role":"assistant","thread_id":"thread-1"}])");
  const AssistantChatReply reply{"thread-1", question, {"msg-2", "assistant", "Yes.", std::nullopt}};
  EXPECT_EQ(platform::json::write(reply),
            R"({"threadId":"thread-1","userMessage":{"id":"desktop-1","role":"user","text":"Any news?\n\"quoted\"",)"
            R"("createdAt":null},"assistantMessage":{"id":"msg-2","role":"assistant","text":"Yes.","createdAt":null}})");
}

TEST(StoredIds, OnlyStringIdsInsideContentCount) {
  // Only row-a counts. An id that is a number, content that is an array, and a row's own id (msg-2
  // here) are all ignored.
  auto rows = platform::json::read<std::vector<AiMessageRow>>(
      R"([{"id":"row-a","role":"user","content":{"id":"desktop-1"},"created_at":"t"},)"
      R"({"id":"row-b","role":"user","content":{"id":7},"created_at":"t"},)"
      R"({"id":"row-c","role":"user","content":["id","msg-2"],"created_at":"t"},)"
      R"({"id":"msg-2","role":"assistant","content":null,"created_at":"t"}])");
  ASSERT_TRUE(rows);
  EXPECT_EQ(stored_message_ids(*rows), (std::set<std::string>{"desktop-1"}));

  const std::vector<AssistantChatMessage> both{{"desktop-1", "user", "q", std::nullopt},
                                               {"msg-2", "assistant", "a", std::nullopt}};
  // new_message_rows drops each message whose id is in the stored set, so with both ids stored
  // nothing is left to insert.
  const auto rest = new_message_rows(both, stored_message_ids(*rows), "u", "t");
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].content.id, "msg-2");
  EXPECT_TRUE(new_message_rows(both, {"desktop-1", "msg-2"}, "u", "t").empty());
}

TEST(ValidateQuestion, Table) {
  // The limit is 2000 characters after trimming. 2000 copies of U+1F600 pass, so each emoji counts
  // once rather than as its four UTF-8 bytes. A question that trims to nothing fails with the
  // prompt text.
  const std::string limit(2000, 'a');
  std::string emoji;
  for (int i = 0; i < 2000; ++i) emoji += "\U0001F600";
  const struct {
    const char* name;
    std::string question;
    Outcome<std::string> expected;
  } cases[] = {
      {"trimmed", " \n\tWhat changed?\u3000", std::string("What changed?")},
      {"spaces and line breaks", " \r\n \u00a0", fail("请输入要询问的内容。")},
      {"empty", "", fail("请输入要询问的内容。")},
      {"2000 characters", "  " + limit + "  ", limit},
      {"2001 characters", limit + "b", fail("问题不能超过 2000 个字符。")},
      {"2000 emoji", emoji, emoji},
      {"2001 emoji", emoji + "\U0001F600", fail("问题不能超过 2000 个字符。")},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_question(c.question), c.expected) << c.name;
}

}  // namespace
}  // namespace veltrix
