// Proportional set size (PSS) of the program's whole process tree once its
// pages have settled (the sum changes by less than 1% over 5 s; 60 s at the
// most), started as a user starts it (no automation; the first start's
// question, yes to the pet, and the sign-in are done at an earlier start
// under the driver): at start, the pet shown; and signed in against the
// local demo service, on the service's workspace. The anchor, in the same run: MiniBrowser showing the
// same three pages (the main view, the pet and the chat page, served over
// HTTP; they open as tabs, each in a web process of its own), with default
// settings and, for reference, with WEBKIT_DISABLE_COMPOSITING_MODE=1.
// Prints each tree process by process after the table. VELTRIX_BENCH_PROGRAM
// names another build's program to measure. Needs the test session:
//   ./scripts/with-test-session build/tests/bench_memory_pss
#include <benchmark/benchmark.h>

#include "harness/bench_setup.h"
#include "harness/figures.h"
#include "harness/process_tree.h"
#include "page_actions.h"
#include "support/demo_service.h"

namespace {

constexpr const char* PROGRAM = "program at start";
constexpr const char* WORKSPACE = "program on the workspace";
constexpr const char* BROWSER = "MiniBrowser";
constexpr const char* BROWSER_FLAT = "MiniBrowser without compositing";

void report(benchmark::State& state, pid_t root, const std::string& name) {
  for (auto _ : state) {
    const auto settled = bench::settled_pss(root);
    const double mib = bench::total(settled.processes) / 1024;
    state.counters["pss_mib"] = mib;
    state.counters["processes"] = static_cast<double>(settled.processes.size());
    state.counters["settle_s"] = settled.waited_seconds;
    bench::keep(name, mib);
    bench::note(name + (settled.settled ? "" : " (still changing after 60 s)") + ":\n" +
                bench::breakdown(settled.processes));
  }
}

void program_at_start(benchmark::State& state) {
  auto p = bench::start_primed_program();
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  report(state, p.program->pid(), PROGRAM);
}

// Signed in at the first start: the second start hands the stored session
// to the service's workspace by itself.
void program_on_workspace(benchmark::State& state) {
  testsupport::DemoService service(VELTRIX_DEMO_SERVICE_PATH);
  auto p = bench::start_primed_program(
      {{"VELTRIX_TEST_SERVICE_ORIGIN", service.service_origin()},
       {"VELTRIX_TEST_BACKEND_ORIGIN", service.backend_origin()},
       {"VELTRIX_TEST_BACKEND_KEY", service.key()},
       {"VELTRIX_TEST_EXTRA_CA_FILE", service.ca_file()},
       {"VELTRIX_TEST_TRUST_CERT", service.server_cert_file()},
       {"VELTRIX_TEST_TRUST_HOST", "localhost"}},
      [&](e2e::WebDriver& d) -> Outcome<void> {
        if (!e2e::click(d, ".main-account .main-button--primary") ||
            !e2e::wait_until(d, "return !!document.querySelector('.main-login-card');") ||
            !e2e::type_into(d, ".main-login-form input[inputmode=email]", "mei.chen@demo.veltrix.test") ||
            !e2e::type_into(d, ".main-login-form input[type=password]", "demo-mei-2026") ||
            !e2e::click_by_script(d, ".main-login-form button[type=submit]")) {
          return fail("the sign-in dialog did not take the account");
        }
        auto workspace = d.window_with_url(service.service_origin() + "/dashboard");
        if (!workspace || !e2e::wait_until(d, "return document.readyState === 'complete';")) {
          return fail("the main window did not reach the workspace");
        }
        return {};
      });
  if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
  report(state, p.program->pid(), WORKSPACE);
}

void minibrowser_pages(benchmark::State& state) {
  const bool compositing = state.range(0) != 0;
  bench::PageServer pages;
  auto browser = bench::start_minibrowser(
      {pages.url("index.html?view=main"), pages.url("index.html?view=pet"), pages.url("assistant-chat.html")},
      compositing);
  if (!bench::shown_window(browser->pid(), "Veltrix Desktop")) {
    return state.SkipWithError("MiniBrowser showed no window");
  }
  report(state, browser->pid(), compositing ? BROWSER : BROWSER_FLAT);
  bench::stop(browser);
}

}  // namespace

BENCHMARK(program_at_start)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(program_on_workspace)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(minibrowser_pages)->ArgName("compositing")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  bench::ratio("PSS, MiB", PROGRAM, BROWSER);
  bench::ratio("PSS, MiB", WORKSPACE, BROWSER);
  return bench::run_benchmarks(argc, argv);
}
