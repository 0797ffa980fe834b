#include "shell/frame_guard.h"

#include <glib.h>

#ifndef SHELL_WEB_EXTENSIONS_DIR
#error "SHELL_WEB_EXTENSIONS_DIR: the extension's folder relative to the program's"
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

}  // namespace shell
