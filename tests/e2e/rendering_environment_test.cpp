// The environment the program's web processes start with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "harness/process_tree.h"
#include "program.h"
#include "shell/embed/gl_device.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// /proc/PID/comm keeps 15 bytes.
constexpr const char* WEB_PROCESS = "WebKitWebProces";
// The pet, the main window and the chat each have one.
constexpr std::size_t WEB_PROCESSES = 3;

// Walks the whole process tree under root and keeps each pid whose comm matches the 15-byte
// truncated name.
std::vector<pid_t> web_processes_of(pid_t root) {
  std::vector<pid_t> found;
  for (pid_t pid : bench::process_tree(root)) {
    if (bench::comm_of(pid) == WEB_PROCESS) found.push_back(pid);
  }
  return found;
}

// Entries in environ are NUL-separated. Each is split at its first '=', so values may contain '=',
// and entries without one are dropped. An unreadable file gives an empty map.
std::map<std::string, std::string> environment_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
  std::map<std::string, std::string> env;
  for (std::string entry; std::getline(in, entry, '\0');) {
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

TEST(RenderingEnvironmentTest, OverASoftwareRasterizerWebProcessesPaintOnTheCpuAndTheUsersOwnValueStays) {
  if (shell::probe_gl_device() != shell::GlDevice::Software) GTEST_SKIP() << "GL here is not a software rasterizer";
  // The user's own LP_NUM_THREADS is set to 3. WEBKIT_SKIA_ENABLE_CPU_RENDERING is removed, so any
  // value the web processes have comes from the program.
  Program program({.args = {}, .env = {{"LP_NUM_THREADS", "3"}}, .unset = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING"}});
  std::vector<pid_t> web;
  // Polls every 100 ms for up to 30 s until all three web processes exist.
  for (auto until = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < until && web.size() < WEB_PROCESSES;
       std::this_thread::sleep_for(100ms)) {
    web = web_processes_of(program.pid());
  }
  ASSERT_GE(web.size(), WEB_PROCESSES) << program.stderr_text();
  for (pid_t pid : web) {
    auto env = environment_of(pid);
    // operator[] yields "" for a missing key, so an absent variable fails here rather than
    // throwing.
    EXPECT_EQ(env["WEBKIT_SKIA_ENABLE_CPU_RENDERING"], "1") << pid;
    EXPECT_EQ(env["LP_NUM_THREADS"], "3") << pid;  // the user's
  }
}

}  // namespace
}  // namespace e2e
