#pragma once

// The web process's side of a frame's activation (shell/embed/frame_downloads.h):
// an activation the shell offered with a navigation goes to that
// navigation's request only when the frame that started it (the request's
// referrer) holds the user's activation itself, as browsers keep it: the
// frame, or a frame it contains, had the user's input. A press on the page
// lends nothing to a frame of another origin that the page sends a message.

#include <webkit2/webkit-web-extension.h>

namespace web_process {

// Starts keeping the page's frames and the activations offered to it.
void watch_activations(WebKitWebPage* page);

// An offer from the shell; false when the message is another one.
bool take_offer(WebKitWebPage* page, WebKitUserMessage* message);

// Before the request goes out: claims the offer made for its address, or
// the one its redirect came from.
void claim_activation(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected);

}  // namespace web_process
