/*
 * Feeds whole chat stream bodies through parse_chat_stream and checks each result against a table.
 * Each case gives a body and either the expected message id and trimmed answer, or, with ok false,
 * the exact failure text in the error. The table pins down the parser's rules: which lines count
 * as data lines, how deltas are joined, how start events set or clear the id, that an error event
 * fails the whole stream, and that blank or tool-name-only answers fail with the no-answer text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assistant/chat_stream.h"

namespace veltrix {
namespace {

constexpr const char* kNoAnswer = "Veltrix AI 助手没有返回可显示的回答，请重试。";
constexpr const char* kStreamError = "Veltrix AI 助手暂时无法完成回答，请稍后重试。";

// One table row. ok defaults to true, so only failing cases set it, and for those, text holds the
// expected error instead of the answer.
struct StreamCase {
  const char* name;
  std::string body;
  std::optional<std::string> id;  // expected message id
  std::string text;               // expected answer, or the failure text
  bool ok = true;
};

TEST(ParseChatStream, Table) {
  // The prefix "data:" is matched case-sensitively and may follow spaces, tabs or U+3000. A data
  // line that is not a JSON object with a string type is skipped rather than failing. Only a
  // text-delta with a string delta adds text, and text that arrives after an error event does not
  // rescue the stream.
  const StreamCase cases[] = {
      {"start, one delta, done",
       "data: {\"type\":\"start\",\"messageId\":\"msg-1\"}\n\ndata: {\"type\":\"text-delta\",\"delta\":\"Hello\"}\n"
       "data: [DONE]\n",
       "msg-1", "Hello"},
      {"deltas join without separator and the answer is trimmed",
       "data:{\"type\":\"text-delta\",\"delta\":\"  **Case** \"}\ndata:{\"type\":\"text-delta\",\"delta\":\"ok\\n\"}",
       std::nullopt, "**Case** ok"},
      {"CR before LF and white space before data:",
       "data: {\"type\":\"start\",\"messageId\":\"m\"}\r\n \t data: {\"type\":\"text-delta\",\"delta\":\"A\"}\r\n"
       "\u3000data: {\"type\":\"text-delta\",\"delta\":\"B\"}\r\n",
       "m", "AB"},
      {"event names, comments, other prefixes and non-JSON data lines are skipped",
       "event: message\n: comment\nDATA: {\"type\":\"text-delta\",\"delta\":\"X\"}\ndata: not json\n"
       "data: {\"type\":\"text-delta\",\"delta\":\"Y\"\ndata: [1,2]\ndata: {\"type\":5,\"delta\":\"Z\"}\n"
       "data: {\"type\":\"text-delta\",\"delta\":7}\ndata: {\"type\":\"reasoning\",\"delta\":\"W\"}\n"
       "data: {\"type\":\"text-delta\",\"delta\":\"ok\"}\n",
       std::nullopt, "ok"},
      {"a later start without an id drops the earlier id",
       "data: {\"type\":\"start\",\"messageId\":\"first\"}\ndata: {\"type\":\"text-delta\",\"delta\":\"a\"}\n"
       "data: {\"type\":\"start\"}\n",
       std::nullopt, "a"},
      {"a later start with an id replaces the earlier one",
       "data: {\"type\":\"start\",\"messageId\":\"first\"}\ndata: {\"type\":\"start\",\"messageId\":\"second\"}\n"
       "data: {\"type\":\"text-delta\",\"delta\":\"a\"}",
       "second", "a"},
      {"a start whose id is not a string gives no id",
       "data: {\"type\":\"start\",\"messageId\":42}\ndata: {\"type\":\"text-delta\",\"delta\":\"a\"}", std::nullopt,
       "a"},
      {"error after text fails", "data: {\"type\":\"text-delta\",\"delta\":\"partial\"}\ndata: {\"type\":\"error\"}\n"
                                 "data: {\"type\":\"text-delta\",\"delta\":\"more\"}\n",
       std::nullopt, kStreamError, false},
      {"deltas of white space only", "data: {\"type\":\"text-delta\",\"delta\":\" \\n\"}\ndata: {\"type\":\"text-delta\",\"delta\":\"\\u3000\"}",
       std::nullopt, kNoAnswer, false},
      {"deltas adding up to a backticked tool name",
       "data: {\"type\":\"text-delta\",\"delta\":\"`get_case\"}\ndata: {\"type\":\"text-delta\",\"delta\":\"_detail` \"}",
       std::nullopt, kNoAnswer, false},
      {"an emoji cut between two deltas: each half escape reads as U+FFFD",
       "data: {\"type\":\"text-delta\",\"delta\":\"a\\ud83d\"}\ndata: {\"type\":\"text-delta\",\"delta\":\"\\ude00b\"}\n",
       std::nullopt, "a\uFFFD\uFFFDb"},
      {"an empty body", "", std::nullopt, kNoAnswer, false},
      {"only done", "data: [DONE]\n", std::nullopt, kNoAnswer, false},
  };
  for (const auto& c : cases) {
    auto r = parse_chat_stream(c.body);
    // ASSERT_TRUE and ASSERT_FALSE return from the whole test, so a row with the wrong outcome
    // hides every later row, while the EXPECT checks let a bad id and a bad text both be reported.
    if (c.ok) {
      ASSERT_TRUE(r) << c.name << ": " << r.error();
      EXPECT_EQ(r->message_id, c.id) << c.name;
      EXPECT_EQ(r->text, c.text) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.text) << c.name;
    }
  }
}

}  // namespace
}  // namespace veltrix
