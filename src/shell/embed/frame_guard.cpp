#include "shell/embed/frame_guard.h"

#include <gmodule.h>

#ifndef SHELL_WEB_EXTENSIONS_DIR
#error "SHELL_WEB_EXTENSIONS_DIR: the extension's folder relative to the program's"
#endif
#ifndef SHELL_WEB_EXTENSION_FILE
#error "SHELL_WEB_EXTENSION_FILE: the extension's file name"
#endif

namespace shell {

std::string web_extensions_folder() {
  // Relative to the program, so that the build tree and an installed tree
  // (whatever its prefix) each find their own.
  gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (!program) return {};
  gchar* bin = g_path_get_dirname(program);
  gchar* folder = g_canonicalize_filename(SHELL_WEB_EXTENSIONS_DIR, bin);
  std::string out(folder);
  g_free(folder);
  g_free(bin);
  g_free(program);
  return out;
}

std::string web_extension_fault(const std::string& folder) {
  std::string path = folder + "/" + SHELL_WEB_EXTENSION_FILE;
  std::string why = "the web process extension " + path + " ";
  if (folder.empty() || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return why + "is missing";
  // Opened here as a web process opens it; its start runs only there.
  GModule* module = g_module_open(path.c_str(), static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (!module) return why + "does not load: " + g_module_error();
  gpointer start = nullptr;
  bool found = g_module_symbol(module, "webkit_web_extension_initialize", &start) && start;
  g_module_close(module);
  return found ? std::string() : why + "is not one";
}

}  // namespace shell
