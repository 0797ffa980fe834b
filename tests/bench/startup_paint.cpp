// Start-up: from the moment the benchmark starts the process to the main
// view's first contentful paint, beside MiniBrowser painting the same page
// (served over HTTP). The runs alternate, program then MiniBrowser,
// VELTRIX_BENCH_RUNS times each (default 5), each with a HOME and data
// folders of its own. The program builds its pet and chat windows at start
// too; that is part of what it pays. Both run under automation: once the
// process tree has gone quiet a WebDriver session reads the page's own Paint
// Timing entry, performance.timeOrigin + startTime of first-contentful-paint,
// as wall-clock time. VELTRIX_BENCH_PROGRAM names another build's program to
// measure. Needs the test session:
//   ./scripts/with-test-session build/tests/bench_startup_paint
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "harness/bench_setup.h"
#include "harness/figures.h"
#include "page_actions.h"

namespace {

constexpr const char* FIRST_PAINT = R"JS(
  const [paint] = performance.getEntriesByName('first-contentful-paint');
  return paint ? performance.timeOrigin + paint.startTime : null;
)JS";

// Milliseconds from the start of the process to the first paint of the
// page in the window `find` switches to.
Outcome<double> first_paint(e2e::Program& process, int inspector_port, const std::string& browser_name,
                            const std::function<Outcome<std::string>(e2e::WebDriver&)>& find) {
  auto driver = bench::attach_when_quiet(process, inspector_port, browser_name);
  if (!driver) return fail(driver.error() + "\n" + process.stderr_text());
  auto window = find(**driver);
  if (!window) return fail(window.error());
  if (auto switched = (*driver)->switch_to(*window); !switched) return fail(switched.error());
  auto painted = e2e::wait_for(**driver, FIRST_PAINT);
  if (!painted) return fail("no first-contentful-paint entry: " + painted.error());
  const double started =
      std::chrono::duration<double, std::milli>(process.started_at().time_since_epoch()).count();
  return painted->get<double>() - started;
}

Outcome<double> program_run() {
  const int port = e2e::free_port();
  auto program = std::make_unique<e2e::Program>(e2e::ProgramOptions{
      .args = {"--automation"},
      .env = {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)}},
      .unset = {"WEBKIT_DISABLE_COMPOSITING_MODE"},
      .binary = bench::program_path()});
  auto ms = first_paint(*program, port, "veltrix-desktop",
                        [](e2e::WebDriver& d) { return d.window_with_label("veltrix"); });
  bench::stop(program);
  return ms;
}

Outcome<double> minibrowser_run(const std::string& url) {
  const int port = e2e::free_port();
  auto browser = bench::start_minibrowser({url}, true, port);
  auto ms = first_paint(*browser, port, "MiniBrowser", [&](e2e::WebDriver& d) { return d.window_with_url(url); });
  bench::stop(browser);
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string listed(const std::vector<double>& values) {
  std::string out;
  char one[32];
  for (double v : values) {
    std::snprintf(one, sizeof one, " %.0f", v);
    out += one;
  }
  return out;
}

void first_paint_after_start(benchmark::State& state) {
  const int runs = std::max(1, bench::setting("VELTRIX_BENCH_RUNS", 5));
  bench::PageServer pages;
  const std::string url = pages.url("index.html?view=main");
  for (auto _ : state) {
    std::vector<double> program, browser;
    for (int i = 0; i < runs; ++i) {
      auto p = program_run();
      if (!p) return state.SkipWithError(("program: " + p.error()).c_str());
      program.push_back(*p);
      auto b = minibrowser_run(url);
      if (!b) return state.SkipWithError(("MiniBrowser: " + b.error()).c_str());
      browser.push_back(*b);
    }
    state.counters["program_ms"] = median(program);
    state.counters["minibrowser_ms"] = median(browser);
    state.counters["runs"] = runs;
    bench::keep("program", median(program));
    bench::keep("MiniBrowser", median(browser));
    bench::note("first paint, ms after start, run by run: program" + listed(program) + "; MiniBrowser" +
                listed(browser));
  }
}

}  // namespace

BENCHMARK(first_paint_after_start)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  bench::ratio("first paint, median ms", "program", "MiniBrowser");
  return bench::run_benchmarks(argc, argv);
}
