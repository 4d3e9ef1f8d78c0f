#ifndef BASE_COMMAND_LINE_H_
#define BASE_COMMAND_LINE_H_

#include <stddef.h>

#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"

namespace base {

// A program, its switches and its arguments.
//
// Parsing: an element starting with "--" or "-" (and longer than the
// prefix) is a switch; "--name=value" splits at the first '='. A lone "--"
// ends switch parsing: everything after it is an argument. A lone "-" is an
// argument. Names are case-sensitive and stored without prefix; for a
// repeated switch the last value wins. Each element is trimmed of ASCII
// whitespace.
//
// argv() keeps switches in front of the arguments: program, switches in the
// order they were parsed or appended, then the arguments (including a
// parsed "--", so that what follows it is still not a switch when argv() is
// handed to a child process).
class CommandLine {
 public:
  using StringType = std::string;
  using StringPieceType = std::string_view;
  using CharType = char;
  using StringVector = std::vector<StringType>;
  using SwitchMap = std::map<std::string, StringType>;

  enum NoProgram { NO_PROGRAM };
  explicit CommandLine(NoProgram no_program);
  explicit CommandLine(const FilePath& program);
  CommandLine(int argc, const CharType* const* argv);
  explicit CommandLine(const StringVector& argv);
  CommandLine(const CommandLine& other);
  CommandLine& operator=(const CommandLine& other);
  CommandLine(CommandLine&& other) noexcept;
  CommandLine& operator=(CommandLine&& other) noexcept;
  ~CommandLine();

  // Sets up the process-wide command line. Returns false (changing nothing)
  // if Init() already ran; call Reset() first to replace it.
  static bool Init(int argc, const char* const* argv);
  // Destroys the process-wide command line. For tests and shutdown.
  static void Reset();
  // The process-wide command line. If Init() has not run yet this is an
  // empty command line (logged as an error), which a later Init() fills in
  // place, so pointers obtained early stay valid.
  static CommandLine* ForCurrentProcess();
  static bool InitializedForCurrentProcess();

  // Replaces everything with the parse of `argv` (argv[0] is the program).
  void InitFromArgv(int argc, const CharType* const* argv);
  void InitFromArgv(const StringVector& argv);

  // The whole command line / everything after the program, joined with
  // spaces. Meant for logs: elements are not quoted.
  StringType GetCommandLineString() const;
  StringType GetArgumentsString() const;

  const StringVector& argv() const { return argv_; }

  FilePath GetProgram() const;
  void SetProgram(const FilePath& program);

  // `switch_string` is the name without prefix.
  bool HasSwitch(std::string_view switch_string) const;
  // Empty if the value is not ASCII.
  std::string GetSwitchValueASCII(std::string_view switch_string) const;
  FilePath GetSwitchValuePath(std::string_view switch_string) const;
  StringType GetSwitchValueNative(std::string_view switch_string) const;
  const SwitchMap& GetSwitches() const { return switches_; }

  // Adds a switch in front of the arguments. `switch_string` may carry its
  // own "-" or "--" prefix, which is kept in argv(); otherwise "--" is used.
  // An empty value adds "--name" without "=".
  void AppendSwitch(std::string_view switch_string);
  void AppendSwitchPath(std::string_view switch_string, const FilePath& path);
  void AppendSwitchNative(std::string_view switch_string,
                          StringPieceType value);
  void AppendSwitchASCII(std::string_view switch_string,
                         std::string_view value_string);

  // Removes every occurrence of the switch (name without prefix).
  void RemoveSwitch(std::string_view switch_key_without_prefix);

  // Copies the listed switches, with their values, when `source` has them.
  void CopySwitchesFrom(const CommandLine& source,
                        const std::vector<std::string>& switches);
  void CopySwitchesFrom(const CommandLine& source,
                        std::span<const char* const> switches);
  void CopySwitchesFrom(const CommandLine& source,
                        std::initializer_list<const char*> switches);

  // Arguments, without the "--" that ended switch parsing.
  StringVector GetArgs() const;

  // Appends an argument as is. It is not protected from being read as a
  // switch by whoever parses argv() later.
  void AppendArg(std::string_view value);
  void AppendArgPath(const FilePath& value);
  void AppendArgNative(StringPieceType value);

  // Parses `other`'s switches and arguments into this one; also takes its
  // program when `include_program` is set.
  void AppendArguments(const CommandLine& other, bool include_program);

  // Puts a wrapper command such as "gdb --args" or "valgrind" in front of
  // the program. The wrapper is split at spaces; empty pieces are dropped.
  void PrependWrapper(StringPieceType wrapper);

 private:
  void AppendSwitchesAndArguments(const StringVector& argv);

  // argv_[0] is the program, or the first word of a wrapper; the program
  // then sits at begin_switches_ - 1. Switches take
  // [begin_switches_, begin_args_) and arguments the rest.
  StringVector argv_;
  SwitchMap switches_;
  size_t begin_switches_;
  size_t begin_args_;
};

}  // namespace base

#endif  // BASE_COMMAND_LINE_H_
