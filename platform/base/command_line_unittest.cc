/*
 * Exercises command-line parsing, editing and process-wide setup through the public interface,
 * with no fixture, so the tests build their own objects. Parsing is table-driven and feeds argv()
 * back through the parser, because a child process started with that vector must see the same
 * switches and arguments. The editing tests compare the whole argv() vector, which pins down
 * element order as well as content. The last test works on the single process-wide instance, so it
 * saves the runner's command line first and puts it back at the end.
 */
#include "base/command_line.h"

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "gtest/gtest.h"

namespace base {
namespace {

using StringVector = CommandLine::StringVector;
using SwitchMap = CommandLine::SwitchMap;

// One parsing example: the input vector, then the switch map and argument list expected from it.
// The loop also checks the program name, so argv must start with "prog" in any row added.
struct ParseCase {
  const char* name;
  StringVector argv;
  SwitchMap switches;
  StringVector args;
};

TEST(CommandLineTest, ParsesSwitchesAndArguments) {
  const ParseCase kCases[] = {
      {"long and short prefixes",
       {"prog", "--foo", "-bar"},
       {{"foo", ""}, {"bar", ""}},
       {}},
      {"value splits at the first equals",
       {"prog", "--a=b=c"},
       {{"a", "b=c"}},
       {}},
      {"empty value", {"prog", "--x="}, {{"x", ""}}, {}},
      {"short switch with value", {"prog", "-x=1"}, {{"x", "1"}}, {}},
      {"last duplicate wins",
       {"prog", "--v=1", "-v=2", "--v=3"},
       {{"v", "3"}},
       {}},
      {"names are case-sensitive",
       {"prog", "--Foo=1", "--foo=2"},
       {{"Foo", "1"}, {"foo", "2"}},
       {}},
      {"lone dash is an argument", {"prog", "-"}, {}, {"-"}},
      {"double dash ends switches",
       {"prog", "--a", "--", "--not-a-switch", "-b", "file"},
       {{"a", ""}},
       {"--not-a-switch", "-b", "file"}},
      {"only the first double dash is dropped from args",
       {"prog", "--", "x", "--"},
       {},
       {"x", "--"}},
      {"switches and arguments interleave",
       {"prog", "one", "--s=v", "two", "-t"},
       {{"s", "v"}, {"t", ""}},
       {"one", "two"}},
      {"nameless switch is an argument", {"prog", "--=x"}, {}, {"--=x"}},
      {"elements are trimmed",
       {"prog", " --w=1 ", "\targ\n"},
       {{"w", "1"}},
       {"arg"}},
      {"value may contain spaces and dashes",
       {"prog", "--opt=a b --c"},
       {{"opt", "a b --c"}},
       {}},
      {"program only", {"prog"}, {}, {}},
  };
  for (const ParseCase& c : kCases) {
    // Adds the row's name to failure messages, since the expectations are shared by the whole
    // table.
    SCOPED_TRACE(c.name);
    CommandLine cl(c.argv);
    EXPECT_EQ(c.switches, cl.GetSwitches());
    EXPECT_EQ(c.args, cl.GetArgs());
    EXPECT_EQ(FilePath("prog"), cl.GetProgram());

    // Parsing argv() again must give the same result, which is what a child
    // process launched with it would see.
    CommandLine reparsed(cl.argv());
    // Holds because argv() keeps the "--". For "--a -- -b" the reparse still reads -b as an
    // argument; without the marker it would become a switch.
    EXPECT_EQ(c.switches, reparsed.GetSwitches());
    EXPECT_EQ(c.args, reparsed.GetArgs());
  }
}

TEST(CommandLineTest, ArgcArgvConstructorMatchesVectorConstructor) {
  // The count passed is 3, so the terminating null pointer is not an element.
  const char* const argv[] = {"/bin/app", "--k=v", "file", nullptr};
  CommandLine cl(3, argv);
  EXPECT_EQ(FilePath("/bin/app"), cl.GetProgram());
  EXPECT_EQ("v", cl.GetSwitchValueASCII("k"));
  EXPECT_EQ(StringVector({"file"}), cl.GetArgs());

  // With a count of zero the null array must not be read, and the program comes out as an empty
  // path.
  CommandLine empty(0, nullptr);
  EXPECT_TRUE(empty.GetProgram().empty());
  EXPECT_TRUE(empty.GetSwitches().empty());
}

TEST(CommandLineTest, SwitchLookup) {
  // The value of u is the two UTF-8 bytes of one accented letter, so it is valid text but not
  // ASCII.
  CommandLine cl(
      StringVector{"prog", "--path=/tmp/x", "--flag", "--u=\xC3\xA9"});
  EXPECT_TRUE(cl.HasSwitch("flag"));
  EXPECT_FALSE(cl.HasSwitch("--flag"));  // Names are given without prefix.
  EXPECT_FALSE(cl.HasSwitch("Flag"));
  // A switch without a value and a missing switch both read as "", so only HasSwitch() tells them
  // apart.
  EXPECT_EQ("", cl.GetSwitchValueASCII("flag"));
  EXPECT_EQ("", cl.GetSwitchValueASCII("missing"));
  EXPECT_EQ(FilePath("/tmp/x"), cl.GetSwitchValuePath("path"));
  // Non-ASCII values are only available natively.
  EXPECT_EQ("", cl.GetSwitchValueASCII("u"));
  EXPECT_EQ("\xC3\xA9", cl.GetSwitchValueNative("u"));
}

TEST(CommandLineTest, AppendedSwitchesGoBeforeArguments) {
  // The "-arg2" element follows "--", so it counts as an argument despite its dash.
  CommandLine cl(StringVector{"prog", "--first", "arg1", "--", "-arg2"});
  cl.AppendSwitch("second");
  cl.AppendSwitchASCII("third", "3");
  cl.AppendSwitch("-short");
  cl.AppendSwitchPath("dir", FilePath("/a b"));
  cl.AppendArg("arg3");

  // Appended switches land after --first and before arg1, while arg3 goes to the very end, behind
  // the "--". The "-short" switch keeps its single dash, whereas bare names gain two.
  EXPECT_EQ(StringVector({"prog", "--first", "--second", "--third=3", "-short",
                          "--dir=/a b", "arg1", "--", "-arg2", "arg3"}),
            cl.argv());
  EXPECT_EQ(StringVector({"arg1", "-arg2", "arg3"}), cl.GetArgs());
  EXPECT_TRUE(cl.HasSwitch("short"));
  EXPECT_EQ("/a b", cl.GetSwitchValueNative("dir"));
  EXPECT_EQ(
      "prog --first --second --third=3 -short --dir=/a b arg1 -- -arg2 arg3",
      cl.GetCommandLineString());
  EXPECT_EQ("--first --second --third=3 -short --dir=/a b arg1 -- -arg2 arg3",
            cl.GetArgumentsString());
}

TEST(CommandLineTest, AppendSwitchReplacesValueButKeepsBothInArgv) {
  CommandLine cl(CommandLine::NO_PROGRAM);
  cl.AppendSwitchASCII("x", "1");
  cl.AppendSwitchASCII("x", "2");
  EXPECT_EQ("2", cl.GetSwitchValueASCII("x"));
  // Element 0 is the empty program slot, present even with NO_PROGRAM, so switches start at index
  // 1.
  EXPECT_EQ(StringVector({"", "--x=1", "--x=2"}), cl.argv());
  // The last one also wins when argv() is parsed again.
  EXPECT_EQ("2", CommandLine(cl.argv()).GetSwitchValueASCII("x"));

  cl.AppendSwitch("");  // Nameless: ignored.
  EXPECT_EQ(3u, cl.argv().size());
}

TEST(CommandLineTest, RemoveSwitch) {
  // Parsing has already moved "arg" behind the switches, giving prog, --a=1, -b, --a=2, --c, arg,
  // --, --a before anything is removed.
  CommandLine cl(
      StringVector{"prog", "--a=1", "arg", "-b", "--a=2", "--c", "--", "--a"});
  cl.RemoveSwitch("a");
  EXPECT_FALSE(cl.HasSwitch("a"));
  EXPECT_TRUE(cl.HasSwitch("b"));
  EXPECT_TRUE(cl.HasSwitch("c"));
  // Every occurrence goes; the "--a" after "--" is an argument and stays.
  EXPECT_EQ(StringVector({"prog", "-b", "--c", "arg", "--", "--a"}), cl.argv());
  EXPECT_EQ(StringVector({"arg", "--a"}), cl.GetArgs());

  cl.RemoveSwitch("absent");
  // Removing an unknown name leaves the six elements from the previous step alone.
  EXPECT_EQ(6u, cl.argv().size());

  // Switch insertion still lands right before the arguments.
  cl.AppendSwitch("d");
  // Two switches were removed, so the boundary before the arguments had to move back by two. A
  // stale boundary would put --d among the arguments.
  EXPECT_EQ(StringVector({"prog", "-b", "--c", "--d", "arg", "--", "--a"}),
            cl.argv());
}

TEST(CommandLineTest, CopySwitchesAndAppendArguments) {
  CommandLine source(
      StringVector{"src", "--keep=1", "--drop", "--flag", "file", "--", "-x"});
  CommandLine target(FilePath("dest"));
  // "missing" is not in the source and is skipped rather than added without a value.
  target.CopySwitchesFrom(source, {"keep", "flag", "missing"});
  EXPECT_EQ(StringVector({"dest", "--keep=1", "--flag"}), target.argv());
  // A plain array selects the span overload; the braced list above selects the initializer_list
  // one.
  static const char* const kMore[] = {"drop"};
  target.CopySwitchesFrom(source, kMore);
  EXPECT_EQ(StringVector({"dest", "--keep=1", "--flag", "--drop"}),
            target.argv());

  CommandLine merged(StringVector{"m", "own"});
  merged.AppendArguments(source, /*include_program=*/false);
  EXPECT_EQ(FilePath("m"), merged.GetProgram());
  EXPECT_TRUE(merged.HasSwitch("drop"));
  // The source's "--" is honoured while merging, so "-x" arrives as an argument and not as a
  // switch named x.
  EXPECT_EQ(StringVector({"own", "file", "-x"}), merged.GetArgs());

  // The source here holds nothing but a program, so the call changes only the program name.
  merged.AppendArguments(CommandLine(FilePath("other")),
                         /*include_program=*/true);
  EXPECT_EQ(FilePath("other"), merged.GetProgram());
}

TEST(CommandLineTest, PrependWrapper) {
  CommandLine cl(StringVector{"prog", "--a", "arg"});
  // The double space and the trailing space would yield empty pieces, which must not become
  // elements of argv().
  cl.PrependWrapper("gdb  --args ");
  EXPECT_EQ(StringVector({"gdb", "--args", "prog", "--a", "arg"}), cl.argv());
  // The wrapper's own "--args" is not one of the program's switches.
  cl.RemoveSwitch("a");
  cl.AppendSwitch("b");
  // The two wrapper words shift the program to index 2 and the switches to index 3. Removing and
  // appending must use the shifted positions to leave "--args" alone.
  EXPECT_EQ(StringVector({"gdb", "--args", "prog", "--b", "arg"}), cl.argv());
  EXPECT_EQ(StringVector({"arg"}), cl.GetArgs());

  cl.PrependWrapper("");
  // An empty wrapper has no words, so the five elements stay as they are.
  EXPECT_EQ(5u, cl.argv().size());
}

TEST(CommandLineTest, CurrentProcess) {
  // Keep whatever the test runner set up, and restore it afterwards.
  const bool was_initialized = CommandLine::InitializedForCurrentProcess();
  // Holds a copy, because Reset() destroys the object that owns the original vector.
  StringVector saved;
  if (was_initialized)
    saved = CommandLine::ForCurrentProcess()->argv();
  CommandLine::Reset();

  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());
  // Early callers get an empty command line that Init() fills in place.
  CommandLine* early = CommandLine::ForCurrentProcess();
  // Stops the test here on null, as the following lines dereference the pointer.
  ASSERT_NE(nullptr, early);
  EXPECT_TRUE(early->GetSwitches().empty());

