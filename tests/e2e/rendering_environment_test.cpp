// The environment the program's web processes start with.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "program.h"
#include "shell/gl_device.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// /proc/PID/comm keeps 15 bytes.
constexpr const char* WEB_PROCESS = "WebKitWebProces";
// The pet, the main window and the chat each have one.
constexpr std::size_t WEB_PROCESSES = 3;

pid_t parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name in parentheses may hold spaces: the fields follow the last ')'.
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

std::string comm_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string comm;
  std::getline(in, comm);
  return comm;
}

std::vector<pid_t> web_processes_of(pid_t root) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || comm_of(pid) != WEB_PROCESS) continue;
    for (pid_t up = parent_of(pid); up > 1; up = parent_of(up)) {
      if (up == root) {
        found.push_back(pid);
        break;
      }
    }
  }
  closedir(proc);
  return found;
}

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
  Program program({.args = {}, .env = {{"LP_NUM_THREADS", "3"}}, .unset = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING"}});
  std::vector<pid_t> web;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < until && web.size() < WEB_PROCESSES;
       std::this_thread::sleep_for(100ms)) {
    web = web_processes_of(program.pid());
  }
  ASSERT_GE(web.size(), WEB_PROCESSES) << program.stderr_text();
  for (pid_t pid : web) {
    auto env = environment_of(pid);
    EXPECT_EQ(env["WEBKIT_SKIA_ENABLE_CPU_RENDERING"], "1") << pid;
    EXPECT_EQ(env["LP_NUM_THREADS"], "3") << pid;  // the user's
  }
}

}  // namespace
}  // namespace e2e
