/*
 * Holds a command line as a vector of elements and, beside it, a map from switch names to values.
 * The vector keeps a fixed layout: the program (after any wrapper), then the switches from
 * begin_switches_ up to begin_args_, then the arguments. Parsing sorts each element into
 * AppendSwitchNative or AppendArgNative, and the code that adds or removes switches updates map,
 * vector and positions together. One process-wide instance is kept in an atomic pointer; Init()
 * fills it, and it is created empty if somebody asks earlier.
 */
#include "base/command_line.h"

#include <algorithm>
#include <atomic>

#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace base {

namespace {

using StringType = CommandLine::StringType;
using StringPieceType = CommandLine::StringPieceType;

// Longest first, so "--x" is not taken as "-" plus "-x".
constexpr std::string_view kSwitchPrefixes[] = {"--", "-"};
constexpr std::string_view kSwitchTerminator = "--";
constexpr char kSwitchValueSeparator = '=';

// Gives 2 for "--x", 1 for "-x" and 0 for anything without a prefix.
size_t GetSwitchPrefixLength(StringPieceType string) {
  for (std::string_view prefix : kSwitchPrefixes) {
    if (string.substr(0, prefix.size()) == prefix)
      return prefix.size();
  }
  return 0;
}

// Splits a switch element into "--name" (prefix kept) and its value.
// Returns false if `string` is not a switch.
bool IsSwitch(StringPieceType string,
              StringType* switch_string,
              StringType* switch_value) {
  // Cleared first, so both outputs are empty whenever the function returns false.
  switch_string->clear();
  switch_value->clear();
  const size_t prefix_length = GetSwitchPrefixLength(string);
  // A bare "-" or "--" has a prefix but no name, so it counts as an argument.
  if (prefix_length == 0 || prefix_length == string.size())
    return false;

  // The first '=' splits the element: "--a=b=c" becomes "--a" and "b=c". Without one, the position
  // is npos and substr() below takes the whole string.
  const size_t equals_position = string.find(kSwitchValueSeparator);
  // "--=x" names nothing; keep it as an argument rather than lose it.
  if (equals_position == prefix_length)
    return false;
  *switch_string = StringType(string.substr(0, equals_position));
  if (equals_position != StringPieceType::npos)
    *switch_value = StringType(string.substr(equals_position + 1));
  return true;
}

// The prefix does not matter for the match: "-x" and "--x=1" both have the key "x".
bool IsSwitchWithKey(StringPieceType string, StringPieceType key) {
  StringType switch_string;
  StringType switch_value;
  if (!IsSwitch(string, &switch_string, &switch_value))
    return false;
  return StringPieceType(switch_string)
             .substr(GetSwitchPrefixLength(switch_string)) == key;
}

// The process-wide instance. `g_explicitly_initialized` tells an Init()'d
// command line from the empty one handed out to early callers.
std::atomic<CommandLine*> g_current_process_commandline{nullptr};
std::atomic<bool> g_explicitly_initialized{false};

// Creates the instance without a lock. Threads that race here may each build one, but only one is
// published and the others are deleted, so all callers get the same pointer.
CommandLine* GetOrCreateCurrentProcessCommandLine() {
  CommandLine* current = g_current_process_commandline.load();
  if (current)
    return current;
  CommandLine* fresh = new CommandLine(CommandLine::NO_PROGRAM);
  if (g_current_process_commandline.compare_exchange_strong(current, fresh))
    return fresh;
  // Another thread got there first; `current` now holds its instance.
  delete fresh;
  return current;
}

}  // namespace

// Each of these constructors starts with one empty element, the program slot. Code that reads
// argv_[0] or starts at argv_.begin() + 1 depends on it being there.
CommandLine::CommandLine(NoProgram no_program)
    : argv_(1), begin_switches_(1), begin_args_(1) {}

CommandLine::CommandLine(const FilePath& program)
    : argv_(1), begin_switches_(1), begin_args_(1) {
  SetProgram(program);
}

CommandLine::CommandLine(int argc, const CharType* const* argv)
    : argv_(1), begin_switches_(1), begin_args_(1) {
  InitFromArgv(argc, argv);
}

CommandLine::CommandLine(const StringVector& argv)
    : argv_(1), begin_switches_(1), begin_args_(1) {
  InitFromArgv(argv);
}

// Memberwise copying is enough because the section boundaries are kept as positions, not as
// iterators into the other vector.
CommandLine::CommandLine(const CommandLine& other) = default;
CommandLine& CommandLine::operator=(const CommandLine& other) = default;
CommandLine::CommandLine(CommandLine&& other) noexcept = default;
CommandLine& CommandLine::operator=(CommandLine&& other) noexcept = default;
CommandLine::~CommandLine() = default;

// static
bool CommandLine::Init(int argc, const char* const* argv) {
  // The exchange lets exactly one caller go on; later calls return false and leave the command
  // line as it is.
  if (g_explicitly_initialized.exchange(true))
    return false;
  // Fills the existing instance in place, so a pointer handed out before Init() stays valid and
  // sees the parsed values.
  GetOrCreateCurrentProcessCommandLine()->InitFromArgv(argc, argv);
  return true;
}

