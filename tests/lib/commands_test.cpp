/*
 * Tests the command table and its dispatch. The table's names and modes are checked, along with
 * exact name matching, the heartbeat's stored seconds, argument errors raised before any body
 * runs, stub answers and window commands. A two-entry test table with a gate then shows that an
 * AtOnce command answers before dispatch returns. The same gate shows that Task bodies run off the
 * caller's thread and can overlap.
 */
#include "lib/commands.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "lib/command_call.h"
#include "lib/fake_backend.h"
#include "pet/pet_state.h"
#include "platform/clock/clock.h"

namespace veltrix {
namespace {

using platform::json::Value;
using testsupport::Answer;
using testsupport::command_call;

// Dispatches through the program's handler and waits for the answer.
Outcome<Value> invoke(const std::string& name, Value args = Value::object()) {
  // A fresh fake app for each call, so no state is shared between invocations.
  auto [app, backend] = testsupport::fake_app({"pet"});
  auto answer = std::make_shared<Answer>();
  auto call = command_call(name, std::move(args), app, answer);
  if (!invoke_handler(call)) return fail("not handled");
  // Releases the call's own reference to the reply before waiting. The answer still reaches the
  // shared Answer held by the reply's function.
  call.reply.reset();
  // Waits up to the default 20 s; a body that never answers yields "no answer".
  return answer->wait();
}

// The sets hold 7 at-once and 10 task names, 17 in all. The size check also catches a duplicate
// name, which the sets would fold into one.
TEST(CommandTableTest, HoldsTheSeventeenCommandsWithWhereTheyRun) {
  const std::set<std::string> at_once{"show_pet", "hide_pet", "pet_heartbeat", "set_pet_hit_regions",
                                      "sign_out", "start_google_sign_in", "show_assistant_chat"};
  const std::set<std::string> tasks{"open_veltrix",      "open_full_veltrix",   "open_veltrix_auth",
                                    "get_auth_status",   "sign_in_with_password", "sync_cases",
                                    "list_cases",        "lookup_public_case",  "load_assistant_chat",
                                    "send_assistant_chat_message"};
  std::set<std::string> seen_now, seen_tasks;
  for (const auto& spec : command_table()) {
    (spec.mode == CommandMode::AtOnce ? seen_now : seen_tasks).insert(std::string(spec.name));
  }
  EXPECT_EQ(command_table().size(), 17u);
  EXPECT_EQ(seen_now, at_once);
  EXPECT_EQ(seen_tasks, tasks);
}

TEST(CommandDispatchTest, NamesMatchWholeAndExactly) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  // Case changes, surrounding spaces, a prefix, an extension, the empty name and an unrelated word
  // must all go unhandled.
  for (const char* name : {"Pet_heartbeat", "PET_HEARTBEAT", "pet_heartbeat ", " pet_heartbeat", "pet_heart",
                           "pet_heartbeatx", "", "Command"}) {
    auto answer = std::make_shared<Answer>();
    auto call = command_call(name, Value::object(), app, answer);
    EXPECT_FALSE(invoke_handler(call)) << '"' << name << '"';
    EXPECT_FALSE(answer->answered()) << '"' << name << '"';
    // Drops the last reference held here to the unresolved reply.
    call.reply.reset();  // the shell then answers with its not-found text
  }
  EXPECT_EQ(shell::command_not_found_text("Pet_heartbeat"), "Command Pet_heartbeat not found");
}

TEST(PetHeartbeatTest, StoresTheUnixSecondsAndAnswersNullAtOnce) {
  using namespace std::chrono;
  struct Case {
    platform::clock::TimePoint now;
    std::uint64_t stored;
  } cases[] = {
      {platform::clock::TimePoint(seconds(1765869477) + milliseconds(999)), 1765869477},
      {platform::clock::TimePoint(seconds(0)), 0},
      {platform::clock::TimePoint(seconds(-86400)), 0},  // before 1970
  };
  for (const auto& c : cases) {
    // Seeds a nonzero value so that a stored 0 is seen to overwrite it.
    LAST_PET_HEARTBEAT.exchange(12345);
    platform::clock::set_for_tests(c.now);
    auto [app, backend] = testsupport::fake_app({"pet"});
    auto answer = std::make_shared<Answer>();
    auto call = command_call("pet_heartbeat", Value::object(), app, answer);
    ASSERT_TRUE(invoke_handler(call));
    // Runs at once: answered before the handler returned, on this thread.
    ASSERT_TRUE(answer->answered());
    EXPECT_EQ(answer->thread, std::this_thread::get_id());
    auto outcome = answer->wait();
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(outcome->is_null());
    EXPECT_EQ(LAST_PET_HEARTBEAT.load(), c.stored);
    // The heartbeat makes no backend calls.
    EXPECT_TRUE(backend->recorded().empty());
  }
  // Restores the real clock and clears the heartbeat so later tests start from defaults.
  platform::clock::set_for_tests(std::nullopt);
  LAST_PET_HEARTBEAT.exchange(0);
}

// An absent key gives the "missing required key" text and a wrong type gives the "invalid args"
// text, and in neither case is the body reached. The key is matched exactly, so receipt_number
// does not stand in for receiptNumber. A rectangle of five numbers is refused by its length.
TEST(CommandArgumentsTest, MissingOrMistypedArgumentsAreRejectedBeforeTheBody) {
  struct Case {
    std::string name;
    Value args;
    std::string text;
  } cases[] = {
      {"sign_in_with_password", Value{{"email", "a@example.org"}},
       "command sign_in_with_password missing required key password"},
      {"sign_in_with_password", Value{{"password", "secret"}},
       "command sign_in_with_password missing required key email"},
      {"sign_in_with_password", Value{{"email", 5}, {"password", "secret"}},
       "invalid args `email` for command `sign_in_with_password`: invalid type: integer `5`, expected a string"},
      {"sign_in_with_password", Value{{"email", "a@example.org"}, {"password", nullptr}},
       "invalid args `password` for command `sign_in_with_password`: invalid type: null, expected a string"},
      {"lookup_public_case", Value::object(), "command lookup_public_case missing required key receiptNumber"},
      {"lookup_public_case", Value{{"receipt_number", "IOE0123456789"}},
       "command lookup_public_case missing required key receiptNumber"},
      {"send_assistant_chat_message", Value{{"question", Value::array()}},
       "invalid args `question` for command `send_assistant_chat_message`: invalid type: sequence, expected a string"},
      {"set_pet_hit_regions", Value::object(), "command set_pet_hit_regions missing required key rects"},
      {"set_pet_hit_regions", Value{{"rects", "none"}},
       "invalid args `rects` for command `set_pet_hit_regions`: invalid type: string \"none\", expected a sequence"},
      {"set_pet_hit_regions", Value{{"rects", Value::array({Value::array({1, 2, 3, 4, 5})})}},
       "invalid args `rects` for command `set_pet_hit_regions`: invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    // Each case goes through invoke, so it gets its own fake app.
    auto outcome = invoke(c.name, c.args);
    ASSERT_FALSE(outcome) << c.name << " " << platform::json::dump(c.args);
    EXPECT_EQ(outcome.error(), c.text);
  }
}

TEST(CommandBodiesTest, CommandsOfPartsNotBuiltSaySo) {
  const std::pair<std::string, Value> cases[] = {
      {"start_google_sign_in", Value::object()},
      {"load_assistant_chat", Value::object()},
      {"send_assistant_chat_message", Value{{"question", "hello"}}},
  };
  for (const auto& [name, args] : cases) {
    auto outcome = invoke(name, args);
    ASSERT_FALSE(outcome) << name;
    // Every command of an unbuilt part answers with the same text pattern, naming the command.
    EXPECT_EQ(outcome.error(),
              "the command " + name + " is not available yet: its part of the program is not built");
  }
}

TEST(CommandBodiesTest, WindowOpeningCommandsAnswerNullOnSuccess) {
  // On the recording fake: the main window is built, the account page handed to the browser.
  for (const char* name : {"open_veltrix", "open_veltrix_auth"}) {
    auto outcome = invoke(name);
    ASSERT_TRUE(outcome) << name << ": " << outcome.error();
    EXPECT_EQ(*outcome, Value(nullptr)) << name;
  }
}

// A table of two test commands: one at once, one a task that waits (at
// most 10 s) until `gate_opens` tasks have arrived at the gate.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  // Counts the task bodies and the test itself that have reached the gate.
  int arrived = 0;
  // The arrival count at which waiting bodies are released.
  int opens_at = 1;
  bool opened_in_time = false;
};
// Each test points this at its own Gate before dispatching. Each such test waits for its task
// answers, which come only after the bodies leave the gate, and only then lets the Gate go.
Gate* gate = nullptr;

void at_once_body(shell::CommandCall& call) { call.reply->resolve(Value("now")); }
void gated_task_body(shell::CommandCall& call) {
  std::unique_lock lock(gate->mutex);
  ++gate->arrived;
  gate->changed.notify_all();
  // Waits at most 10 s for opens_at arrivals. The predicate also lets a body through whose own
  // arrival already reaches the count.
  bool open = gate->changed.wait_for(lock, std::chrono::seconds(10), [] { return gate->arrived >= gate->opens_at; });
  // Unlocks before replying, so the reply runs without the gate's mutex held.
  lock.unlock();
  if (open) {
    call.reply->resolve(Value("later"));
  } else {
    call.reply->reject("the gate never opened");
  }
}

constexpr CommandSpec TEST_TABLE[] = {{"now", CommandMode::AtOnce, at_once_body},
                                      {"later", CommandMode::Task, gated_task_body}};

// Trace: the task arrives (arrived 1 of 2) and waits, "now" is answered at once, and the test's
// arrival makes 2, which releases the task.
TEST(CommandDispatchTest, ATaskDoesNotHoldUpTheCaller) {
  auto [app, backend] = testsupport::fake_app();
  Gate g;
  g.opens_at = 2;  // the test itself is the second to arrive
  gate = &g;
  auto task_answer = std::make_shared<Answer>();
  auto task_call = command_call("later", Value::object(), app, task_answer);
  ASSERT_TRUE(dispatch_command(TEST_TABLE, task_call));
  // The task waits at the gate, yet dispatch returned and a command that
  // runs at once is answered meanwhile.
  auto now_answer = std::make_shared<Answer>();
  auto now_call = command_call("now", Value::object(), app, now_answer);
  ASSERT_TRUE(dispatch_command(TEST_TABLE, now_call));
  EXPECT_TRUE(now_answer->answered());
  // Had dispatch run the task on this thread, it would have blocked 10 s and then rejected, so the
  // task answer would already be there.
  EXPECT_FALSE(task_answer->answered());
  {
    std::lock_guard lock(g.mutex);
    ++g.arrived;
    g.changed.notify_all();
  }
  auto later = task_answer->wait();
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(*later, Value("later"));
  // The task was answered off the test's thread.
  EXPECT_NE(task_answer->thread, std::this_thread::get_id());
}

// With opens_at 2, each body waits for the other. Run one after another, the first would time out
// after 10 s and reject.
TEST(CommandDispatchTest, TwoInstancesOfATaskRunAtTheSameTime) {
  auto [app, backend] = testsupport::fake_app();
  // Each task waits for the other: both succeed only when they overlap.
  Gate g;
  g.opens_at = 2;
  gate = &g;
  auto first = std::make_shared<Answer>();
  auto second = std::make_shared<Answer>();
  auto call1 = command_call("later", Value::object(), app, first);
  auto call2 = command_call("later", Value::object(), app, second);
  ASSERT_TRUE(dispatch_command(TEST_TABLE, call1));
  ASSERT_TRUE(dispatch_command(TEST_TABLE, call2));
  auto a = first->wait();
  auto b = second->wait();
  EXPECT_TRUE(a) << a.error();
  EXPECT_TRUE(b) << b.error();
}

}  // namespace
}  // namespace veltrix
