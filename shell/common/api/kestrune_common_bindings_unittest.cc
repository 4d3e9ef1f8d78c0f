/*
 * Tests the linked bindings for the command line, the environment variables and the feature flags.
 * Scripts reach them through the globals `cl`, `env` and `features`, set up by the fixture, and
 * hand their results back as text. Changes made by script are also looked up natively, in
 * base::CommandLine, in base::Environment or in a child shell, to show that the real process state
 * changed. That state is shared by the whole process, so the fixture swaps in a command line of
 * its own and clears the test variables afterwards.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/process/launch.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gin/test_support/v8_test.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/test_support/node_test_environment.h"

namespace kestrune {
namespace {

using testing::HasSubstr;

// Variables the tests set; removed again after every test.
constexpr const char* kTestVars[] = {"KESTRUNE_TEST_COMMON_ENV_SET",
                                     "KESTRUNE_TEST_COMMON_ENV_EMPTY",
                                     "KESTRUNE_TEST_COMMON_ENV_UNSET"};

// Both members are optionals so that SetUp and TearDown decide when they begin and end, in step
// with the base fixture's isolate.
class CommonBindingsTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    // A command line of our own, put back after the test.
    command_line_.emplace(std::vector<std::string>{"kestrune"});
    // The environment is created after the command line was replaced, so it does not start on the
    // test runner's own arguments.
    node_env_.emplace(isolate(), loop(), platform());
    // The bindings are stored on globalThis because each Run is a separate script. The closing
    // 'bound' is reached if none of the three lookups threw.
    ASSERT_EQ(Run("globalThis.cl = process._linkedBinding("
                  "  'kestrune_common_command_line');"
                  "globalThis.env = process._linkedBinding("
                  "  'kestrune_common_environment');"
                  "globalThis.features = process._linkedBinding("
                  "  'kestrune_common_features');"
                  "'bound'"),
              "bound");
  }

  void TearDown() override {
    // The environment goes first, while the isolate and the replaced command line are still there.
    node_env_.reset();
    command_line_.reset();
    std::unique_ptr<base::Environment> environment =
        base::Environment::Create();
    // Names are removed whether or not the test set them, since removing an absent variable does
    // no harm.
    for (const char* name : kTestVars)
      environment->UnSetVar(name);
    gin::V8Test::TearDown();
  }

  std::string Run(const std::string& source) { return node_env_->Run(source); }

  static bool ArgvContains(const std::string& arg) {
    // Whole entries are compared, so `--cache-path` does not match an entry such as
    // `--cache-path=x`.
    const auto& argv = base::CommandLine::ForCurrentProcess()->argv();
    return std::find(argv.begin(), argv.end(), arg) != argv.end();
  }

  // What a child started now sees of `name`.
  static std::string ChildSees(const std::string& name) {
    // The name is pasted into a shell command, so it must be a plain identifier. printf adds no
    // newline, which lets the output equal the value. An unset variable expands to nothing, so
    // this can't tell unset from empty.
    std::string output;
    EXPECT_TRUE(base::GetAppOutput(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "printf %s \"$" + name + "\""},
        &output));
    return output;
  }

  std::optional<content::ScopedProcessCommandLine> command_line_;
  std::optional<test::TestNodeEnvironment> node_env_;
};

// Object.keys lists string keys in the order they were added, so the joined text pins the order
// and also fails on a missing or extra method.
TEST_F(CommonBindingsTest, MethodsInstalledInOrder) {
  EXPECT_EQ(Run("Object.keys(cl).join()"),
            "hasSwitch,getSwitchValue,appendSwitch,removeSwitch,"
            "appendArgument");
  EXPECT_EQ(Run("Object.keys(env).join()"), "getVar,hasVar,setVar,unSetVar");
  EXPECT_EQ(Run("Object.keys(features).join()"),
            "isBuiltinSpellCheckerEnabled,isPDFViewerEnabled,"
            "isFakeLocationProviderEnabled,isViewApiEnabled,isPrintingEnabled,"
            "isComponentBuild,isExtensionsEnabled");
  EXPECT_EQ(Run("[cl, env, features].every(b => Object.values(b).every("
                "  f => typeof f === 'function'))"),
            "true");
}

// --- kestrune_common_command_line -------------------------------------------

TEST_F(CommonBindingsTest, AppendSwitch) {
  // Each row gives the script call, the switch name to look up, the exact argv entry it must
  // produce and the value read back.
  struct Case {
    const char* call;
    const char* name;
    const char* argv_entry;
    const char* value;
  } cases[] = {
      // Path switches, recognised in any case mix.
      {"cl.appendSwitch('user-data-path', 'profiles/a b')", "user-data-path",
       "--user-data-path=profiles/a b", "profiles/a b"},
      {"cl.appendSwitch('Crash-Dumps-PATH', 'dumps')", "Crash-Dumps-PATH",
       "--Crash-Dumps-PATH=dumps", "dumps"},
      {"cl.appendSwitch('log-net-log', 'net.json')", "log-net-log",
       "--log-net-log=net.json", "net.json"},
      {"cl.appendSwitch('cache-path')", "cache-path", "--cache-path", ""},
      // A path switch whose value is no path is appended bare. No path holds
      // a NUL, while a plain string may, so these also show that the path
      // rule was chosen whatever the case of the suffix.
      {"cl.appendSwitch('disk-path', 7)", "disk-path", "--disk-path", ""},
      {"cl.appendSwitch('nul-path', 'a\\0b')", "nul-path", "--nul-path", ""},
      {"cl.appendSwitch('Nul-Path', 'a\\0b')", "Nul-Path", "--Nul-Path", ""},
      {"cl.appendSwitch('NUL-PATH', 'a\\0b')", "NUL-PATH", "--NUL-PATH", ""},
      {"cl.appendSwitch('log-net-log', 'a\\0b')", "log-net-log",
       "--log-net-log", ""},
      // Other switches.
      {"cl.appendSwitch('js-flags', '--expose-gc')", "js-flags",
       "--js-flags=--expose-gc", "--expose-gc"},
      {"cl.appendSwitch('lang', 'pt-BR \\u00e7')", "lang",
       "--lang=pt-BR \xc3\xa7", "pt-BR \xc3\xa7"},
      {"cl.appendSwitch('remote-debugging-port', 9222)",
       "remote-debugging-port", "--remote-debugging-port", ""},
      {"cl.appendSwitch('no-sandbox')", "no-sandbox", "--no-sandbox", ""},
      {"cl.appendSwitch('bare-undefined', undefined)", "bare-undefined",
       "--bare-undefined", ""},
      {"cl.appendSwitch('bare-object', {})", "bare-object", "--bare-object",
       ""},
      {"cl.appendSwitch('empty-value', '')", "empty-value", "--empty-value",
       ""},
  };
  // The rows run in order on one command line. `log-net-log` comes twice, and after the second,
  // bare append its value must be empty and no longer net.json.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The comma operator drops the result of the call and yields 'ok', which is reached if the
    // call did not throw.
    EXPECT_EQ(Run(std::string(c.call) + ", 'ok'"), "ok");
    const base::CommandLine* command_line =
        base::CommandLine::ForCurrentProcess();
    EXPECT_TRUE(command_line->HasSwitch(c.name));
    EXPECT_EQ(command_line->GetSwitchValueNative(c.name), c.value);
    EXPECT_TRUE(ArgvContains(c.argv_entry));
    const std::string name = std::string("'") + c.name + "'";
    EXPECT_EQ(Run("cl.hasSwitch(" + name + ")"), "true");
    // JSON.stringify makes an empty value visible as a pair of quotes. The expected text is built
    // without escaping, which works because none of the values needs it.
    EXPECT_EQ(Run("JSON.stringify(cl.getSwitchValue(" + name + "))"),
              std::string("\"") + c.value + "\"");
  }
}

TEST_F(CommonBindingsTest, SwitchesAddedNativelyAreSeenAndRemoved) {
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  command_line->AppendSwitchASCII("kestrune-test-valued", "v1");
  command_line->AppendSwitch("kestrune-test-bare");
  EXPECT_EQ(Run("cl.getSwitchValue('kestrune-test-valued')"), "v1");
  // A bare switch reads as an empty string, just as an absent one does below, so hasSwitch is what
  // tells them apart.
  EXPECT_EQ(Run("JSON.stringify(cl.getSwitchValue('kestrune-test-bare'))"),
            "\"\"");
  EXPECT_EQ(Run("JSON.stringify([cl.hasSwitch('kestrune-test-absent'),"
                "  cl.getSwitchValue('kestrune-test-absent')])"),
            "[false,\"\"]");

  // Removing the absent switch sits between the other steps to show that it neither throws nor
  // disturbs them.
  EXPECT_EQ(Run("cl.removeSwitch('kestrune-test-valued');"
                "cl.removeSwitch('kestrune-test-absent');"
                "cl.hasSwitch('kestrune-test-valued')"),
            "false");
  EXPECT_FALSE(command_line->HasSwitch("kestrune-test-valued"));
  // The switch has to leave argv as well as the lookup table, because argv is a separate list of
  // entries.
  EXPECT_FALSE(ArgvContains("--kestrune-test-valued=v1"));
  EXPECT_TRUE(command_line->HasSwitch("kestrune-test-bare"));
}

TEST_F(CommonBindingsTest, AppendArgumentGoesLastAndIsNoSwitch) {
  // The switch is appended after both arguments but must be placed ahead of them. The expected
  // order is the program name, `--after-args=x`, `doc one.txt`, `--not-a-switch`.
  EXPECT_EQ(Run("cl.appendArgument('doc one.txt');"
                "cl.appendArgument('--not-a-switch');"
                "cl.appendSwitch('after-args', 'x');"
                "cl.hasSwitch('not-a-switch')"),
            "false");
  const base::CommandLine* command_line =
      base::CommandLine::ForCurrentProcess();
  const auto& argv = command_line->argv();
  // This is an ASSERT because size() is unsigned: with fewer than two entries, size() - 2 would
  // wrap round to a huge index.
  ASSERT_GE(argv.size(), 2u);
  EXPECT_EQ(argv[argv.size() - 2], "doc one.txt");
  EXPECT_EQ(argv.back(), "--not-a-switch");
  EXPECT_EQ(command_line->GetSwitchValueNative("after-args"), "x");
}

// --- kestrune_common_environment --------------------------------------------

TEST_F(CommonBindingsTest, GetVarOfUnsetVariableIsNull) {
  // typeof null is 'object', so null is compared for explicitly; undefined or a string would show
  // up as its own type name.
  EXPECT_EQ(Run("const v = env.getVar('KESTRUNE_TEST_COMMON_ENV_UNSET');"
                "v === null ? 'null' : typeof v"),
            "null");
  EXPECT_EQ(Run("env.hasVar('KESTRUNE_TEST_COMMON_ENV_UNSET')"), "false");
  // Removing what is not there succeeds.
  EXPECT_EQ(Run("env.unSetVar('KESTRUNE_TEST_COMMON_ENV_UNSET')"), "true");
}

TEST_F(CommonBindingsTest, EmptyVariableIsSet) {
  EXPECT_EQ(Run("env.setVar('KESTRUNE_TEST_COMMON_ENV_EMPTY', '')"), "true");
  EXPECT_EQ(Run("env.hasVar('KESTRUNE_TEST_COMMON_ENV_EMPTY')"), "true");
  EXPECT_EQ(Run("JSON.stringify(env.getVar('KESTRUNE_TEST_COMMON_ENV_EMPTY'))"),
            "\"\"");
  // The variable starts out non-empty so that the comparison below proves GetVar wrote an empty
  // value into it.
  std::string value = "not read";
  EXPECT_TRUE(base::Environment::Create()->GetVar(
      "KESTRUNE_TEST_COMMON_ENV_EMPTY", &value));
  EXPECT_EQ(value, "");
}

TEST_F(CommonBindingsTest, SetVarReachesChildProcesses) {
  EXPECT_EQ(Run("env.setVar('KESTRUNE_TEST_COMMON_ENV_SET', 'first')"), "true");
  // Setting the name a second time must replace the first value. The space in the new one checks
  // that it arrives whole.
  EXPECT_EQ(Run("env.setVar('KESTRUNE_TEST_COMMON_ENV_SET', 'two words')"),
            "true");
  EXPECT_EQ(Run("env.getVar('KESTRUNE_TEST_COMMON_ENV_SET')"), "two words");
  // A child inherits the real process environment, so this shows that setVar changed more than a
  // copy kept for script.
  EXPECT_EQ(ChildSees("KESTRUNE_TEST_COMMON_ENV_SET"), "two words");

  EXPECT_EQ(Run("env.unSetVar('KESTRUNE_TEST_COMMON_ENV_SET')"), "true");
  EXPECT_EQ(Run("env.hasVar('KESTRUNE_TEST_COMMON_ENV_SET')"), "false");
  // Empty output alone would also fit a variable set to nothing; the hasVar check before it rules
  // that out.
  EXPECT_EQ(ChildSees("KESTRUNE_TEST_COMMON_ENV_SET"), "");
}

TEST_F(CommonBindingsTest, SetVarRefusesWhatTheEnvironmentCannotHold) {
  // The process environment stores NUL-terminated NAME=value strings. It has no way to hold an
  // empty name, a name with an equals sign or a value with a NUL in it.
  EXPECT_EQ(Run("JSON.stringify([env.setVar('', 'x'), env.setVar('A=B', 'x'),"
                "  env.setVar('KESTRUNE_TEST_COMMON_ENV_SET', 'a\\0b')])"),
            "[false,false,false]");
  // The value with the NUL must be refused outright and not stored cut down to `a`.
  EXPECT_EQ(Run("env.hasVar('KESTRUNE_TEST_COMMON_ENV_SET')"), "false");
}

// --- Argument errors --------------------------------------------------------

TEST_F(CommonBindingsTest, MissingOrWrongArgumentsThrow) {
  // Argument positions in the messages count from zero, so a wrong second argument is reported at
  // index 1.
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"cl.hasSwitch()", "Insufficient number of arguments."},
      {"cl.getSwitchValue()", "Insufficient number of arguments."},
      {"cl.appendSwitch()", "Insufficient number of arguments."},
      {"cl.removeSwitch()", "Insufficient number of arguments."},
      {"cl.appendArgument()", "Insufficient number of arguments."},
      {"cl.appendSwitch(5, 'x')", "Error processing argument at index 0"},
      {"cl.appendArgument({})", "Error processing argument at index 0"},
      {"env.getVar()", "Insufficient number of arguments."},
      {"env.hasVar()", "Insufficient number of arguments."},
      {"env.setVar('KESTRUNE_TEST_COMMON_ENV_SET')",
       "Insufficient number of arguments."},
      {"env.setVar('KESTRUNE_TEST_COMMON_ENV_SET', 1)",
       "Error processing argument at index 1"},
      {"env.unSetVar()", "Insufficient number of arguments."},
      {"env.getVar(null)", "Error processing argument at index 0"},
  };
  // The copy is compared after the loop to show that no failing call altered the command line
  // before it threw.
  const std::vector<std::string> argv_before =
      base::CommandLine::ForCurrentProcess()->argv();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The error's class name goes in front of its message, so one comparison covers both the type
    // and the text.
    const std::string result =
        Run(std::string("try { ") + c.call +
            "; 'no throw' } catch (e) { e.constructor.name + ': ' + "
            "e.message }");
    // A substring match leaves room for further detail in the message after the part given in the
    // table.
    EXPECT_THAT(result, HasSubstr(std::string("TypeError: ") + c.message));
  }
  EXPECT_EQ(base::CommandLine::ForCurrentProcess()->argv(), argv_before);
  // The number 1 passed as a value must not have been turned into a string and stored.
  EXPECT_EQ(Run("env.hasVar('KESTRUNE_TEST_COMMON_ENV_SET')"), "false");
}

// --- kestrune_common_features -----------------------------------------------

TEST_F(CommonBindingsTest, FeatureValues) {
  // These are the fixed answers expected from the binding, so a change to one of the features
  // needs its row changed with it.
  struct Case {
    const char* function;
    const char* result;
  } cases[] = {
      {"isBuiltinSpellCheckerEnabled", "true"},
      {"isPDFViewerEnabled", "true"},
      {"isFakeLocationProviderEnabled", "false"},
      {"isViewApiEnabled", "true"},
      {"isPrintingEnabled", "true"},
      {"isComponentBuild", "false"},
      {"isExtensionsEnabled", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    // Extra arguments are ignored; the answer is a real boolean.
    EXPECT_EQ(Run(std::string("(r => typeof r === 'boolean' ? String(r) : 'not "
                              "bool')(features.") +
                  c.function + "('ignored'))"),
              c.result);
  }
}

}  // namespace
}  // namespace kestrune
