// CPU time of the program and its web processes with the pet shown, over
// VELTRIX_BENCH_SECONDS (default 60): the pointer resting, then moving over
// the pet (in and out of its clickable region); and, as the anchor, WebKit's
// MiniBrowser on a blank page for as long. Needs the test session:
//   ./scripts/with-test-session build/tests/bench_pet_idle_cpu
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "program.h"
#include "webdriver.h"
#include "x11_input.h"

namespace {

using namespace std::chrono_literals;

std::chrono::seconds duration() {
  const char* text = std::getenv("VELTRIX_BENCH_SECONDS");
  return std::chrono::seconds(text ? std::atoi(text) : 60);
}

// utime + stime in clock ticks, and the parent, of one process.
bool stat_of(pid_t pid, pid_t& parent, long long& ticks) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long long values[15] = {};
  for (int i = 0; i < 15 && rest >> field; ++i) values[i] = std::atoll(field.c_str());
  parent = static_cast<pid_t>(values[1]);
  ticks = values[11] + values[12];
  return true;
}

// CPU seconds of the process and every process below it; `own` gets the
// process's own share.
double tree_cpu(pid_t root, double* own = nullptr) {
  std::map<pid_t, std::pair<pid_t, long long>> all;
  if (DIR* dir = opendir("/proc")) {
    while (dirent* e = readdir(dir)) {
      pid_t pid = std::atoi(e->d_name);
      pid_t parent = 0;
      long long ticks = 0;
      if (pid > 0 && stat_of(pid, parent, ticks)) all[pid] = {parent, ticks};
    }
    closedir(dir);
  }
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, info] : all) {
      if (!tree.count(pid) && tree.count(info.first)) grew = tree.insert(pid).second;
    }
  }
  long long ticks = 0;
  for (pid_t pid : tree) {
    if (all.count(pid)) ticks += all[pid].second;
  }
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  if (own) *own = all.count(root) ? static_cast<double>(all[root].second) / tick : 0;
  return static_cast<double>(ticks) / tick;
}

void report(benchmark::State& state, double cpu, double own, double seconds) {
  state.SetIterationTime(seconds);
  state.counters["cpu_s"] = cpu;
  state.counters["percent_of_a_core"] = 100.0 * cpu / seconds;
  state.counters["main_process_percent"] = 100.0 * own / seconds;
}

void pet_shown(benchmark::State& state) {
  bool moving = state.range(0) != 0;
  int port = e2e::free_port();
  e2e::Program program(
      e2e::ProgramOptions{{"--automation"}, {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)}}});
  auto driver = e2e::WebDriver::attach(port, "veltrix-desktop");
  if (!driver) return state.SkipWithError("no WebDriver session");
  auto pet = (*driver)->window_with_label("pet");
  if (!pet || !(*driver)->switch_to(*pet)) return state.SkipWithError("no pet window");
  (*driver)->invoke("show_pet");
  // The pet button's box at scale 1, as the pet view reports it.
  (*driver)->invoke("set_pet_hit_regions",
                    {{"rects", e2e::Json::array({{{"x", 132}, {"y", 0}, {"width", 96}, {"height", 104}}})}});
  e2e::move_pointer(moving ? 780 : 200, moving ? 500 : 200);
  std::this_thread::sleep_for(3s);  // past start-up
  for (auto _ : state) {
    double own_before = 0, own_after = 0;
    double before = tree_cpu(program.pid(), &own_before);
    auto start = std::chrono::steady_clock::now();
    auto until = start + duration();
    int step = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (moving) {
        // Sweeps across the 360 px wide pet at the height of its button, 60 moves a second.
        int x = 780 + static_cast<int>(180 + 180 * std::sin(step++ * 0.05));
        e2e::move_pointer(x, 500);
        std::this_thread::sleep_for(16ms);
      } else {
        std::this_thread::sleep_for(200ms);
      }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double after = tree_cpu(program.pid(), &own_after);
    report(state, after - before, own_after - own_before, seconds);
  }
}

void minibrowser_blank(benchmark::State& state) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "MiniBrowser", "about:blank", nullptr);
    _exit(127);
  }
  std::this_thread::sleep_for(3s);
  for (auto _ : state) {
    double own_before = 0, own_after = 0;
    double before = tree_cpu(pid, &own_before);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(duration());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double after = tree_cpu(pid, &own_after);
    report(state, after - before, own_after - own_before, seconds);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

BENCHMARK(pet_shown)->ArgName("pointer_moving")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(minibrowser_blank)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
