/*
 * A table test of printed_instead_of_start. Only arguments after the program path count. Only the
 * exact spellings --help, -h and --version are options. The first of them decides between usage
 * and version text, and nullopt means a normal start.
 */
#include "lib/command_line.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

TEST(CommandLineTest, HelpOrVersionWhicheverComesFirstAfterTheProgramPath) {
  using Strings = std::vector<std::string>;
  const std::string usage = usage_text(), version = version_text();
  // {"--help"} alone gives nothing because its only element is the program path. A link with
  // "--help" in its query is not an option either.
  const std::pair<Strings, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{"prog"}, std::nullopt},
      {{"prog", "--open"}, std::nullopt},
      {{"--help"}, std::nullopt},  // the program path is no option
      {{"prog", "--Help", "-help", "--help=1", "help", "-H", "--versions", "-v"}, std::nullopt},
      {{"prog", "veltrix-desktop://auth/callback?--help"}, std::nullopt},
      {{"prog", "--help"}, usage},
      {{"prog", "-h"}, usage},
      {{"prog", "--quit", "--help"}, usage},
      {{"prog", "-h", "--version"}, usage},
      {{"prog", "--version"}, version},
      {{"prog", "--show-pet", "--version", "--help"}, version},
  };
  for (const auto& [args, printed] : cases) {
    EXPECT_EQ(printed_instead_of_start(args), printed) << testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace veltrix
