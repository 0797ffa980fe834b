/*
 * Builder gathers services, hooks, the automation flag and certificate settings through chained
 * calls that each return the builder itself. build moves all of them into a new shared Core, hands
 * over the certificates, opens the Core and only then wraps it in an App. App only forwards handle
 * and run to that Core.
 */
#include "shell/app.h"

#include "shell/core/core.h"

namespace shell {

AppHandle App::handle() const { return core_->handle(); }

void App::run(RunEventHandler handler) { core_->run(std::move(handler)); }

Builder& Builder::service(Service service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::automation(bool on) {
  automation_ = on;
  return *this;
}

Builder& Builder::trust_certificate(std::string pem_file, std::string host) {
  trusted_certificates_.emplace_back(std::move(pem_file), std::move(host));
  return *this;
}

Builder& Builder::trust_ca_file(std::string pem_file) {
  extra_ca_file_ = std::move(pem_file);
  return *this;
}

Outcome<App> Builder::build(Context context) {
  auto core = std::make_shared<Core>(std::move(context), std::move(services_), std::move(command_handler_),
                                     std::move(setup_), std::move(window_handler_), automation_);
  core->trust_certificates(std::move(trusted_certificates_));
  core->trust_ca_file(std::move(extra_ca_file_));
  auto opened = core->open();
  // On failure the Core is released here and no App is made; the error text gains a prefix naming
  // the build step.
  if (!opened) return fail("error while building the application: " + opened.error());
  return App(std::move(core));
}

}  // namespace shell
