/*
 * Routes the pages' named commands to their bodies. Each table entry pairs a name with a run mode
 * and a glue function. The glue reads the arguments, calls the body and answers through answer,
 * which resolves or rejects the call. dispatch_command finds the entry by name, then either runs
 * it at once on the caller's thread or copies the call into a task on the async runtime.
 */
#include "lib/commands.h"

#include <optional>
#include <type_traits>
#include <vector>

#include "assistant/chat_window.h"
#include "auth/get_auth_status.h"
#include "auth/password_sign_in.h"
#include "auth/sign_out.h"
#include "main_window/main_window.h"
#include "main_window/workspace_handoff.h"
#include "pet/hit_regions.h"
#include "pet/pet_commands.h"
#include "pet/pet_hit_test.h"
#include "pet/pet_state.h"
#include "platform/async/runtime.h"
#include "platform/clock/clock.h"
#include "platform/json/record.h"
#include "sync/public_lookup.h"
#include "sync/sync_commands.h"

namespace veltrix {

namespace {

using platform::json::Value;

// Answers by the answer rules: null for success without a value, the
// record's JSON form, or a rejection with the body's text.
template <class T>
void answer(shell::CommandCall& call, const Outcome<T>& outcome) {
  // Rejection is checked first. For example, a failed Outcome<AuthStatus> rejects with its text
  // and never reaches to_value.
  if (!outcome) return call.reply->reject(outcome.error());
  if constexpr (std::is_void_v<T>) {
    call.reply->resolve(Value(nullptr));
  } else {
    call.reply->resolve(platform::json::to_value(*outcome));
  }
}

// The argument `key`, or none after rejecting the call with the shell's text.
template <class T>
std::optional<T> arg(shell::CommandCall& call, std::string_view key) {
  // A missing or mistyped argument rejects the call here, so the glue must return without
  // answering again.
  auto value = shell::command_arg<T>(call.name, call.args, key);
  if (!value) {
    call.reply->reject(value.error());
    return std::nullopt;
  }
  return std::move(*value);
}

// A command whose body belongs to a part of the program not built yet.
Outcome<void> not_built(std::string_view name) {
  // Answers these commands with a failure naming the command, so the page's call is rejected
  // rather than left open.
  return fail("the command " + std::string(name) + " is not available yet: its part of the program is not built");
}

EmitToAll emitter(const shell::AppHandle& app) {
  // The handle is captured by value, so the emitter stays usable inside a task after the calling
  // frame is gone.
  return [app](std::string_view event, const Value& payload) { return app.emit(event, payload); };
}

void show_pet_command(shell::CommandCall& call) { answer(call, show_pet(call.app)); }

void pet_heartbeat_command(shell::CommandCall& call) {
  pet_heartbeat();
  // The heartbeat body returns nothing to check, so the call always resolves with null.
  answer(call, Outcome<void>{});
}

void set_pet_hit_regions_command(shell::CommandCall& call) {
  // The rects arrive as one argument named "rects"; a bad value rejects the call inside arg.
  auto rects = arg<std::vector<PetHitRegionRect>>(call, "rects");
  if (!rects) return;
  answer(call, set_pet_hit_regions(call.app, *rects));
}

void sign_out_command(shell::CommandCall& call) { answer(call, sign_out(emitter(call.app))); }

void start_google_sign_in_command(shell::CommandCall& call) { answer(call, not_built(call.name)); }

void open_veltrix_command(shell::CommandCall& call) { answer(call, ensure_main_window(call.app)); }

void open_full_veltrix_command(shell::CommandCall& call) { answer(call, open_web_app_signed_in(call.app)); }

void open_veltrix_auth_command(shell::CommandCall& call) { answer(call, open_account_page(call.app)); }

void get_auth_status_command(shell::CommandCall& call) { answer(call, get_auth_status()); }

void sign_in_with_password_command(shell::CommandCall& call) {
  auto email = arg<std::string>(call, "email");
  if (!email) return;
  auto password = arg<std::string>(call, "password");
  if (!password) return;
  answer(call, sign_in_with_password(*email, *password, emitter(call.app)));
}

void sync_cases_command(shell::CommandCall& call) { answer(call, sync_cases()); }

void lookup_public_case_command(shell::CommandCall& call) {
  auto receipt = arg<std::string>(call, "receiptNumber");
  if (!receipt) return;
  answer(call, lookup_public_case(*receipt));
}

void send_assistant_chat_message_command(shell::CommandCall& call) {
  auto question = arg<std::string>(call, "question");
  if (!question) return;
  // The question is still read, so a call without it is rejected for that reason before the
  // not-built failure.
  answer(call, not_built(call.name));
}

// Each name is matched exactly against the call's name. The mode picks the thread as CommandMode
// describes.
constexpr std::array<CommandSpec, 17> TABLE{{
    {"show_pet", CommandMode::AtOnce, show_pet_command},
    {"hide_pet", CommandMode::AtOnce, hide_pet_command},
    {"pet_heartbeat", CommandMode::AtOnce, pet_heartbeat_command},
    {"set_pet_hit_regions", CommandMode::AtOnce, set_pet_hit_regions_command},
    {"sign_out", CommandMode::AtOnce, sign_out_command},
    {"start_google_sign_in", CommandMode::AtOnce, start_google_sign_in_command},
    {"show_assistant_chat", CommandMode::AtOnce, show_assistant_chat_command},
    {"open_veltrix", CommandMode::Task, open_veltrix_command},
    {"open_full_veltrix", CommandMode::Task, open_full_veltrix_command},
    {"open_veltrix_auth", CommandMode::Task, open_veltrix_auth_command},
    {"get_auth_status", CommandMode::Task, get_auth_status_command},
    {"sign_in_with_password", CommandMode::Task, sign_in_with_password_command},
    {"sync_cases", CommandMode::Task, sync_cases_command},
    {"list_cases", CommandMode::Task, list_cases_command},
    {"lookup_public_case", CommandMode::Task, lookup_public_case_command},
    {"load_assistant_chat", CommandMode::Task, load_assistant_chat_command},
    {"send_assistant_chat_message", CommandMode::Task, send_assistant_chat_message_command},
}};

}  // namespace

void hide_pet_command(shell::CommandCall& call) { answer(call, hide_pet(call.app)); }

void show_assistant_chat_command(shell::CommandCall& call) { answer(call, show_assistant_chat(call.app)); }

void list_cases_command(shell::CommandCall& call) { answer(call, list_cases()); }

void load_assistant_chat_command(shell::CommandCall& call) { answer(call, not_built(call.name)); }

// Records the current Unix second as the last heartbeat; the earlier value that exchange returns
// is discarded.
void pet_heartbeat() { LAST_PET_HEARTBEAT.exchange(platform::clock::unix_now_secs()); }

std::span<const CommandSpec> command_table() { return TABLE; }

bool dispatch_command(std::span<const CommandSpec> table, shell::CommandCall& call) {
  const CommandSpec* spec = nullptr;
  for (const auto& entry : table) {
    // The loop runs over the whole table without stopping, so when a name appears twice, the last
    // entry is used.
    if (entry.name == call.name) spec = &entry;
  }
  if (!spec) return false;
  if (spec->mode == CommandMode::AtOnce) {
    spec->run(call);
  } else {
    // The call is copied into the task, which outlives this handler; the reply is made from the
    // task when the body ends.
    platform::async::spawn([run = spec->run, call]() mutable { run(call); });
  }
  return true;
}

bool invoke_handler(shell::CommandCall& call) { return dispatch_command(command_table(), call); }

}  // namespace veltrix
