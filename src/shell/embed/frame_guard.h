#pragma once

// A window's navigation rule decides its top-level page only, but a web
// view asks its navigation question for sub-frames too and does not say
// which frame asks. The web process knows: the shell's web process
// extension (web_process/frame_guard.cpp) keeps a held navigation off the
// network when it turns out to be the top-level page's, by pointing its
// request at an address no web view shows; the top-level load then fails
// before anything is sent, the page stays, and the failure names the held
// address after HELD_NAVIGATION_PREFIX. A sub-frame's request goes on.
//
// Messages: the extension tells each view it is ready (FRAME_GUARD_READY);
// the shell holds an address (FRAME_GUARD_HOLD, a string parameter) before
// it lets the view go on with the navigation.
//
// The extension also carries the activations of frame_downloads.h: the
// shell offers one with a navigation that came with the user's gesture
// (FRAME_ACTIVATION_OFFER, parameters "(ss)": the address and a token)
// before it lets the view go on; the extension claims it for the request to
// that address, and again for each of its redirects (FRAME_ACTIVATION_CLAIM,
// "(ss)": the request's address and the token), when the frame that started
// the navigation holds the user's activation itself.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr const char* FRAME_GUARD_READY = "shell-frame-guard-ready";
inline constexpr const char* FRAME_GUARD_HOLD = "shell-frame-guard-hold";
inline constexpr const char* FRAME_ACTIVATION_OFFER = "shell-frame-activation-offer";
inline constexpr const char* FRAME_ACTIVATION_CLAIM = "shell-frame-activation-claim";
inline constexpr std::string_view HELD_NAVIGATION_PREFIX = "shell-held-navigation:";

// How many held addresses a page keeps (the oldest goes first). A sub-frame's
// hold is never taken, so the list is bounded.
inline constexpr std::size_t HELD_NAVIGATION_LIMIT = 64;

// The address a failed top-level load was held for, or none when the
// failure is not a held one.
inline std::optional<std::string> held_navigation(std::string_view failing_uri) {
  if (!failing_uri.starts_with(HELD_NAVIGATION_PREFIX)) return std::nullopt;
  return std::string(failing_uri.substr(HELD_NAVIGATION_PREFIX.size()));
}

// The folder the shell's web process extension is loaded from.
std::string web_extensions_folder();

// Whether the extension is in the folder and loads. Without it nothing
// tells a page's frames from the page, so the program does not start.
// Empty when it does; else why not, as one line.
std::string web_extension_fault(const std::string& folder);

}  // namespace shell
