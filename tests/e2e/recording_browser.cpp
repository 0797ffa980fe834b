/*
 * Sets up a fake system browser inside one program's XDG folders and reads back the links it
 * receives. The constructor writes a shell script that appends each link it gets as one line to
 * opened.txt in the program's root. It also writes a hidden desktop entry that claims the given
 * schemes and a mimeapps.list that makes that entry their default. opened polls that log until
 * enough lines are there.
 */
#include "recording_browser.h"

#include <sys/stat.h>

#include <thread>

namespace e2e {

RecordingBrowser::RecordingBrowser(const Program& program) : RecordingBrowser(program, {"http", "https"}) {}

RecordingBrowser::RecordingBrowser(const Program& program, const std::vector<std::string>& schemes)
    : log_(program.root() + "/opened.txt") {
  const std::string handler = program.root() + "/recording-browser";
  // printf '%s\n' writes the link as it is, not as a format, so a link holding % or backslashes
  // lands unchanged; the log path is single-quoted into the script.
  write_file(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_ + "'\n");
  // The Exec line runs the script directly, so it needs its execute bits.
  chmod(handler.c_str(), 0755);
  std::string types, defaults;
  for (const auto& scheme : schemes) {
    types += "x-scheme-handler/" + scheme + ";";
    // For {"mailto"} this gives types "x-scheme-handler/mailto;" and the line
    // "x-scheme-handler/mailto=veltrix-recording-browser.desktop".
    defaults += "x-scheme-handler/" + scheme + "=veltrix-recording-browser.desktop\n";
  }
  write_file(program.data_home() + "/applications/veltrix-recording-browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Recording browser\nExec=" + handler + " %u\nMimeType=" + types +
                 "\nNoDisplay=true\n");
  write_file(program.config_home() + "/mimeapps.list", "[Default Applications]\n" + defaults);
}

std::vector<std::string> RecordingBrowser::opened(std::size_t count, std::chrono::milliseconds wait) const {
  const auto until = std::chrono::steady_clock::now() + wait;
  std::vector<std::string> lines;
  for (;;) {
    lines.clear();
    const std::string text = read_file(log_);
    // Only lines ended by '\n' are taken, so a link whose line is still being written is not
    // counted until it is complete.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    // The log is read once more after the deadline passes; then whatever lines exist are returned,
    // even if there are fewer than `count`.
    if (lines.size() >= count || std::chrono::steady_clock::now() > until) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace e2e
