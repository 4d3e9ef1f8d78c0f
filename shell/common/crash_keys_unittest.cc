/*
 * Exercises the dynamic crash keys and the process type and platform keys, first in this process
 * and then through a real dump. The main fixture routes refusal warnings into a vector of the
 * running test and reads the keys back through GetCrashKeys or the crash_reporter store. Dynamic
 * keys outlive a test, so work that fills the table or crashes is done in a child process, judged
 * by its exit code or wait status. The last fixture has a V8 context but no Node environment, and
 * checks a refusal there.
 */
#include "shell/common/crash_keys.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test_support/scoped_environment_variable.h"
#include "components/crash/core/common/crash_key.h"
#include "crash/crash_dump.h"
#include "crash/crashpad.h"
#include "crash/test_support/crash_test_util.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"

namespace kestrune::crash_keys {
namespace {

// The warning handler is a plain function pointer and can't capture a test, so it finds the
// running test's vector through this pointer. Null between tests.
std::vector<std::string>* g_warnings = nullptr;

void RecordWarning(const std::string& message) {
  if (g_warnings)
    g_warnings->push_back(message);
}

using ScopedEnv = base::test::ScopedEnvironmentVariable;

// The dynamic keys live for the whole process, so each test uses names of
// its own.
class CrashKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    g_warnings = &warnings_;
    SetWarningHandlerForTesting(RecordWarning);
    crash_reporter::InitializeCrashKeys();
  }
  // Drops the handler before the vector: warnings_ dies with the fixture, and a pointer left here
  // would dangle into the next test.
  void TearDown() override {
    SetWarningHandlerForTesting(nullptr);
    g_warnings = nullptr;
  }

  // Starts from an empty map because GetCrashKeys leaves entries that are already there, so a
  // reused map would show old values.
  static std::map<std::string, std::string> Keys() {
    std::map<std::string, std::string> keys;
    GetCrashKeys(&keys);
    return keys;
  }

  std::vector<std::string> warnings_;
};

TEST_F(CrashKeysTest, NameLimit) {
  // The prefix is 3 bytes, so 3 + 36 = 39 is the longest accepted name and 3 + 37 = 40 the first
  // refused one.
  const std::string name39 = "n39" + std::string(36, 'x');
  const std::string name40 = "n40" + std::string(37, 'x');
  const std::string name41 = "n41" + std::string(38, 'x');
  ASSERT_EQ(39u, name39.size());
  ASSERT_EQ(40u, name40.size());

  SetCrashKey(name39, "kept");
  SetCrashKey(name40, "refused");
  SetCrashKey(name41, "refused");
  std::map<std::string, std::string> keys = Keys();
  EXPECT_EQ("kept", keys[name39]);
  EXPECT_EQ(0u, keys.count(name40));
  EXPECT_EQ(0u, keys.count(name41));
  EXPECT_EQ("", crash_reporter::GetCrashKeyValue(name40));
  EXPECT_EQ((std::vector<std::string>{
                "The crash key name, \"" + name40 +
                    "\", is longer than 40 bytes, ignoring it.",
                "The crash key name, \"" + name41 +
                    "\", is longer than 40 bytes, ignoring it.",
            }),
            warnings_);
}

