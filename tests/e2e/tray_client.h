#pragma once

// A host's calls on the program's notification-area item and its menu, on a
// bus of the test's own.

#include <gio/gio.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

inline constexpr const char* ITEM_PATH = "/StatusNotifierItem";
inline constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";

// A method call; a failure (after 10 s at most) is a test failure and none.
GVariant* call(GDBusConnection* bus, const std::string& name, const char* path, const char* interface,
               const char* method, GVariant* args, const char* reply_type = nullptr);

// The menu's entries as "type:label" in order; `ids` gets each label's id.
std::vector<std::string> menu_layout(GDBusConnection* bus, const std::string& name, const std::string& path,
                                     std::map<std::string, int>* ids);

// A click on the menu's entry.
void click(GDBusConnection* bus, const std::string& name, const std::string& path, int id);

// The item's menu path, from its properties; empty on a failure.
std::string menu_path(GDBusConnection* bus, const std::string& name);

}  // namespace e2e
