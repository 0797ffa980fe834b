/*
 * Queries a private AT-SPI accessibility bus for the widgets of one process. The constructor makes
 * a temporary folder, exports the bus address in this process's environment, starts the bus and
 * then the AT-SPI client, and program_env hands the same address to the tested program. Lookups
 * walk the desktop's applications, keep those whose process id matches, and search their windows
 * depth-first for a shown widget with a given role and name. shows polls that search, and press
 * runs the found button's first action. Each accessible fetched during a search is released,
 * except the match handed back to the caller.
 */
#include "native_widgets.h"

#include <atspi/atspi.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <functional>
#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Takes ownership of a GLib-allocated string: copies it, frees it, and maps null to "" so role and
// name comparisons never see null.
std::string text_of(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// A widget counts as shown only when its state set holds both SHOWING and VISIBLE; a missing state
// set means not shown.
bool showing(AtspiAccessible* a) {
  AtspiStateSet* states = atspi_accessible_get_state_set(a);
  const bool shown = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING) &&
                     atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
  if (states) g_object_unref(states);
  return shown;
}

// The first shown accessible under `a` with the role and name (a new
// reference), or null. The pages' own trees are not walked.
AtspiAccessible* find_shown(AtspiAccessible* a, const std::string& role, const std::string& name, int depth) {
  // Caps the recursion at 16 levels below the window, so a very deep tree ends the search with
  // null.
  if (depth > 16) return nullptr;
  const std::string its_role = text_of(atspi_accessible_get_role_name(a, nullptr));
  // A node that is not shown prunes its whole subtree, so nothing under it is searched.
  if (its_role == "document web" || its_role == "embedded" || !showing(a)) return nullptr;
  if (its_role == role && text_of(atspi_accessible_get_name(a, nullptr)) == name) return static_cast<AtspiAccessible*>(g_object_ref(a));
  const int count = atspi_accessible_get_child_count(a, nullptr);
  for (int i = 0; i < count; ++i) {
    // Each child is a new reference, released after its subtree is searched whether or not it held
    // the match.
    AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (!child) continue;
    AtspiAccessible* found = find_shown(child, role, name, depth + 1);
    g_object_unref(child);
    if (found) return found;
  }
  return nullptr;
}

// The shown widget of the program's application, or null.
AtspiAccessible* find_in(pid_t program, const std::string& role, const std::string& name) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  const int count = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
  for (int i = 0; i < count && !found; ++i) {
    AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (!app) continue;
    // Matches applications by process id only; when none matches, found stays null.
    if (static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == program) {
      const int windows = atspi_accessible_get_child_count(app, nullptr);
      for (int w = 0; w < windows && !found; ++w) {
        AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
        if (!window) continue;
        found = find_shown(window, role, name, 0);
        g_object_unref(window);
      }
    }
    g_object_unref(app);
  }
  if (desktop) g_object_unref(desktop);
  return found;
}

}  // namespace

NativeWidgets::NativeWidgets() {
  char folder[] = "/tmp/veltrix-a11y.XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("no folder for the accessibility bus");
  folder_ = folder;
  // Known before the bus starts: the registry it starts finds it by the
  // environment, as this process's AT-SPI client does.
  const std::string address = "unix:path=" + folder_ + "/bus";
  // Set before atspi_init so the client connects to this bus rather than the session's.
  setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
  bus_ = std::make_unique<PrivateBus>("/usr/share/defaults/at-spi2/accessibility.conf", address);
  atspi_init();
}

NativeWidgets::~NativeWidgets() {
  // Stops the bus before removing the folder that holds its socket.
  bus_.reset();
  std::filesystem::remove_all(folder_);
}

std::vector<std::pair<std::string, std::string>> NativeWidgets::program_env() const {
  return {{"AT_SPI_BUS_ADDRESS", bus_->address()}, {"NO_AT_BRIDGE", "0"}};
}

bool NativeWidgets::shows_now(pid_t program, const std::string& role, const std::string& name) {
  AtspiAccessible* found = find_in(program, role, name);
  // Only presence matters, so the reference find_in returned is dropped at once.
  if (found) g_object_unref(found);
  return found != nullptr;
}

testing::AssertionResult NativeWidgets::shows(pid_t program, const std::string& role, const std::string& name,
                                              std::chrono::milliseconds timeout) {
  // Checks about every 100 ms; with a zero timeout the loop never runs and the result is a
  // failure.
  for (auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
    if (shows_now(program, role, name)) return testing::AssertionSuccess();
    std::this_thread::sleep_for(100ms);
  }
  return testing::AssertionFailure() << "no " << role << " \"" << name << "\" is shown";
}

testing::AssertionResult NativeWidgets::press(pid_t program, const std::string& name) {
  AtspiAccessible* button = find_in(program, "push button", name);
  if (!button) return testing::AssertionFailure() << "no button \"" << name << "\" is shown";
  AtspiAction* action = atspi_accessible_get_action_iface(button);
  GError* error = nullptr;
  // Runs action index 0; an accessible without an action interface fails with "no action".
  const bool done = action && atspi_action_do_action(action, 0, &error);
  std::string why = error ? error->message : "no action";
  if (error) g_error_free(error);
  if (action) g_object_unref(action);
  g_object_unref(button);
  if (!done) return testing::AssertionFailure() << "pressing \"" << name << "\": " << why;
  return testing::AssertionSuccess();
}

}  // namespace e2e
