/*
 * Reads a process and its descendants from /proc. all_processes snapshots each /proc/PID/stat into
 * a map keyed by pid, and tree_in walks that snapshot by parent pid. tree_cpu_seconds sums ticks
 * over the tree and converts them with sysconf(_SC_CLK_TCK), and tree_pss reads each member's
 * smaps_rollup. The waiting helpers poll these readings with sleeps until their condition holds or
 * a time bound passes. Processes that have vanished are simply absent from a reading.
 */
#include "process_tree.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace bench {

namespace {

// One stat line, reduced to the three fields the helpers use.
struct Stat {
  char state = '?';
  pid_t parent = 0;
  long long ticks = 0;  // utime + stime
};

// /proc/PID/stat, or /proc/PID/task/TID/stat.
bool read_stat(const std::string& path, Stat& out) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name in parentheses may itself hold spaces or ')', so the last ')' marks its end;
  // a missing or empty file yields no ')' and false.
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 > text.size()) return false;
  // After the command: state, ppid, ... utime and stime are the 12th and 13th.
  std::istringstream rest(text.substr(close + 2));
  // Thirteen fields after ") ": index 0 is the state, 1 the parent pid, and 11 and 12 are utime
  // and stime.
  std::string field[13];
  for (auto& f : field) {
    if (!(rest >> f)) return false;
  }
  out.state = field[0].empty() ? '?' : field[0][0];
  out.parent = static_cast<pid_t>(std::atoll(field[1].c_str()));
  out.ticks = std::atoll(field[11].c_str()) + std::atoll(field[12].c_str());
  return true;
}

bool read_stat(pid_t pid, Stat& out) { return read_stat("/proc/" + std::to_string(pid) + "/stat", out); }

std::map<pid_t, Stat> all_processes() {
  std::map<pid_t, Stat> all;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* e = readdir(dir)) {
      // Non-numeric entries such as "self" give 0 from atoi and are skipped.
      const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
      Stat s;
      if (pid > 0 && read_stat(pid, s)) all[pid] = s;
    }
    closedir(dir);
  }
  return all;
}

std::vector<pid_t> tree_in(const std::map<pid_t, Stat>& all, pid_t root) {
  std::vector<pid_t> tree;
  if (!all.contains(root)) return tree;
  tree.push_back(root);
  // Breadth-first: tree grows while it is walked, so an index is used rather than an iterator that
  // push_back could invalidate. Each pass scans the whole snapshot.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, s] : all) {
      if (s.parent == tree[i]) tree.push_back(pid);
    }
  }
  return tree;
}

double pss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    // The value is in kB; atof skips the leading spaces and stops at " kB". A missing file or
    // missing Pss line gives 0.
    if (line.starts_with("Pss:")) return std::atof(line.c_str() + 4);
  }
  return 0;
}

}  // namespace

std::string comm_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::vector<pid_t> process_tree(pid_t root) { return tree_in(all_processes(), root); }

bool wait_until_gone(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool running = false;
    for (pid_t pid : pids) {
      Stat s;
      // A pid whose stat cannot be read counts as ended, as does a zombie.
      running = running || (read_stat(pid, s) && s.state != 'Z');
    }
    if (!running) return true;
    // The deadline is tested only after a check, so a zero timeout still checks once.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

double tree_cpu_seconds(pid_t root) {
  const auto all = all_processes();
  long long ticks = 0;
  for (pid_t pid : tree_in(all, root)) ticks += all.at(pid).ticks;
  // For example, 250 ticks at 100 ticks a second give 2.5 s. The at() calls cannot miss, because
  // tree_in returns only pids in the same snapshot.
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<ProcessFigure> thread_cpu_seconds(pid_t pid) {
  std::vector<ProcessFigure> out;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* e = readdir(dir)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
      Stat s;
      // "." and ".." parse to 0, and threads that exit mid-scan fail read_stat; both are skipped.
      if (tid <= 0 || !read_stat(tasks + e->d_name + "/stat", s)) continue;
      std::ifstream comm(tasks + e->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      out.push_back({tid, name, static_cast<double>(s.ticks) / static_cast<double>(sysconf(_SC_CLK_TCK))});
    }
    closedir(dir);
  }
  return out;
}

bool wait_until_quiet(pid_t root, double share, std::chrono::milliseconds interval, std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  double before = tree_cpu_seconds(root);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(interval);
    const double now = tree_cpu_seconds(root);
    // For example, with share 0.02 and an interval of 500 ms, the tree counts as quiet when it
    // used less than 0.01 CPU seconds over that interval.
    if (now - before < share * std::chrono::duration<double>(interval).count()) return true;
    before = now;
  }
  return false;
}

std::vector<ProcessFigure> tree_pss(pid_t root) {
  std::vector<ProcessFigure> out;
  for (pid_t pid : process_tree(root)) out.push_back({pid, comm_of(pid), pss_kib(pid)});
  return out;
}

double total(const std::vector<ProcessFigure>& figures) {
  double sum = 0;
  for (const auto& f : figures) sum += f.value;
  return sum;
}

SettledPss settled_pss(pid_t root, std::chrono::seconds window, double tolerance, std::chrono::seconds bound) {
  const auto start = std::chrono::steady_clock::now();
  std::deque<std::pair<std::chrono::steady_clock::time_point, double>> readings;
  SettledPss result;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    result.processes = tree_pss(root);
    const double pss = total(result.processes);
    readings.emplace_back(now, pss);
    result.waited_seconds = std::chrono::duration<double>(now - start).count();
    // The reading of `window` ago, if there is one that old.
    while (readings.size() > 1 && now - readings[1].first >= window) readings.pop_front();
    // The tolerance is relative to the current sum: with 0.01 and 200000 KiB, a change under 2000
    // KiB settles.
    if (now - readings.front().first >= window && std::abs(pss - readings.front().second) < tolerance * pss) {
      result.settled = true;
      return result;
    }
    // The bound is tested after the settle check, so the last reading is returned with settled
    // left false.
    if (now - start >= bound) return result;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

std::string breakdown(const std::vector<ProcessFigure>& figures) {
  std::string out;
  char line[128];
  for (const auto& f : figures) {
    // Dividing by 1024 turns KiB into MiB; snprintf truncates a line longer than the buffer.
    std::snprintf(line, sizeof line, "  %8d  %-16s %8.1f MiB\n", static_cast<int>(f.pid), f.comm.c_str(), f.value / 1024);
    out += line;
  }
  return out;
}

}  // namespace bench
