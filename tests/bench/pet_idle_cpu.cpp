// CPU time of the program's whole process tree with the pet as it ships
// (animating), the main window on its page and the chat built hidden, as a
// user starts it (no automation: the first start's question is answered at
// an earlier start under the driver), over
// VELTRIX_BENCH_SECONDS (default 60) after VELTRIX_BENCH_WARMUP_SECONDS
// (default 10): with the pointer resting away from the pet, and sweeping over
// it 60 times a second; for each, the busy threads of the first process are
// noted. The anchors, in the same run: MiniBrowser showing the pet page alone (served over HTTP), with default settings and with
// WEBKIT_DISABLE_COMPOSITING_MODE=1, and with the pointer sweeping over it.
// VELTRIX_BENCH_PROGRAM names another build's program to measure. Needs the
// test session:
//   ./scripts/with-test-session build/tests/bench_pet_idle_cpu
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

#include "harness/bench_setup.h"
#include "harness/figures.h"
#include "harness/process_tree.h"
#include "page_actions.h"
#include "x11_input.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* PET_TITLE = "Veltrix Assistant";
constexpr const char* PAGE_TITLE = "Veltrix Desktop";
// Where the pointer rests: the screen's bottom-left corner, away from every window.
constexpr int REST_X = 4, REST_Y = 1076;
constexpr int SWEEP_WIDTH = 360;  // the pet window's width

constexpr const char* PROGRAM = "program";
constexpr const char* PROGRAM_SWEPT = "program, pointer sweeping";
constexpr const char* BROWSER = "MiniBrowser";
constexpr const char* BROWSER_FLAT = "MiniBrowser without compositing";
constexpr const char* BROWSER_SWEPT = "MiniBrowser, pointer sweeping";

// What the threads that lived through both readings used, in % of a core:
// their sum, then those at 0.05 % or more, the busiest first, as
// "tid comm %" lines.
std::string busy_threads(const std::vector<bench::ProcessFigure>& before, const std::vector<bench::ProcessFigure>& after,
                         double seconds) {
  std::map<pid_t, double> start;
  for (const auto& t : before) start[t.pid] = t.value;
  std::vector<bench::ProcessFigure> used;
  double sum = 0;
  for (const auto& t : after) {
    if (!start.contains(t.pid)) continue;
    const double percent = 100 * (t.value - start[t.pid]) / seconds;
    sum += percent;
    if (percent >= 0.05) used.push_back({t.pid, t.comm, percent});
  }
  std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.value > b.value; });
  char line[128];
  std::snprintf(line, sizeof line, "%.2f %% of a core, by thread:\n", sum);
  std::string out = line;
  for (const auto& t : used) {
    std::snprintf(line, sizeof line, "  %8d  %-16s %6.2f %%\n", static_cast<int>(t.pid), t.comm.c_str(), t.value);
    out += line;
  }
  return out;
}

// The band the pointer sweeps: SWEEP_WIDTH wide from `left`, at height `y`.
struct Sweep {
  int left, y;
};

void measure(benchmark::State& state, pid_t root, std::optional<Sweep> sweep, const std::string& name) {
  e2e::move_pointer(REST_X, REST_Y);
  if (sweep) {
    bench::note(name + ": x " + std::to_string(sweep->left) + " to " + std::to_string(sweep->left + SWEEP_WIDTH) +
                " at y " + std::to_string(sweep->y));
  }
  std::this_thread::sleep_for(bench::warmup_seconds());
  for (auto _ : state) {
    const double before = bench::tree_cpu_seconds(root);
    const auto threads_before = bench::thread_cpu_seconds(root);
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + bench::measured_seconds();
    for (int step = 0; std::chrono::steady_clock::now() < until; ++step) {
      if (sweep) {
        const double half = SWEEP_WIDTH / 2.0;
        e2e::move_pointer(sweep->left + static_cast<int>(half + half * std::sin(step * 0.05)), sweep->y);
        std::this_thread::sleep_for(16ms);
      } else {
        std::this_thread::sleep_for(200ms);
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = bench::tree_cpu_seconds(root) - before;
    bench::note(name + ", the first process: " +
                busy_threads(threads_before, bench::thread_cpu_seconds(root), seconds));
    state.SetIterationTime(seconds);
    state.counters["cpu_s"] = cpu;
    state.counters["percent_of_a_core"] = 100 * cpu / seconds;
    state.counters["processes"] = static_cast<double>(bench::process_tree(root).size());
    bench::keep(name, 100 * cpu / seconds);
  }
  e2e::move_pointer(REST_X, REST_Y);
}

void program_pet(benchmark::State& state) {
  const bool sweeping = state.range(0) != 0;
  // Where the pet's button is in its window, read at the first start.
  double button_y = 0;
  auto p = bench::start_primed_program({}, [&](e2e::WebDriver& d) -> Outcome<void> {
    auto pet = d.window_with_label("pet");
    if (!pet || !d.switch_to(*pet)) return fail("no pet window");
    auto button = e2e::wait_for(d, R"JS(
      const b = document.querySelector('.pet-button')?.getBoundingClientRect();
      return b && b.height ? b.top + b.height / 2 : null;
    )JS");
    if (!button) return fail("no pet button: " + button.error());
    button_y = button->get<double>();
    return {};
  });
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  auto window = bench::shown_window(p.program->pid(), PET_TITLE);
  if (!window) return state.SkipWithError("the pet did not show");
  // The sweep crosses the pet window at the height of the pet's button.
  const Sweep band{window->x, window->y + static_cast<int>(button_y)};
  measure(state, p.program->pid(), sweeping ? std::optional(band) : std::nullopt, sweeping ? PROGRAM_SWEPT : PROGRAM);
}

void minibrowser_pet(benchmark::State& state) {
  const bool compositing = state.range(0) != 0, sweeping = state.range(1) != 0;
  bench::PageServer pages;
  auto browser = bench::start_minibrowser({pages.url("index.html?view=pet")}, compositing);
  auto window = bench::shown_window(browser->pid(), PAGE_TITLE);
  if (!window) return state.SkipWithError("MiniBrowser showed no window");
  // In a browser the pet page puts the pet's 96 x 104 button at the bottom
  // centre of the view, 22 px above its edge.
  const Sweep band{window->x + window->width / 2 - SWEEP_WIDTH / 2, window->y + window->height - 22 - 52};
  const char* name = sweeping ? BROWSER_SWEPT : compositing ? BROWSER : BROWSER_FLAT;
  measure(state, browser->pid(), sweeping ? std::optional(band) : std::nullopt, name);
  bench::stop(browser);
}

}  // namespace

BENCHMARK(program_pet)->ArgName("pointer_sweeping")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(minibrowser_pet)
    ->ArgNames({"compositing", "pointer_sweeping"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  bench::ratio("pointer resting, % of a core", PROGRAM, BROWSER);
  bench::ratio("pointer resting, % of a core", PROGRAM, BROWSER_FLAT);
  bench::ratio("pointer sweeping, % of a core", PROGRAM_SWEPT, BROWSER_SWEPT);
  return bench::run_benchmarks(argc, argv);
}
