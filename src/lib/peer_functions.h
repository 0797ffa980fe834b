#pragma once

// Functions of the pet and main-window parts that the links and the
// notification-area icon call, until their own headers land.

#include "platform/outcome.h"
#include "platform/url/url.h"
#include "shell/app_handle.h"

namespace veltrix {

void wake_pet(const shell::AppHandle& app);
Outcome<void> ensure_main_window(const shell::AppHandle& app);
Outcome<void> reset_main_window(const shell::AppHandle& app);
Outcome<void> open_assistant_settings(const shell::AppHandle& app);
void handle_app_link(const shell::AppHandle& app, const platform::url::Url& url);
Outcome<void> open_web_app_signed_in(const shell::AppHandle& app);
void auth_refresh_task(shell::AppHandle app);

}  // namespace veltrix
