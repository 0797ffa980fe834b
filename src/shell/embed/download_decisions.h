#pragma once

// The engine's side of frame_downloads.h: its responses and downloads.

#include <webkit2/webkit2.h>

#include "shell/embed/frame_downloads.h"

namespace shell {

// Decides a response of a frame below the top-level page itself: shown
// when it is not a download, downloaded when its navigation carried an
// activation (used up either way), ignored otherwise. `downloads` is null
// for a window that never downloads.
void decide_frame_response(FrameDownloads* downloads, WebKitResponsePolicyDecision* decision);

// What a download of the view says of itself, and the page the view shows.
DownloadFacts download_facts(WebKitDownload* download, WebKitWebView* view);

}  // namespace shell
