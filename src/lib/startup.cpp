/*
 * Drives process start. process_entry either prints a text and exits, or calls run. run registers
 * services, handlers and the wrapped set-up hook on the builder, builds the context on its
 * start-up thread, and then hands control to the event loop. The rendering environment is set
 * first, and every builder setting is made before the build.
 */
#include "lib/startup.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

#include "lib/command_line.h"
#include "lib/commands.h"
#include "lib/context.h"
#include "lib/deep_links.h"
#include "lib/launch_options.h"
#include "lib/setup.h"
#include "lib/test_switches.h"
#include "lib/window_rules.h"
#include "platform/settings/settings.h"
#include "shell/app.h"
#include "shell/desktop/deep_link.h"
#include "shell/core/fatal.h"
#include "shell/embed/gl_device.h"
#include "shell/desktop/opener.h"
#include "shell/desktop/single_instance.h"
#include "shell/desktop/tray.h"

namespace veltrix {

void process_entry(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Answered before anything starts: no display, bus, lock or running copy.
  if (auto text = printed_instead_of_start(args)) {
    std::fwrite(text->data(), 1, text->size(), stdout);
    std::fflush(stdout);
    std::exit(0);
  }
  run(args);
}

void run(const std::vector<std::string>& args) {
  // Before any thread or web process: they start with this environment.
  shell::set_rendering_environment();
  shell::Builder builder;
  // g_get_current_dir returns a string that must be released with g_free, which happens right
  // after the service is registered.
  char* cwd = g_get_current_dir();
  // "--quit" with no copy running has nothing to quit: that copy ends at once.
  builder.service(shell::single_instance_service(
      {args, cwd}, on_second_instance,
      only_quits(args) ? shell::WithoutRunningCopy::exit : shell::WithoutRunningCopy::start));
  g_free(cwd);
  builder.service(shell::deep_link_service(args));
  builder.service(shell::opener_service({.open_links_on_click = true}));
  builder.service(shell::tray_service());
  builder.command_handler(invoke_handler);
  // Order of the wrapped hooks: setup_app runs first, then the start option's menu action, then
  // the test switches' actions. Each wrapper returns early on failure, so a failed set-up skips
  // both later steps.
  builder.setup(with_test_switches(with_start_option(setup_app, args)));
  builder.on_window_event(handle_window_event);
  builder.automation(automation_requested(args));
  // An empty extra_ca_file setting adds no trust.
  if (const auto& ca = platform::settings().extra_ca_file; !ca.empty()) builder.trust_ca_file(ca);
  configure_for_tests(builder);

  // The context is built only after the builder is fully configured. A failure there ends the
  // process inside build_context_on_startup_thread.
  shell::Context context = build_context_on_startup_thread();
  auto app = builder.build(std::move(context));
  if (!app) shell::fatal(app.error());
  // handle_run_event refuses every exit request that has no exit code, so only a coded exit ends
  // the loop.
  app->run(handle_run_event);
}

}  // namespace veltrix
