#pragma once

// A process and everything it started, read from /proc: CPU time and
// proportional set size (PSS) summed over the tree.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct ProcessFigure {
  pid_t pid = 0;
  std::string comm;
  double value = 0;  // CPU seconds or PSS in KiB
};

// The process's name as /proc keeps it (15 bytes at most).
std::string comm_of(pid_t pid);

// The root and its descendants that run now, the root first.
std::vector<pid_t> process_tree(pid_t root);

// Whether every one of the processes has ended (zombies count as ended),
// waiting up to `timeout`.
bool wait_until_gone(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout);

// User plus system CPU seconds of every process in the tree.
double tree_cpu_seconds(pid_t root);

// User plus system CPU seconds of each thread of the process (`pid` is a
// thread id there).
std::vector<ProcessFigure> thread_cpu_seconds(pid_t pid);

// Waits until the tree used less than `share` of one core over the last
// `interval`, for `bound` at most; false when it never did.
bool wait_until_quiet(pid_t root, double share, std::chrono::milliseconds interval, std::chrono::seconds bound);

// Pss of /proc/PID/smaps_rollup, per process of the tree, in KiB.
std::vector<ProcessFigure> tree_pss(pid_t root);
double total(const std::vector<ProcessFigure>& figures);

struct SettledPss {
  std::vector<ProcessFigure> processes;  // the last reading
  double waited_seconds = 0;
  bool settled = false;  // false: the bound ran out first
};

// Waits until the tree's PSS changes by less than `tolerance` (a fraction)
// over `window`, read every second, for `bound` at most.
SettledPss settled_pss(pid_t root, std::chrono::seconds window = std::chrono::seconds(5), double tolerance = 0.01,
                       std::chrono::seconds bound = std::chrono::seconds(60));

// "pid comm MiB" lines, one a process.
std::string breakdown(const std::vector<ProcessFigure>& figures);

}  // namespace bench