// static
void CommandLine::Reset() {
  // Pointers obtained from ForCurrentProcess() dangle after this. Clearing the flag as well lets
  // Init() run again.
  delete g_current_process_commandline.exchange(nullptr);
  g_explicitly_initialized.store(false);
}

// static
CommandLine* CommandLine::ForCurrentProcess() {
  CommandLine* current = g_current_process_commandline.load();
  if (current)
    return current;
  // Logged only when there is no instance yet; once the empty one exists, later calls return it
  // silently.
  LOG(ERROR) << "CommandLine::ForCurrentProcess() called before Init()";
  return GetOrCreateCurrentProcessCommandLine();
}

// static
bool CommandLine::InitializedForCurrentProcess() {
  return g_explicitly_initialized.load();
}

// A null `argv` gives an empty command line, and null entries are skipped.
void CommandLine::InitFromArgv(int argc, const CharType* const* argv) {
  StringVector new_argv;
  for (int i = 0; argv && i < argc; ++i) {
    if (argv[i])
      new_argv.emplace_back(argv[i]);
  }
  InitFromArgv(new_argv);
}

// Discards the previous contents before reading `argv`, which therefore must not be this object's
// own vector.
void CommandLine::InitFromArgv(const StringVector& argv) {
  argv_ = StringVector(1);
  switches_.clear();
  begin_switches_ = 1;
  begin_args_ = 1;
  SetProgram(argv.empty() ? FilePath() : FilePath(argv[0]));
  // Takes the whole vector, as the parsing loop skips element 0 itself.
  AppendSwitchesAndArguments(argv);
}

StringType CommandLine::GetCommandLineString() const {
  StringType string(argv_[0]);
  StringType params(GetArgumentsString());
  if (!params.empty()) {
    string.push_back(' ');
    string.append(params);
  }
  return string;
}

StringType CommandLine::GetArgumentsString() const {
  // Elements are joined without quoting, so one that contains a space looks like two in the
  // result.
  return JoinString(StringVector(argv_.begin() + 1, argv_.end()), " ");
}

FilePath CommandLine::GetProgram() const {
  // After PrependWrapper() this is the first word of the wrapper, not the wrapped program.
  return FilePath(argv_[0]);
}

void CommandLine::SetProgram(const FilePath& program) {
  argv_[0] = StringType(TrimWhitespaceASCII(program.value(), TRIM_ALL));
}

// Names are stored without a prefix, so ask for "x"; "--x" is not found.
bool CommandLine::HasSwitch(std::string_view switch_string) const {
  return switches_.find(std::string(switch_string)) != switches_.end();
}

// A value that is not ASCII comes back empty, with a warning. Use the native or path getter for
// text that may hold other characters.
std::string CommandLine::GetSwitchValueASCII(
    std::string_view switch_string) const {
  StringType value = GetSwitchValueNative(switch_string);
  if (!IsStringASCII(value)) {
    LOG(WARNING) << "Value of switch (" << switch_string << ") must be ASCII.";
    return std::string();
  }
  return value;
}

FilePath CommandLine::GetSwitchValuePath(std::string_view switch_string) const {
  return FilePath(GetSwitchValueNative(switch_string));
}

StringType CommandLine::GetSwitchValueNative(
    std::string_view switch_string) const {
  // A missing switch and one without a value both give an empty string; HasSwitch() tells them
  // apart.
  auto result = switches_.find(std::string(switch_string));
  return result == switches_.end() ? StringType() : result->second;
}

void CommandLine::AppendSwitch(std::string_view switch_string) {
  AppendSwitchNative(switch_string, StringType());
}

void CommandLine::AppendSwitchPath(std::string_view switch_string,
                                   const FilePath& path) {
  AppendSwitchNative(switch_string, path.value());
}

// Accepts the name with or without a prefix and records it in both the map and the vector.
void CommandLine::AppendSwitchNative(std::string_view switch_string,
                                     StringPieceType value) {
  const size_t prefix_length = GetSwitchPrefixLength(switch_string);
  const std::string key(switch_string.substr(prefix_length));
  if (key.empty()) {
    LOG(ERROR) << "CommandLine: ignoring switch without a name";
    return;
  }
  // When a switch is repeated the last value wins here, while the vector keeps every occurrence:
  // after "--a=1" and "--a=2" the lookup gives "2" and both elements remain.
  switches_[key] = StringType(value);

  // A prefix that was given is kept, so "-x" stays "-x", whereas "x" becomes "--x".
  StringType combined_switch_string(switch_string);
  if (prefix_length == 0)
    combined_switch_string.insert(0, kSwitchPrefixes[0]);
  if (!value.empty()) {
    combined_switch_string.push_back(kSwitchValueSeparator);
    combined_switch_string.append(value);
  }
  // Goes behind the last switch and before the arguments, so it also stays ahead of a "--"
  // terminator. With "prog --a file" begin_args_ is 2; adding "b" gives "prog --a --b file" and 3.
  argv_.insert(argv_.begin() + static_cast<ptrdiff_t>(begin_args_),
               std::move(combined_switch_string));
  ++begin_args_;
}

