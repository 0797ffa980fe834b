/*
 * Captures the deep link that a launch carries and serves it later. The service's start hook
 * matches the arguments against the configured schemes. It stores the result in a mutex-guarded,
 * process-wide state, which deep_link_start_urls copies out under the same lock.
 */
#include "shell/desktop/deep_link.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace shell {

namespace {

struct State {
  std::mutex mutex;
  // Unset until the start hook runs, then set even when empty, so "no links" stays distinct from
  // "no service".
  std::optional<std::vector<platform::url::Url>> start;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

std::vector<platform::url::Url> start_links(const std::vector<std::string>& args,
                                            const std::vector<std::string>& schemes) {
  // A launch with no extra argument, or with more than one, carries no link.
  if (args.size() != 2) return {};
  auto url = platform::url::parse(args[1]);
  if (!url || std::find(schemes.begin(), schemes.end(), url->scheme) == schemes.end()) return {};
  return {std::move(*url)};
}

Service deep_link_service(std::vector<std::string> args) {
  Service service;
  service.name = "deep-link";
  service.start = [args = std::move(args)](const AppHandle& app) -> Outcome<void> {
    auto links = start_links(args, app.context().deep_link_schemes);
    std::lock_guard lock(state().mutex);
    state().start = std::move(links);
    return {};
  };
  return service;
}

Outcome<std::vector<platform::url::Url>> deep_link_start_urls() {
  std::lock_guard lock(state().mutex);
  if (!state().start) return fail("the deep-link service is not part of the application");
  return *state().start;
}

}  // namespace shell
