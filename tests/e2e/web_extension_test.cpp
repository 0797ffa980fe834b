// The web process extension is part of the main window's boundary: a
// program installed without it does not start with the boundary open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "program.h"
#include "x11_windows.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(WebExtensionTest, WithoutItsExtensionTheProgramEndsAtStartWithOneLine) {
  // The program alone in a folder of its own, as a packager who left the extension out installs it.
  char pattern[] = "/tmp/veltrix-no-extension.XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string folder = pattern;
  fs::create_directories(folder + "/bin");
  fs::copy_file(VELTRIX_DESKTOP_PATH, folder + "/bin/veltrix-desktop");
  fs::permissions(folder + "/bin/veltrix-desktop", fs::perms::owner_all);
  // The one line names the file it looked for; then the same with a file there that is no extension.
  for (const char* fault : {"is missing", "does not load"}) {
    Program program({.args = {}, .env = {}, .root = {}, .unset = {}, .binary = folder + "/bin/veltrix-desktop"});
    auto exit = program.wait_exit(20s);
    ASSERT_TRUE(exit) << program.stderr_text();
    EXPECT_EQ(*exit, 101);
    const std::string text = program.stderr_text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(fault), std::string::npos) << text;
    EXPECT_TRUE(windows_of(program.pid(), "Veltrix").empty());
    const std::string prefix = "the web process extension ";
    const auto at = text.find(prefix + folder + "/");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string path = text.substr(at + prefix.size(), text.find(' ', at + prefix.size()) - at - prefix.size());
    fs::create_directories(fs::path(path).parent_path());
    write_file(path, "not a shared object\n");
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace e2e
