/*
 * Exercises the logging macros end to end, observing output through a capturing handler, a log
 * file in a temporary directory, or a child process that dies. Logging settings outlive a single
 * test, so the fixture puts level, handler, prefix items and destination back after each one.
 * Tests that inspect exact text use the handler; those about files read the file back.
 */
#include "base/logging.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace logging {
namespace {

// Capture can reach a test's local vector only through this global; TearDown clears it.
std::vector<std::string>* g_seen = nullptr;

// Cutting at `start` removes the prefix, leaving just the text and its newline. Returning true
// keeps the message from being written.
bool Capture(LogSeverity, const char*, int, size_t start, const std::string& s) {
  if (g_seen)
    g_seen->push_back(s.substr(start));
  return true;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LoggingTest : public testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, hence a writable array and not a literal.
  void SetUp() override {
    char tmpl[] = "/tmp/kestrune-logging-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    saved_level_ = GetMinLogLevel();
  }
  // The default destination is restored before the directory is removed, so logging no longer
  // targets a file inside it.
  void TearDown() override {
    SetLogMessageHandler(nullptr);
    g_seen = nullptr;
    SetMinLogLevel(saved_level_);
    SetLogItems(false, false, true, false);
    LoggingSettings defaults;
    InitLogging(defaults);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  std::string dir_;
  LogSeverity saved_level_ = 0;
};

// With the threshold at 1, INFO (0) and VLOG(1) (-1) are dropped while WARNING (1) and ERROR (2)
// pass.
TEST_F(LoggingTest, MinimumLevelFiltersLowerSeverities) {
  std::vector<std::string> seen;
  g_seen = &seen;
  SetLogMessageHandler(&Capture);
  SetMinLogLevel(LOGGING_WARNING);
  LOG(INFO) << "dropped";
  LOG(WARNING) << "kept warning";
  LOG(ERROR) << "kept error";
  VLOG(1) << "verbose dropped";
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "kept warning\n");
  EXPECT_EQ(seen[1], "kept error\n");

  // Threshold -1 gives verbosity 1, which admits VLOG(1) but not VLOG(2).
  SetMinLogLevel(-1);
  VLOG(1) << "verbose kept";
  VLOG(2) << "too verbose";
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], "verbose kept\n");
}

TEST_F(LoggingTest, ArgumentsOfSuppressedMessagesAreNotEvaluated) {
  SetMinLogLevel(LOGGING_ERROR);
  int calls = 0;
  auto count = [&] { return ++calls; };
  LOG(INFO) << count();
  EXPECT_EQ(calls, 0);
  CHECK(true) << count();
  EXPECT_EQ(calls, 0);
}

TEST_F(LoggingTest, FileDestinationStartsAfreshOrAppends) {
  std::string path = dir_ + "/test.log";
  {
    std::ofstream out(path);
    out << "old run\n";
  }
  LoggingSettings settings;
  settings.logging_dest = LOG_TO_FILE;
  settings.log_file_path = path;
  settings.delete_old = APPEND_TO_OLD_LOG_FILE;
  ASSERT_TRUE(InitLogging(settings));
  // The file is read while it is still the log destination, so the line must have reached it by
  // the end of this statement.
  LOG(ERROR) << "appended";
  std::string text = ReadAll(path);
  EXPECT_EQ(text.find("old run\n"), 0u);
  EXPECT_NE(text.find("appended\n"), std::string::npos);

  settings.delete_old = DELETE_OLD_LOG_FILE;
  settings.lock_log = LOCK_LOG_FILE;
  ASSERT_TRUE(InitLogging(settings));
  LOG(ERROR) << "fresh";
  text = ReadAll(path);
  EXPECT_EQ(text.find("old run"), std::string::npos);
  EXPECT_NE(text.find("fresh\n"), std::string::npos);
  EXPECT_EQ(GetLogFilePath(), path);
}

TEST_F(LoggingTest, UnwritableFileFailsAndKeepsPreviousDestination) {
  LoggingSettings settings;
  settings.logging_dest = LOG_TO_FILE;
  // The parent directory does not exist, so opening the file fails.
  settings.log_file_path = dir_ + "/missing-dir/test.log";
  EXPECT_FALSE(InitLogging(settings));
  EXPECT_EQ(GetLoggingDestination(), static_cast<unsigned>(LOG_DEFAULT));
}

TEST_F(LoggingTest, NoDestinationLogsNothing) {
  std::string path = dir_ + "/none.log";
  LoggingSettings settings;
  settings.logging_dest = LOG_NONE;
  ASSERT_TRUE(InitLogging(settings));
  EXPECT_FALSE(LOG_IS_ON(ERROR));
  EXPECT_TRUE(LOG_IS_ON(FATAL));
}

TEST_F(LoggingTest, LinePrefixCarriesProcessIdAndTimestamp) {
  std::string path = dir_ + "/prefix.log";
  LoggingSettings settings;
  settings.logging_dest = LOG_TO_FILE;
  settings.log_file_path = path;
  ASSERT_TRUE(InitLogging(settings));
  SetLogItems(true, false, true, false);
  LOG(WARNING) << "hello";
  std::string text = ReadAll(path);
  std::string pid = std::to_string(getpid());
  // rfind with position 0 can match only at the start, making this a prefix test.
  ASSERT_EQ(text.rfind("[" + pid + ":", 0), 0u) << text;
  // [pid:MMDD/HHMMSS.uuuuuu:WARNING:file(line)] message
  size_t stamp = pid.size() + 2;
  // The stamp begins after "[", the pid and ":". MMDD fills offsets 0 to 3, the slash is at 4,
  // HHMMSS fills 5 to 10 and the dot is at 11. For pid 1234 that puts the slash at index 10.
  EXPECT_EQ(text[stamp + 4], '/');
  EXPECT_EQ(text[stamp + 11], '.');
  // The file name directly follows the severity, so any directory part of __FILE__ must have been
  // stripped.
  EXPECT_NE(text.find(":WARNING:logging_unittest.cc("), std::string::npos);
  EXPECT_NE(text.find(")] hello\n"), std::string::npos);
}

// EXPECT_DEATH runs each statement in a child process and matches its standard error against a
// regular expression, so this relies on a destination that includes stderr.
TEST(LoggingDeathTest, FatalAndFailedChecksEndTheProcess) {
  EXPECT_DEATH(LOG(FATAL) << "fatal text", "fatal text");
  int value = 3;
  EXPECT_DEATH(CHECK_EQ(value, 4) << "extra", "Check failed: value == 4.*3 vs. 4.*extra");
  EXPECT_DEATH(NOTREACHED(), "NOTREACHED");
  EXPECT_DEATH(RAW_LOG(FATAL, "raw fatal"), "raw fatal");
}

}  // namespace
}  // namespace logging
