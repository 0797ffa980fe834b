// The command line's --help, -h and --version: printed at once, with no
// display, bus, lock or running copy, and never handed to a running copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "program.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The options of the desktop entry's actions.
std::set<std::string> desktop_entry_options() {
  const std::string entry = read_file(std::string(std::getenv("VELTRIX_SOURCE_DIR")) +
                                      "/config/desktop/veltrix-desktop.desktop.in");
  std::set<std::string> options;
  const std::regex exec(R"(Exec=\S+ (--[a-z-]+))");
  for (std::sregex_iterator it(entry.begin(), entry.end(), exec), end; it != end; ++it) options.insert((*it)[1]);
  return options;
}

void expect_usage(const std::string& out) {
  const auto options = desktop_entry_options();
  ASSERT_EQ(options.size(), 5u);
  for (const auto& option : options) EXPECT_NE(out.find("  " + option + " "), std::string::npos) << option << "\n" << out;
  for (const char* wanted : {"Usage: veltrix-desktop", "veltrix-desktop: link", "within 10 s", "Exit status:", "  0 ",
                             "  101 ", "--version"}) {
    EXPECT_NE(out.find(wanted), std::string::npos) << wanted << "\n" << out;
  }
}

TEST(CommandLineTest, HelpAndVersionPrintAndEndAtOnceWithoutADisplayOrABus) {
  for (const char* flag : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(flag);
    Program program({.args = {flag}, .unset = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}});
    EXPECT_EQ(program.wait_exit(10s), 0) << program.stderr_text();
    EXPECT_EQ(program.stderr_text(), "");
    if (std::string(flag) == "--version") {
      EXPECT_EQ(program.stdout_text(), "veltrix-desktop " VELTRIX_VERSION "\n");
    } else {
      expect_usage(program.stdout_text());
    }
    // Nothing of the single instance was made: no lock, no socket.
    EXPECT_TRUE(std::filesystem::is_empty(program.root() + "/runtime"));
  }
}

TEST(CommandLineTest, WithACopyRunningHelpAndVersionAreNotHandedOver) {
  Program first;
  ASSERT_TRUE(wait_for_window(first.pid(), "Veltrix", [](const XWindow& w) { return w.mapped; }))
      << first.stderr_text();
  const std::vector<std::vector<std::string>> launches = {
      {"--help", "--quit"}, {"--show-pet", "-h"}, {"--version", "--quit"}, {"veltrix-desktop://auth/signout", "--help"}};
  for (const auto& args : launches) {
    SCOPED_TRACE(args.front() + " " + args.back());
    auto later = launch_later_copy(first, args);
    EXPECT_EQ(later.exit_code, 0) << later.stderr_text;
    EXPECT_NE(later.stdout_text.find(args.front() == "--version" ? "veltrix-desktop " VELTRIX_VERSION : "Usage:"),
              std::string::npos)
        << later.stdout_text;
  }
  // The running copy takes the next launch, read after any of those, and
  // none of them reached it: it still runs and the pet stays hidden.
  auto next = launch_later_copy(first, {});
  EXPECT_EQ(next.exit_code, 0) << next.stderr_text;
  EXPECT_TRUE(first.alive());
  EXPECT_FALSE(windows_of(first.pid(), "Veltrix Assistant").at(0).mapped);
}

}  // namespace
}  // namespace e2e
