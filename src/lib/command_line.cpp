/*
 * Produces the help and version texts and decides from the arguments whether one of them is
 * printed instead of starting. The usage lists the launch options from LAUNCH_OPTIONS, then help
 * and version, each aligned by option_line.
 */
#include "lib/command_line.h"

#include <algorithm>

#include "build_settings.h"
#include "lib/launch_options.h"

namespace veltrix {

namespace {

constexpr std::size_t OPTION_COLUMN = 24;

std::string option_line(std::string_view option, std::string_view what) {
  std::string line = "  " + std::string(option);
  // Pads the option to column 24 but always leaves at least one space. For example, "  --quit" (8
  // characters) is padded to 24, while a 30-character option gets just one space.
  line.resize(std::max<std::size_t>(OPTION_COLUMN, line.size() + 1), ' ');
  return line + std::string(what) + "\n";
}

}  // namespace

std::string version_text() { return std::string("veltrix-desktop ") + VELTRIX_VERSION_VALUE + "\n"; }

std::string usage_text() {
  std::string text =
      "Usage: veltrix-desktop [OPTION | LINK]\n"
      "\n"
      "The Veltrix Desktop companion: a pet on the desktop that watches your\n"
      "cases, a main window, the case assistant's chat and a notification-area\n"
      "icon. One copy runs at a time: a later copy hands its launch (its options\n"
      "or its link) to the running copy within 10 s and ends.\n"
      "\n"
      "Options, the desktop entry's actions; the running copy does what the tray\n"
      "menu's item of that name does:\n";
  // Each launch option becomes one aligned line, in the table's order.
  for (const auto& o : LAUNCH_OPTIONS) text += option_line(o.option, o.what);
  text +=
      "With no copy running, --quit ends at once, --assistant-settings starts on\n"
      "the settings page and the others start the program as without them.\n"
      "\n";
  text += option_line("-h, --help", "print this and end");
  text += option_line("--version", "print the version and end");
  text +=
      "\n"
      "LINK is a veltrix-desktop: link, as the service's pages open one (the end of\n"
      "the Google sign-in, veltrix-desktop://auth/callback...). The running copy\n"
      "routes it: \"auth\" links sign in, refresh or sign out, \"assistant\" links\n"
      "open the settings or go back from them. A first copy routes a link that is\n"
      "its one argument. No link does what the options do.\n"
      "\n"
      "Exit status:\n"
      "  0    ended from the tray menu's quit item (or --quit); handed the launch\n"
      "       to the running copy; --quit with no copy running; --help, --version\n"
      "  101  could not start (without a display, for one), or no copy took\n"
      "       the launch within 10 s; one line on standard error says why\n";
  return text;
}

std::optional<std::string> printed_instead_of_start(const std::vector<std::string>& args) {
  // The search starts after the program path in args[0]; for an empty list it starts at the end
  // and finds nothing. The first help or version flag wins, so "--version -h" prints the version.
  auto asked = std::find_if(args.begin() + std::min<std::size_t>(args.size(), 1), args.end(),
                            [](const std::string& a) { return a == "--help" || a == "-h" || a == "--version"; });
  if (asked == args.end()) return std::nullopt;
  return *asked == "--version" ? version_text() : usage_text();
}

}  // namespace veltrix
