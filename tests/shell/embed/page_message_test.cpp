/*
 * Exercises read_page_message, refusal_for_page and new_channel_key. A message is refused with
 * NOT_A_LOCAL_PAGE unless its key exactly equals the view's key, and with "invalid message" when
 * it is not a JSON object with a string name. An accepted message yields its name and arguments. A
 * refusal must come out as printable ASCII JSON that parses back to the whole original text, and
 * each channel key must be 64 lowercase hex characters that do not repeat across draws.
 */
#include "shell/embed/page_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace shell {
namespace {

using platform::json::Value;

// 64 lowercase hex characters, the same shape new_channel_key returns, so the refused cases can
// drop its first character, append one or reverse it and still look realistic.
const std::string KEY = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(PageMessageTest, OnlyTheViewsKeyOpensTheChannel) {
  // Every key mismatch gets the same NOT_A_LOCAL_PAGE text, whether the key is absent, null, a
  // number, empty, one short, one long or reversed, so a near miss reveals nothing more than a
  // missing key.
  struct Case {
    std::string text;
    std::string key;  // the view's
    std::string error;
  } refused[] = {
      {R"({"name":"pet_heartbeat","args":{}})", KEY, std::string(NOT_A_LOCAL_PAGE)},
      {R"({"name":"pet_heartbeat","args":{},"key":null})", KEY, std::string(NOT_A_LOCAL_PAGE)},
      {R"({"name":"pet_heartbeat","args":{},"key":1})", KEY, std::string(NOT_A_LOCAL_PAGE)},
      {R"({"name":"pet_heartbeat","args":{},"key":""})", KEY, std::string(NOT_A_LOCAL_PAGE)},
      {R"({"name":"pet_heartbeat","key":")" + KEY.substr(1) + "\"}", KEY, std::string(NOT_A_LOCAL_PAGE)},
      {R"({"name":"pet_heartbeat","key":")" + KEY + "0\"}", KEY, std::string(NOT_A_LOCAL_PAGE)},
      {R"({"name":"pet_heartbeat","key":")" + std::string(KEY.rbegin(), KEY.rend()) + "\"}", KEY,
       std::string(NOT_A_LOCAL_PAGE)},
      // A view without a key takes nothing, not even an empty one.
      {R"({"name":"pet_heartbeat","key":""})", "", std::string(NOT_A_LOCAL_PAGE)},
      {"not json", KEY, "invalid message"},
      {"[1]", KEY, "invalid message"},
      {R"({"key":")" + KEY + "\"}", KEY, "invalid message"},
      {R"({"name":5,"key":")" + KEY + "\"}", KEY, "invalid message"},
  };
  for (const auto& c : refused) {
    auto message = read_page_message(c.text, c.key);
    // ASSERT stops at the first wrongly accepted case, because error() has nothing to report when
    // a message was taken.
    ASSERT_FALSE(message) << c.text;
    EXPECT_EQ(message.error(), c.error) << c.text;
  }

  // The key may come before or after the name. A null or absent args becomes an empty object,
  // while an array passes through unchanged.
  struct Taken {
    std::string text;
    std::string name;
    Value args;
  } taken[] = {
      {R"({"name":"sign_in_with_password","args":{"email":"a@example.org"},"key":")" + KEY + "\"}",
       "sign_in_with_password", Value{{"email", "a@example.org"}}},
      {R"({"key":")" + KEY + R"(","name":"shell:window|hide"})", "shell:window|hide", Value::object()},
      {R"({"name":"x","args":null,"key":")" + KEY + "\"}", "x", Value::object()},
      // A value of another kind reaches the argument decoder, which names it.
      {R"({"name":"x","args":[1],"key":")" + KEY + "\"}", "x", Value::array({1})},
  };
  for (const auto& c : taken) {
    auto message = read_page_message(c.text, KEY);
    // On failure this prints the refusal, so a wrongly refused case shows why.
    ASSERT_TRUE(message) << c.text << ": " << message.error();
    EXPECT_EQ(message->name, c.name);
    EXPECT_EQ(message->args, c.args);
  }
}

TEST(PageMessageTest, ARefusalCrossesAsAsciiJsonThatDecodesToTheWholeText) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string decoded;
  } cases[] = {
      {"Command x not found", "Command x not found"},
      {"找不到桌面助手窗口 \U0001F600", "找不到桌面助手窗口 \U0001F600"},
      {"a\0b\n\"c\"\\"s, "a\0b\n\"c\"\\"s},
      // Each maximal ill-formed sequence is one U+FFFD.
      {"x\xFF\xFEy\xF0\x9F!\xED\xA0\x80\xE4\xBD", "x\uFFFD\uFFFDy\uFFFD!\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string crossing = refusal_for_page(c.text);
    // Printable ASCII only: nothing a C string or a text conversion could cut or change.
    EXPECT_TRUE(std::all_of(crossing.begin(), crossing.end(), [](char b) { return b >= 0x20 && b < 0x7f; }))
        << crossing;
    // The crossing must parse as a single JSON string whose value is the decoded text, so embedded
    // NUL, newlines, quotes and backslashes survive, and empty input stays an empty string.
    auto back = platform::json::parse(crossing);
    ASSERT_TRUE(back && back->is_string()) << crossing;
    EXPECT_EQ(back->get<std::string>(), c.decoded) << crossing;
  }
}

TEST(PageMessageTest, ChannelKeysAreLongAndFresh) {
  std::set<std::string> keys;
  // With 50 draws, a set of size 50 means no key repeated.
  for (int i = 0; i < 50; ++i) {
    auto key = new_channel_key();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);
}

}  // namespace
}  // namespace shell
