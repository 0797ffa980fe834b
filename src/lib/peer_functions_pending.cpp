/*
 * Defines the peer functions. Each one that returns an Outcome fails with the same message, and
 * each void one returns without doing anything. Callers that discard the outcome therefore see no
 * effect at all.
 */
#include "lib/peer_functions.h"

namespace veltrix {

namespace {

Outcome<void> pending() { return fail("this part of the program is not built yet"); }

}  // namespace

void wake_pet(const shell::AppHandle&) {}
Outcome<void> ensure_main_window(const shell::AppHandle&) { return pending(); }
Outcome<void> reset_main_window(const shell::AppHandle&) { return pending(); }
Outcome<void> open_assistant_settings(const shell::AppHandle&) { return pending(); }
void handle_app_link(const shell::AppHandle&, const platform::url::Url&) {}
Outcome<void> open_web_app_signed_in(const shell::AppHandle&) { return pending(); }
void auth_refresh_task(shell::AppHandle) {}

}  // namespace veltrix
