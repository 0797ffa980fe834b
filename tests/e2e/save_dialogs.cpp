/*
 * Helpers for tests of the save dialog. attachment builds a server reply with a
 * Content-Disposition attachment header, and files_named finds the files written under a folder.
 * shown and dialog_asks find the dialog over X by the program's pid and title. dialog_asks waits
 * for the dialog to be mapped and then active, presses Escape, and waits for it to go.
 */
#include "save_dialogs.h"

#include <X11/keysym.h>

#include <filesystem>

#include "x11_input.h"

namespace e2e {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

testsupport::Reply attachment(const std::string& name, const std::string& body) {
  // The file name is placed between double quotes in the Content-Disposition header; content type
  // is application/pdf.
  return testsupport::Reply{200, body, "application/pdf",
                            {{"Content-Disposition", "attachment; filename=\"" + name + "\""}}, {}, {}};
}

std::vector<std::string> files_named(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overloads end the walk on a missing folder or an unreadable entry, returning
  // what was found so far instead of throwing.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path().string());
  }
  return out;
}

std::optional<XWindow> shown(const Program& program, const std::string& title) {
  return wait_for_window(program.pid(), title, [](const XWindow& w) { return w.mapped; });
}

testing::AssertionResult dialog_asks(const Program& program, const std::string& name) {
  auto dialog = shown(program, name);
  if (!dialog) return testing::AssertionFailure() << "no dialog for " << name;
  // Escape goes to the focused window, so the dialog must be active first or the key could land
  // elsewhere.
  if (!wait_for_active(dialog->id, 10s)) return testing::AssertionFailure() << name << ": not active";
  press_key(XK_Escape);
  if (!wait_until_gone(program.pid(), name, 10s)) return testing::AssertionFailure() << name << ": stays";
  return testing::AssertionSuccess();
}

}  // namespace e2e
