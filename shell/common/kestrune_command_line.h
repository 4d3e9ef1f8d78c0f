#ifndef SHELL_COMMON_KESTRUNE_COMMAND_LINE_H_
#define SHELL_COMMON_KESTRUNE_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace kestrune {

// The process's raw argument vector, captured in main before the platform
// parses it, for Node (which needs the raw arguments), the relauncher and
// the app module.
class KestruneCommandLine {
 public:
  KestruneCommandLine() = delete;

  static void Init(int argc, char** argv);
  static const std::vector<std::string>& AsUtf8();
  // Replaces the stored list with the platform's process command line as it
  // is now, switches appended since start-up included.
  static void ResetFromCommandLine();
};

}  // namespace kestrune

#endif  // SHELL_COMMON_KESTRUNE_COMMAND_LINE_H_
