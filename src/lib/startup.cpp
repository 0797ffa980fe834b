#include "lib/startup.h"

#include "lib/commands.h"
#include "lib/context.h"
#include "lib/setup.h"
#include "lib/test_switches.h"
#include "lib/window_rules.h"
#include "platform/settings/settings.h"
#include "shell/app.h"
#include "shell/fatal.h"
#include "shell/opener.h"

namespace veltrix {

void process_entry(int argc, char** argv) { run(std::vector<std::string>(argv, argv + argc)); }

void run(const std::vector<std::string>& args) {
  shell::Builder builder;
  // The single-instance service goes first and the deep-link service next,
  // once they are built.
  builder.service(shell::opener_service({.open_links_on_click = true}));
  builder.command_handler(invoke_handler);
  builder.setup(with_test_switches(setup_app));
  builder.on_window_event(handle_window_event);
  builder.automation(automation_requested(args));
  if (const auto& ca = platform::settings().extra_ca_file; !ca.empty()) builder.trust_ca_file(ca);
  configure_for_tests(builder);

  shell::Context context = build_context_on_startup_thread();
  auto app = builder.build(std::move(context));
  if (!app) shell::fatal(app.error());
  app->run(handle_run_event);
}

}  // namespace veltrix
