#pragma once

#include "platform/url/url.h"
#include "shell/app_handle.h"

namespace veltrix {

// Acts on a "veltrix-desktop" link followed in the main window:
// assistant/back (target "web": the service dashboard, else the local main
// view), assistant/settings, auth/signout (sign_out_task, not waited for).
// Anything else does nothing; every failure is dropped.
void handle_app_link(const shell::AppHandle& app, const platform::url::Url& url);

}  // namespace veltrix
