/*
 * Tests the choice of destination, the fallback order for the file name and the range check on the
 * level. The cases set real environment variables through scoped objects and build command lines
 * from lists of switches. The last test changes the process-wide logging state, so it saves the
 * level first and puts it back at the end.
 */
#include "shell/common/logging.h"

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"

namespace logging {
namespace {

// Held as unsigned because combining two enum flags gives an integer, and the comparison below
// needs one type on both sides.
constexpr unsigned kStderr = LOG_TO_SYSTEM_DEBUG_LOG | LOG_TO_STDERR;

using ScopedEnv = base::test::ScopedEnvironmentVariable;

// The first argument is the program name, so the switches must start after it.
base::CommandLine MakeCommandLine(const std::vector<std::string>& switches) {
  std::vector<std::string> argv = {"kestrune"};
  argv.insert(argv.end(), switches.begin(), switches.end());
  return base::CommandLine(argv);
}

TEST(KestruneLoggingTest, DestinationTable) {
  // An environment value of nullopt stands for an unset variable and "" for one set to nothing;
  // the two give different results for KESTRUNE_ENABLE_LOGGING.
  struct Case {
    std::vector<std::string> switches;
    std::optional<std::string> enable_env;
    std::optional<std::string> file_env;
    bool preinit;
    unsigned expected;
  } cases[] = {
      // Nothing asks for logging: nothing is logged, even with a file named.
      {{}, std::nullopt, std::nullopt, true, LOG_NONE},
      {{"--log-file=/tmp/x.log"}, std::nullopt, "/tmp/y.log", false, LOG_NONE},
      // An empty environment value still turns logging on.
      {{}, "", std::nullopt, true, kStderr},
      {{"--enable-logging"}, std::nullopt, std::nullopt, false, kStderr},
      {{"--enable-logging=stderr"}, std::nullopt, std::nullopt, false, kStderr},
      // "file" waits for the user-data directory.
      {{"--enable-logging=file"}, std::nullopt, std::nullopt, true, kStderr},
      {{"--enable-logging=file"},
       std::nullopt,
       std::nullopt,
       false,
       LOG_TO_FILE},
      // The switch wins over the environment even when empty.
      {{"--enable-logging="}, "file", std::nullopt, false, kStderr},
      // An explicit file means file logging from the start.
      {{"--enable-logging", "--log-file=/tmp/x.log"},
       std::nullopt,
       std::nullopt,
       true,
       LOG_TO_FILE},
      {{"--enable-logging", "--log-file="},
       std::nullopt,
       "/tmp/y.log",
       true,
       LOG_TO_FILE},
  };
  for (const Case& c : cases) {
    // Both variables are set in each round, even to unset, so that values from the surrounding
    // environment cannot change a result.
    ScopedEnv enable("KESTRUNE_ENABLE_LOGGING", c.enable_env);
    ScopedEnv file("KESTRUNE_LOG_FILE", c.file_env);
    base::CommandLine command_line = MakeCommandLine(c.switches);
    EXPECT_EQ(static_cast<unsigned>(
                  DetermineLoggingDestination(command_line, c.preinit)),
              c.expected)
        << command_line.GetCommandLineString()
        << " env=" << c.enable_env.value_or("<unset>")
        << " preinit=" << c.preinit;
  }
}

TEST(KestruneLoggingTest, LogFileNameFallsBackFromSwitchToEnvironment) {
  {
    ScopedEnv file("KESTRUNE_LOG_FILE", "from-env.log");
    EXPECT_EQ(GetLogFileName(MakeCommandLine({"--log-file=rel/a.log"})).value(),
              "rel/a.log");
    // An empty switch counts as absent and lets the environment decide.
    EXPECT_EQ(GetLogFileName(MakeCommandLine({"--log-file="})).value(),
              "from-env.log");
    // The variable alone is enough to count as an explicit file.
    EXPECT_TRUE(HasExplicitLogFile(MakeCommandLine({})));
  }
  // The inner block has ended, so this replaces the earlier value with an empty one, which names
  // no file either.
  ScopedEnv file("KESTRUNE_LOG_FILE", "");
  EXPECT_FALSE(HasExplicitLogFile(MakeCommandLine({"--log-file="})));
  // Without a log directory the bare default name is used.
  EXPECT_EQ(GetLogFileName(MakeCommandLine({})).BaseName().value(),
            "kestrune_debug.log");
}

TEST(KestruneLoggingTest, LogLevelAcceptsOnlyZeroToThree) {
  ScopedEnv enable("KESTRUNE_ENABLE_LOGGING", std::nullopt);
  const LogSeverity saved = GetMinLogLevel();
  struct Case {
    const char* value;
    // The cases run in order and share the level. It starts at 2, the rejected "4", "-1" and "abc"
    // leave it there, and then "0" and "3" change it.
    LogSeverity expected;
  } cases[] = {{"2", 2}, {"4", 2}, {"-1", 2}, {"abc", 2}, {"0", 0}, {"3", 3}};
  SetMinLogLevel(2);
  for (const Case& c : cases) {
    // Logging is not enabled here, so the destination is LOG_NONE and no file is opened, but the
    // level switch is still applied.
    InitKestruneLogging(
        MakeCommandLine({std::string("--log-level=") + c.value}), true);
    EXPECT_EQ(GetMinLogLevel(), c.expected) << c.value;
  }
  // A verbose level set by other means is left alone.
  SetMinLogLevel(-1);
  InitKestruneLogging(MakeCommandLine({"--log-level=2"}), true);
  EXPECT_EQ(GetMinLogLevel(), -1);
  SetMinLogLevel(saved);
  // Default settings replace those left by the calls above, so later tests in the process do not
  // inherit them.
  InitLogging(LoggingSettings());
}

}  // namespace
}  // namespace logging