void CommandLine::AppendSwitchASCII(std::string_view switch_string,
                                    std::string_view value_string) {
  AppendSwitchNative(switch_string, value_string);
}

// Expects the name without a prefix and removes every occurrence of the switch.
void CommandLine::RemoveSwitch(std::string_view switch_key_without_prefix) {
  if (switches_.erase(std::string(switch_key_without_prefix)) == 0)
    return;

  // The search is limited to the switch section, so an argument that merely looks like the switch,
  // such as one after "--", survives.
  auto switches_begin = argv_.begin() + static_cast<ptrdiff_t>(begin_switches_);
  auto switches_end = argv_.begin() + static_cast<ptrdiff_t>(begin_args_);
  auto expelled =
      std::remove_if(switches_begin, switches_end, [&](const StringType& arg) {
        return IsSwitchWithKey(arg, switch_key_without_prefix);
      });
  // Must be counted before erase(), which invalidates both iterators.
  begin_args_ -= static_cast<size_t>(switches_end - expelled);
  argv_.erase(expelled, switches_end);
}

// Copies only the switches that `source` has, in the order of the list. Each arrives once with its
// last value, written with "--".
void CommandLine::CopySwitchesFrom(const CommandLine& source,
                                   const std::vector<std::string>& switches) {
  for (const std::string& name : switches) {
    if (source.HasSwitch(name))
      AppendSwitchNative(name, source.GetSwitchValueNative(name));
  }
}

void CommandLine::CopySwitchesFrom(const CommandLine& source,
                                   std::span<const char* const> switches) {
  CopySwitchesFrom(source,
                   std::vector<std::string>(switches.begin(), switches.end()));
}

void CommandLine::CopySwitchesFrom(
    const CommandLine& source,
    std::initializer_list<const char*> switches) {
  CopySwitchesFrom(source,
                   std::vector<std::string>(switches.begin(), switches.end()));
}

CommandLine::StringVector CommandLine::GetArgs() const {
  // Works on a copy, so the terminator stays in argv_ and only the caller's list loses it. For
  // "prog a -- --b" the result is "a" and "--b".
  StringVector args(argv_.begin() + static_cast<ptrdiff_t>(begin_args_),
                    argv_.end());
  // Only the first "--" ended switch parsing; later ones are real arguments.
  auto switch_terminator =
      std::find(args.begin(), args.end(), kSwitchTerminator);
  if (switch_terminator != args.end())
    args.erase(switch_terminator);
  return args;
}

void CommandLine::AppendArg(std::string_view value) {
  AppendArgNative(value);
}

void CommandLine::AppendArgPath(const FilePath& value) {
  AppendArgNative(value.value());
}

// The value is not parsed: "--x" added here is an argument, and HasSwitch("x") does not find it.
void CommandLine::AppendArgNative(StringPieceType value) {
  argv_.emplace_back(value);
}

// The other command line is parsed again, so its switches join the switch section here, ahead of
// arguments already present, and override equal names in the map.
void CommandLine::AppendArguments(const CommandLine& other,
                                  bool include_program) {
  if (include_program)
    SetProgram(other.GetProgram());
  AppendSwitchesAndArguments(other.argv());
}

void CommandLine::PrependWrapper(StringPieceType wrapper) {
  if (wrapper.empty())
    return;
  StringVector wrapper_argv =
      SplitString(wrapper, " ", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY);
  argv_.insert(argv_.begin(), wrapper_argv.begin(), wrapper_argv.end());
  // The positions shift by the number of words inserted. Putting "wrap -q" before "prog --v" moves
  // begin_switches_ from 1 to 3 and begin_args_ from 2 to 4. The wrapper's own "-q" lies outside
  // the switch section and is not entered in the map.
  begin_switches_ += wrapper_argv.size();
  begin_args_ += wrapper_argv.size();
}

void CommandLine::AppendSwitchesAndArguments(const StringVector& argv) {
  bool parse_switches = true;
  // Element 0 is the program and is handled by the callers.
  for (size_t i = 1; i < argv.size(); ++i) {
    // Trimmed before the tests below, so " --a " is still recognized as a switch.
    StringType arg(TrimWhitespaceASCII(argv[i], TRIM_ALL));
    StringType switch_string;
    StringType switch_value;
    // Once false this stays false: the first "--" and everything behind it are stored as
    // arguments. In "prog --a -- --b", "a" becomes a switch while "--" and "--b" do not.
    parse_switches &= (arg != kSwitchTerminator);
    if (parse_switches && IsSwitch(arg, &switch_string, &switch_value))
      AppendSwitchNative(switch_string, switch_value);
    else
      AppendArgNative(arg);
  }
}

}  // namespace base
