#pragma once

#include <functional>
#include <vector>

#include "platform/outcome.h"
#include "platform/url/url.h"
#include "shell/app_handle.h"

namespace veltrix {

// The set-up hook, run once when the event loop is ready (after the
// configured pet window exists). The first failing step ends it.
Outcome<void> setup_app(const shell::AppHandle& app);

// The steps of set-up that reach past the application handle: the start
// links, the notification-area icon and the two pet threads.
struct SetupParts {
  std::function<Outcome<std::vector<platform::url::Url>>()> start_links;
  std::function<Outcome<void>(const shell::AppHandle&)> build_tray;
  std::function<void(shell::AppHandle)> start_pet_watchdog;
  std::function<void(shell::AppHandle)> start_pet_hit_test;
};

// The same with the given parts (tests).
Outcome<void> setup_app_with(const shell::AppHandle& app, const SetupParts& parts);

}  // namespace veltrix
