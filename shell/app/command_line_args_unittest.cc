#include "shell/app/command_line_args.h"

#include <string>
#include <vector>

#include "base/command_line.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

TEST(CommandLineArgsTest, IsSandboxEnabled) {
  struct Case {
    std::vector<std::string> switches;
    bool enabled;
  };
  const Case cases[] = {
      {{}, true},
      {{"--no-sandbox"}, false},
      {{"--enable-sandbox"}, true},
      // "enable-sandbox" wins, in either order and with any value.
      {{"--no-sandbox", "--enable-sandbox"}, true},
      {{"--enable-sandbox", "--no-sandbox"}, true},
      {{"--no-sandbox", "--enable-sandbox=0"}, true},
      // Names are exact.
      {{"--no-sandboxes"}, true},
      {{"--No-Sandbox"}, true},
      {{"--no-sandbox=", "--type=renderer"}, false},
      // An argument that looks like the switch after "--" is no switch.
      {{"--", "--no-sandbox"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"kestrune"};
    argv.insert(argv.end(), c.switches.begin(), c.switches.end());
    base::CommandLine command_line(argv);
    EXPECT_EQ(c.enabled, IsSandboxEnabled(command_line))
        << command_line.GetCommandLineString();
  }
}

}  // namespace
}  // namespace kestrune
