#ifndef SHELL_APP_COMMAND_LINE_ARGS_H_
#define SHELL_APP_COMMAND_LINE_ARGS_H_

namespace base {
class CommandLine;
}

namespace kestrune {

// Whether the process runs sandboxed: "enable-sandbox" (any value) turns it
// on even next to "no-sandbox"; otherwise it is on unless "no-sandbox" is
// present.
bool IsSandboxEnabled(const base::CommandLine& command_line);

}  // namespace kestrune

#endif  // SHELL_APP_COMMAND_LINE_ARGS_H_
