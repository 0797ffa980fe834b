#include "shell/window/save_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

namespace shell {

namespace {

struct Question {
  WebKitDownload* download;
  GtkWindow* parent;
  GtkFileChooserNative* dialog = nullptr;
};

// The questions being asked, one per window; main thread only.
std::vector<Question*>& asking() {
  static std::vector<Question*> list;
  return list;
}

// Called once per question: its signals are gone before the download is
// told anything (a cancelled download fails at once).
void finish(Question* q) {
  std::erase(asking(), q);
  g_signal_handlers_disconnect_by_data(q->download, q);
  if (q->dialog) {
    g_signal_handlers_disconnect_by_data(q->dialog, q);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(q->dialog));
    g_object_unref(q->dialog);
  }
  g_object_unref(q->download);
  if (q->parent) g_object_remove_weak_pointer(G_OBJECT(q->parent), reinterpret_cast<gpointer*>(&q->parent));
  delete q;
}

std::string download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder && *folder ? folder : g_get_home_dir();
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* q = static_cast<Question*>(data);
  GFile* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr;
  WebKitDownload* download = WEBKIT_DOWNLOAD(g_object_ref(q->download));
  finish(q);
  if (file) {
    gchar* uri = g_file_get_uri(file);
    // The dialog has asked before a file of that name is replaced.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    g_object_unref(file);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(download);
}

gboolean on_decide_destination(WebKitDownload*, gchar* suggested_name, gpointer data) {
  auto* q = static_cast<Question*>(data);
  const char* name = suggested_name && *suggested_name ? suggested_name : nullptr;
  q->dialog = gtk_file_chooser_native_new(name, q->parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(q->dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, download_folder().c_str());
  if (name) gtk_file_chooser_set_current_name(chooser, name);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(q->dialog), TRUE);
  g_signal_connect(q->dialog, "response", G_CALLBACK(on_response), q);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(q->dialog));
  return TRUE;  // the destination comes with the answer
}

// Failed before the answer (the server broke off, the page went away): the question goes too.
void on_failed(WebKitDownload*, GError*, gpointer data) {
  auto* q = static_cast<Question*>(data);
  finish(q);
}

}  // namespace

void ask_where_to_save(WebKitDownload* download, GtkWindow* parent) {
  auto& list = asking();
  if (std::any_of(list.begin(), list.end(), [&](const Question* q) { return q->parent == parent; })) {
    webkit_download_cancel(download);
    return;
  }
  auto* q = new Question{download, parent};
  g_object_ref(download);
  if (parent) g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&q->parent));
  list.push_back(q);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), q);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), q);
}

}  // namespace shell
