#pragma once

#include <array>
#include <span>
#include <string_view>

#include "shell/command.h"

namespace veltrix {

enum class CommandMode {
  AtOnce,  // on the calling (main) thread, answered before the handler returns
  Task,    // on the async runtime, answered when the body ends
};

// One command: its name, where it runs, and its glue, which decodes the
// arguments, runs the body and answers the call.
struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  void (*run)(shell::CommandCall& call);
};

// The seventeen commands the pages may call.
std::span<const CommandSpec> command_table();

// Takes the call when its name is exactly one of the table's; runs it at
// once or starts it as a task. False for any other name.
bool dispatch_command(std::span<const CommandSpec> table, shell::CommandCall& call);

// The program's command handler: dispatch_command over command_table().
bool invoke_handler(shell::CommandCall& call);

// The glue that stands in functions of its own.
void hide_pet_command(shell::CommandCall& call);
void show_assistant_chat_command(shell::CommandCall& call);
void list_cases_command(shell::CommandCall& call);
void load_assistant_chat_command(shell::CommandCall& call);

// The body of "pet_heartbeat": LAST_PET_HEARTBEAT becomes now (Unix seconds).
void pet_heartbeat();

}  // namespace veltrix
