/*
 * Tests three pieces of the shell's command layer. command_arg takes a command name, the argument
 * value and a key, and gives the decoded value or an error text naming the command and the key.
 * Reply passes one outcome to its callback, and rejects by itself when it is destroyed unanswered.
 * check_event_name accepts only ASCII letters, digits and a few marks.
 */
#include "shell/command.h"

#include <gtest/gtest.h>

#include <optional>

namespace shell {
namespace {

using platform::json::Value;

TEST(CommandArgTest, DecodesOrGivesTheShellsTexts) {
  const Value args{{"email", "a@example.org"}, {"count", 3u}, {"flag", "yes"}, {"none", nullptr}};
  EXPECT_EQ(*command_arg<std::string>("sign_in", args, "email"), "a@example.org");
  EXPECT_EQ(*command_arg<std::uint64_t>("sign_in", args, "count"), 3u);
  EXPECT_EQ(command_arg<std::string>("sign_in", args, "password").error(),
            "command sign_in missing required key password");
  // A wrong type gives a different text from a missing key: it quotes the value found and the type
  // expected.
  EXPECT_EQ(command_arg<bool>("sign_in", args, "flag").error(),
            "invalid args `flag` for command `sign_in`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(command_arg<std::string>("sign_in", args, "count").error(),
            "invalid args `count` for command `sign_in`: invalid type: integer `3`, expected a string");
  // Optional arguments may be missing or null.
  EXPECT_EQ(*command_arg<std::optional<std::string>>("x", args, "missing"), std::nullopt);
  // An explicit null counts as absent for an optional argument.
  EXPECT_EQ(*command_arg<std::optional<std::string>>("x", args, "none"), std::nullopt);
  // Arguments that are not an object hold no key.
  EXPECT_EQ(command_arg<std::string>("x", Value::array(), "email").error(), "command x missing required key email");
}

TEST(ReplyTest, AnswersOnceAndRejectsWhenDroppedUnanswered) {
  std::vector<Outcome<Value>> seen;
  {
    Reply reply([&](Outcome<Value> o) { seen.push_back(std::move(o)); });
    reply.resolve(Value(1));
    // Only the first answer reaches the callback; this reject and the next resolve are ignored.
    reply.reject("late");
    reply.resolve(Value(2));
    EXPECT_TRUE(reply.answered());
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(*seen[0], Value(1));
  seen.clear();
  { Reply reply([&](Outcome<Value> o) { seen.push_back(std::move(o)); }); }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].error(), "the command ended without an answer");
}

TEST(EventNameTest, AllowsLettersDigitsAndFourMarks) {
  for (const char* ok : {"veltrix://tray-command", "a", "A_b-c/d:e9"}) EXPECT_TRUE(check_event_name(ok)) << ok;
  for (const char* bad : {"", "a b", "a.b", "événement", "a?b", "veltrix://x\n"}) {
    EXPECT_FALSE(check_event_name(bad)) << bad;
  }
}

}  // namespace
}  // namespace shell
