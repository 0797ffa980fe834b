#pragma once

#include <string>
#include <vector>

namespace veltrix {

// The program's main function: run with the launch arguments.
[[noreturn]] void process_entry(int argc, char** argv);

// Assembles the application on the shell and runs its event loop; never
// returns (the event loop ends the process). `args` holds the program path
// first.
[[noreturn]] void run(const std::vector<std::string>& args);

}  // namespace veltrix
