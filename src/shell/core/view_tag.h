#pragma once

// What a GTK or WebKit signal handler of a window is given: the core and
// the window's label. Freed with the signal's closure.

#include <glib-object.h>

#include <string>

namespace shell {

class Core;

struct Tag {
  Core* core;
  std::string label;
};

inline void delete_tag(gpointer data, GClosure*) { delete static_cast<Tag*>(data); }

// Connects the handler with its own tag for the window.
template <class Handler>
void connect_tagged(gpointer instance, const char* signal, Handler handler, Core* core, const std::string& label) {
  g_signal_connect_data(instance, signal, G_CALLBACK(handler), new Tag{core, label}, delete_tag, GConnectFlags(0));
}

}  // namespace shell
