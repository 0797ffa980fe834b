#pragma once

// A window whose page was left (process_ends.h) shows a face of its own
// over its view, made of native widgets: a line and a button.

#include <gtk/gtk.h>

#include <functional>

#include "shell/window_attributes.h"

namespace shell {

struct FacedView {
  GtkWidget* child = nullptr;  // what goes into the window: the view under its face
  GtkWidget* face = nullptr;   // hidden until shown
};

// Puts the face, hidden, over the view; `on_press` runs when the user
// presses the face or its button.
FacedView with_left_face(GtkWidget* view, const LeftPageFace& texts, std::function<void()> on_press);

// Shows or hides the face; a null face does nothing. The view keeps the
// keyboard focus, so the window taking the focus reaches it as before.
void show_left_face(GtkWidget* face, bool shown);

}  // namespace shell
