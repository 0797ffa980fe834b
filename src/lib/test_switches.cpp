/*
 * Reads test switches from the environment once, and only in test builds. It turns them into
 * builder settings and into a wrapper around the set-up hook. That wrapper adds or moves windows,
 * shows some of them, and schedules window destruction and exit on the GLib main loop. In other
 * builds each entry point returns its input unchanged or the default switches, and the environment
 * is never read.
 */
#include "lib/test_switches.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>

#include "platform/json/value.h"

namespace veltrix {

namespace {

#if VELTRIX_TEST_BUILD
constexpr bool TEST_BUILD = true;
#else
constexpr bool TEST_BUILD = false;
#endif

// Returns none for unset, empty or partly numeric text: "12ms" gives none, while "-5" gives -5.
std::optional<int> env_int(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // strtol leaves end at the first character it did not use, so any trailing text rejects the
  // value.
  if (*end != '\0') return std::nullopt;
  return static_cast<int>(value);
}

std::string env_text(const char* name) {
  const char* text = std::getenv(name);
  // An unset variable and an empty one are treated alike by every caller.
  return text ? text : "";
}

std::vector<TestWindow> env_windows() {
  std::vector<TestWindow> out;
  auto parsed = platform::json::parse(env_text("VELTRIX_TEST_WINDOWS"));
  // An unset variable, invalid JSON, or any value that is not an array yields no windows.
  if (!parsed || !parsed->is_array()) return out;
  for (const auto& w : *parsed) {
    // An entry without a string label or url is skipped on its own; the other entries still count.
    // This differs from the deep-link payload, where one bad element rejects everything.
    if (!w.is_object() || !w.contains("label") || !w["label"].is_string() || !w.contains("url") ||
        !w["url"].is_string()) {
      continue;
    }
    // The title starts empty, and the label replaces it when the window is built. A visible field
    // that is not a boolean leaves the window visible.
    TestWindow window{w["label"].get<std::string>(), w["url"].get<std::string>(), "", true};
    if (w.contains("title") && w["title"].is_string()) window.title = w["title"].get<std::string>();
    if (w.contains("visible") && w["visible"].is_boolean()) window.visible = w["visible"].get<bool>();
    out.push_back(std::move(window));
  }
  return out;
}

TestSwitches read_switches() {
  TestSwitches s;
  // Non-test builds return the defaults without reading any variable.
  if (!TEST_BUILD) return s;
  s.fail_context = env_text("VELTRIX_TEST_FAIL_CONTEXT") == "1";
  s.windows = env_windows();
  std::string show = env_text("VELTRIX_TEST_SHOW_WINDOWS");
  // Splits the value on commas and drops empty pieces. For example, "a,,b," gives "a" and "b".
  // When no comma is left, find returns npos, the min clamps it to the size, and start moves past
  // the end, which ends the loop.
  for (std::size_t start = 0; start < show.size();) {
    auto end = std::min(show.find(',', start), show.size());
    if (end > start) s.show.push_back(show.substr(start, end - start));
    start = end + 1;
  }
  s.destroy_windows_after_ms = env_int("VELTRIX_TEST_DESTROY_WINDOWS_AFTER_MS");
  s.exit_after_ms = env_int("VELTRIX_TEST_EXIT_AFTER_MS");
  s.exit_code = env_int("VELTRIX_TEST_EXIT_CODE");
  s.trust_cert_file = env_text("VELTRIX_TEST_TRUST_CERT");
  s.trust_host = env_text("VELTRIX_TEST_TRUST_HOST");
  return s;
}

// Runs the task on the main loop after `ms` milliseconds.
void after(int ms, std::function<void()> task) {
  // A negative delay is clamped to 0. The heap copy of the task belongs to the GLib source, and
  // the destroy callback deletes it once the source is removed.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max(0, ms)),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Returning G_SOURCE_REMOVE makes the timeout fire only once.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

const TestSwitches& test_switches() {
  // The switches are read on the first call only. Later changes to the environment are not seen.
  static const TestSwitches switches = read_switches();
  return switches;
}

bool automation_requested(const std::vector<std::string>& args) {
  // The search starts past args[0], the program path. An empty argument list is searched from its
  // start, which finds nothing.
  return TEST_BUILD && std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--automation") != args.end();
}

shell::SetupHook with_test_switches(shell::SetupHook setup) {
  if (!TEST_BUILD) return setup;
  return [setup = std::move(setup)](const shell::AppHandle& app) -> Outcome<void> {
    auto done = setup(app);
    // A failed inner set-up skips every switch.
    if (!done) return done;
    const auto& s = test_switches();
    for (const auto& w : s.windows) {
      // A window the program built already is moved to the test's page.
      if (auto existing = app.get_window(w.label)) {
        if (auto moved = existing->navigate(w.url); !moved) return fail(moved.error());
        if (!w.visible) (void)existing->hide();
        continue;
      }
      shell::WindowAttributes a;
      a.label = w.label;
      a.url = w.url;
      a.title = w.title.empty() ? w.label : w.title;
      a.visible = w.visible;
      // Windows that the switches create start at 480 by 360.
      a.inner_size = {480, 360};
      if (auto built = app.build_window(a); !built) return fail(built.error());
    }
    for (const auto& label : s.show) {
      // A label with no window is ignored. This loop runs after the loop above, so windows created
      // there can be shown here.
      if (auto window = app.get_window(label)) (void)window->show();
    }
    if (s.destroy_windows_after_ms) {
      after(*s.destroy_windows_after_ms, [app] {
        for (const auto& window : app.windows()) (void)window.destroy();
      });
    }
    if (s.exit_after_ms) {
      // The exit code defaults to 0 when only the delay is set. The exit goes through because it
      // carries a code.
      after(*s.exit_after_ms, [app, code = s.exit_code.value_or(0)] { app.exit(code); });
    }
    return {};
  };
}

void configure_for_tests(shell::Builder& builder) {
  const auto& s = test_switches();
  // A trust is added only when both the certificate file and the host are given.
  if (!s.trust_cert_file.empty() && !s.trust_host.empty()) {
    builder.trust_certificate(s.trust_cert_file, s.trust_host);
  }
}

}  // namespace veltrix