TEST_F(CrashKeysTest, ValueLimit) {
  struct Case {
    const char* name;
    size_t size;
    size_t stored;
  } cases[] = {
      {"value-empty", 0, 0},
      {"value-at-limit", 20320, 20320},
      {"value-over-limit", 30000, 20320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Distinct bytes at the end show where the cut fell.
    std::string value(c.size, 'v');
    // The letters repeat every 26 bytes. At the limit, index 20319 holds 'n' (20319 % 26 = 13);
    // keeping the last 20320 bytes of 30000 instead would start at index 9680, an 'i', and fail
    // the comparison.
    for (size_t i = 0; i < c.size; ++i)
      value[i] = static_cast<char>('a' + i % 26);
    SetCrashKey(c.name, value);
    std::map<std::string, std::string> keys = Keys();
    if (c.stored == 0) {
      // Empty values are not listed.
      EXPECT_EQ(0u, keys.count(c.name));
    } else {
      EXPECT_EQ(value.substr(0, c.stored), keys[c.name]);
    }
  }
  // Cutting a value is silent; only refused names warn.
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(CrashKeysTest, OneSlotPerName) {
  // Other tests may have registered keys already, so the counts below are relative to this one.
  const size_t registered = crash_reporter::GetRegisteredCrashKeyCount();
  SetCrashKey("slot-key", "first");
  SetCrashKey("slot-key", "second");
  EXPECT_EQ("second", Keys()["slot-key"]);
  EXPECT_EQ(registered + 1, crash_reporter::GetRegisteredCrashKeyCount());

  ClearCrashKey("slot-key");
  EXPECT_EQ(0u, Keys().count("slot-key"));
  EXPECT_EQ("", crash_reporter::GetCrashKeyValue("slot-key"));
  SetCrashKey("slot-key", "third");
  EXPECT_EQ("third", crash_reporter::GetCrashKeyValue("slot-key"));
  EXPECT_EQ(registered + 1, crash_reporter::GetRegisteredCrashKeyCount());

  // The dump carries the key once.
  int in_report = 0;
  for (const auto& [name, value] : crash_reporter::GetCrashKeysForReport())
    in_report += name == "slot-key";
  EXPECT_EQ(1, in_report);

  // Clearing an unknown key does nothing.
  ClearCrashKey("slot-key-never-set");
  EXPECT_EQ(0u, Keys().count("slot-key-never-set"));
}

TEST_F(CrashKeysTest, GetCrashKeysKeepsEntriesAlreadyInTheMap) {
  SetCrashKey("merge-key", "from store");
  std::map<std::string, std::string> keys = {{"merge-key", "caller's"}};
  GetCrashKeys(&keys);
  EXPECT_EQ("caller's", keys["merge-key"]);
}

TEST_F(CrashKeysTest, ProcessTypeAndPlatform) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> run_as_node;
    const char* expected;
  } cases[] = {
      {{"kestrune"}, std::nullopt, "browser"},
      {{"kestrune", "--type="}, std::nullopt, "browser"},
      {{"kestrune", "--type=renderer"}, std::nullopt, "renderer"},
      {{"kestrune", "--type=gpu-process"}, std::nullopt, "gpu-process"},
      // Cut to 16 bytes.
      {{"kestrune", "--type=a-very-long-process-type"},
       std::nullopt,
       "a-very-long-proc"},
      // Presence is enough, and it wins over the switch.
      {{"kestrune"}, "", "node"},
      {{"kestrune", "--type=renderer"}, "1", "node"},
  };
  for (const Case& c : cases) {
    // With no switch, argv.back() is the program name.
    SCOPED_TRACE(c.argv.back() + " / " + c.run_as_node.value_or("(unset)"));
    // Scoped to one pass of the loop, so a row's variable doesn't leak into the next. The "node"
    // rows also need the run-as-node fuse, whose built option byte is '1'.
    ScopedEnv run_as_node("KESTRUNE_RUN_AS_NODE", c.run_as_node);
    SetCrashKeysFromCommandLine(base::CommandLine(c.argv));
    EXPECT_EQ(c.expected, crash_reporter::GetCrashKeyValue("process_type"));
  }
  SetPlatformCrashKey();
  EXPECT_EQ("linux", crash_reporter::GetCrashKeyValue("platform"));
}

// Runs in a child process: fills the table, then checks that one more name
// is refused while known names still take values, and that a removed key
// makes room for one new name.
void FillTableAndExit() {
  std::map<std::string, std::string> keys;
  SetCrashKey("bounded-first", "1");
  GetCrashKeys(&keys);
  // Starts at the number of keys already listed. With just bounded-first there, i runs from 1 to
  // 511 and adds 511 names, which makes 512.
  for (size_t i = keys.size(); i < kMaxDynamicCrashKeys; ++i)
    SetCrashKey("bounded-" + std::to_string(i), "v");
  keys.clear();
  GetCrashKeys(&keys);
  const bool full = keys.size() == kMaxDynamicCrashKeys;
  g_warnings->clear();
  SetCrashKey("bounded-one-too-many", "v");
  SetCrashKey("bounded-first", "2");
  // Without this the map would keep "1" for bounded-first and hide the new value.
  keys.clear();
  GetCrashKeys(&keys);
  const std::vector<std::string> expected_warnings = {
      "Too many crash keys (at most 512), ignoring \"bounded-one-too-many\"."};
  const bool refused = full && keys.count("bounded-one-too-many") == 0 &&
                       keys["bounded-first"] == "2" &&
                       *g_warnings == expected_warnings;
  // A removed key's place goes to the next new one, once.
  ClearCrashKey("bounded-first");
  // Leaves room for exactly one warning, the one for bounded-newer.
  g_warnings->clear();
  SetCrashKey("bounded-new", "n");
  SetCrashKey("bounded-newer", "n");
  keys.clear();
  GetCrashKeys(&keys);
  const bool reused =
      keys["bounded-new"] == "n" && keys.count("bounded-first") == 0 &&
      keys.count("bounded-newer") == 0 && keys.size() == kMaxDynamicCrashKeys &&
      g_warnings->size() == 1;
  // The parent sees just the exit code, so both results are folded into it.
  exit(refused && reused ? 0 : 1);
}

