#pragma once

// Downloads of a window that may download: the user chooses where each one
// goes in the desktop's own save dialog, and nothing is written before.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {

// Asks, in a save dialog transient for `parent` that offers the suggested
// file name in the user's download folder, where the download goes. The
// dialog confirms before an existing file is replaced; cancelled, the
// download is too. A window asks one question at a time: a download that
// starts while its dialog is open is cancelled.
void ask_where_to_save(WebKitDownload* download, GtkWindow* parent);

}  // namespace shell