  const char* const argv[] = {"app", "--mode=test", "x"};
  EXPECT_TRUE(CommandLine::Init(3, argv));
  EXPECT_TRUE(CommandLine::InitializedForCurrentProcess());
  // The address must not change across Init(), so that the value read through the early pointer
  // below is the new one.
  EXPECT_EQ(early, CommandLine::ForCurrentProcess());
  EXPECT_EQ("test", early->GetSwitchValueASCII("mode"));

  const char* const other[] = {"other", "--mode=again"};
  // A second Init() is refused and must leave mode at "test" rather than "again".
  EXPECT_FALSE(CommandLine::Init(2, other));
  EXPECT_EQ("test",
            CommandLine::ForCurrentProcess()->GetSwitchValueASCII("mode"));

  // From here on the early pointer refers to a destroyed object, so the checks below fetch the
  // instance afresh.
  CommandLine::Reset();
  EXPECT_FALSE(CommandLine::InitializedForCurrentProcess());
  EXPECT_TRUE(CommandLine::Init(2, other));
  EXPECT_EQ("again",
            CommandLine::ForCurrentProcess()->GetSwitchValueASCII("mode"));

  // Init() refuses to replace an existing command line, so the test's own one must go before the
  // saved one is restored.
  CommandLine::Reset();
  if (was_initialized) {
    // Borrows the character data of the saved strings, which therefore have to stay alive and
    // unmodified until Init() returns.
    std::vector<const char*> raw;
    for (const std::string& s : saved)
      raw.push_back(s.c_str());
    ASSERT_TRUE(CommandLine::Init(static_cast<int>(raw.size()), raw.data()));
  }
}

}  // namespace
}  // namespace base