TEST_F(CrashKeysTest, TableOfDynamicKeysIsBounded) {
  // The table is filled in a fresh child process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test binary again for the child, so names from earlier tests
  // don't take up places, and the full table goes away with the child.
  EXPECT_EXIT(FillTableAndExit(), testing::ExitedWithCode(0), "");
}

// The crash handler writes its own copy of the keys; every change made
// here after it is installed must reach that copy by itself.
TEST_F(CrashKeysTest, ChangesAfterTheHandlerIsInstalledReachTheDump) {
  base::ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  const base::FilePath db = temp_dir.GetPath();
  std::optional<int> status = crash_reporter::test::RunInChild([&] {
    crash_reporter::SetCrashReporterClient(
        new crash_reporter::test::TestCrashReporterClient(db));
    // A failed setup exits normally, so the parent's WIFSIGNALED check fails and prints the status
    // instead of looking for a dump.
    if (!crash_reporter::InitializeCrashpad(false, "renderer"))
      _exit(crash_reporter::test::kChildSetupFailed);
    // From here on the handler is installed; setting these keys earlier would not show that later
    // changes reach its copy.
    SetCrashKey("dump-set", "set late");
    SetCrashKey("dump-cleared", "gone");
    ClearCrashKey("dump-cleared");
    SetCrashKey("dump-long", std::string(30000, 'v'));
    SetCrashKeysFromCommandLine(
        base::CommandLine(std::vector<std::string>{"kestrune", "--type=gpu"}));
    SetPlatformCrashKey();
    raise(SIGSEGV);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status))
      << crash_reporter::test::DescribeWaitStatus(*status);
  std::vector<base::FilePath> dumps =
      crash_reporter::test::ListDumps(db.Append("pending"));
  ASSERT_EQ(1u, dumps.size());
  std::optional<crash_reporter::CrashDump> dump =
      crash_reporter::ReadCrashDumpFile(dumps[0]);
  ASSERT_TRUE(dump);
  // A missing value means the dump must not have the key at all; a limit of 0 means the limit
  // isn't compared.
  struct Expected {
    const char* name;
    std::optional<std::string> value;
    size_t limit;
  } expected[] = {
      {"dump-set", "set late", kMaxCrashKeyValueLength},
      {"dump-cleared", std::nullopt, 0},
      {"dump-long", std::string(kMaxCrashKeyValueLength, 'v'),
       kMaxCrashKeyValueLength},
      {"process_type", "gpu", 0},
      {"platform", "linux", 0},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const crash_reporter::CrashDump::CrashKey* key = dump->FindCrashKey(e.name);
    ASSERT_EQ(e.value.has_value(), key != nullptr);
    if (!key)
      continue;
    EXPECT_EQ(*e.value, key->value);
    if (e.limit) {
      EXPECT_EQ(e.limit, key->limit);
    }
  }
}

// Without a Node environment (a sandboxed renderer, for example) the
// warning has nowhere to go and is dropped; the key is refused all the
// same.
class CrashKeysWithoutNodeTest : public gin::V8Test {};

TEST_F(CrashKeysWithoutNodeTest, WarningIsSkipped) {
  SetWarningHandlerForTesting(nullptr);
  RunScript(
      "var calls = 0;"
      "globalThis.process = { emitWarning() { calls++; } };");
  const std::string long_name(45, 'w');
  SetCrashKey(long_name, "refused");
  EXPECT_EQ("0", RunScriptToString("calls"));
  std::map<std::string, std::string> keys;
  GetCrashKeys(&keys);
  EXPECT_EQ(0u, keys.count(long_name));
}

}  // namespace
}  // namespace kestrune::crash_keys
