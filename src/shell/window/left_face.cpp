/*
 * Wraps a web view in an overlay with a hidden native face, a centered line and button, that
 * covers the view when shown. The button and a press on the face run the same callback, each
 * through its own heap copy that GLib frees with its handler; show_left_face toggles the face and
 * hands the focus back to the view.
 */
#include "shell/window/left_face.h"

namespace shell {

namespace {

using Press = std::function<void()>;

// Destroy notify of each connection: frees the callback copy when the handler is disconnected or
// the widget is destroyed.
void delete_press(gpointer data, GClosure*) { delete static_cast<Press*>(data); }

void on_clicked(GtkButton*, gpointer data) { (*static_cast<Press*>(data))(); }

gboolean on_face_pressed(GtkWidget*, GdkEventButton* event, gpointer data) {
  // Only a single press runs it, not GDK's extra double- or triple-click events; returning TRUE
  // stops every press here.
  if (event->type == GDK_BUTTON_PRESS) (*static_cast<Press*>(data))();
  return TRUE;
}

}  // namespace

FacedView with_left_face(GtkWidget* view, const LeftPageFace& texts, std::function<void()> on_press) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), view);

  // An event box of its own window, painted with the window's background,
  // covers the whole view: nothing of the page's last picture shows.
  GtkWidget* face = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(face), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(face), GTK_STYLE_CLASS_BACKGROUND);
  gtk_widget_set_halign(face, GTK_ALIGN_FILL);
  gtk_widget_set_valign(face, GTK_ALIGN_FILL);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(column, 24);
  gtk_widget_set_margin_end(column, 24);
  GtkWidget* line = gtk_label_new(texts.line.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(line), TRUE);
  gtk_label_set_justify(GTK_LABEL(line), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(line), 40);
  GtkWidget* button = gtk_button_new_with_label(texts.button.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(button), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(column), line, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), button, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(face), column);
  gtk_widget_show_all(column);

  // The button's copy is made before the face's copy moves from on_press, so both hold the
  // callback.
  g_signal_connect_data(button, "clicked", G_CALLBACK(on_clicked), new Press(on_press), delete_press,
                        GConnectFlags(0));
  g_signal_connect_data(face, "button-press-event", G_CALLBACK(on_face_pressed), new Press(std::move(on_press)),
                        delete_press, GConnectFlags(0));

  // Keeps a later show_all on the window from showing the face; its column was shown above, so it
  // appears whole once the face is shown.
  gtk_widget_set_no_show_all(face, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), face);
  gtk_widget_show(view);
  gtk_widget_show(overlay);
  return {overlay, face};
}

void show_left_face(GtkWidget* face, bool shown) {
  if (!face) return;
  if (shown) {
    gtk_widget_show(face);
    return;
  }
  // Its button pressed: the keys go to the page again.
  GtkWidget* window = gtk_widget_get_toplevel(face);
  GtkWidget* focus = GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  // Checked before hiding, while the focus is still inside the face.
  const bool focused = focus && gtk_widget_is_ancestor(focus, face);
  gtk_widget_hide(face);
  // The face's parent is the overlay, whose bin child is the view.
  if (focused) gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(gtk_widget_get_parent(face))));
}

}  // namespace shell
