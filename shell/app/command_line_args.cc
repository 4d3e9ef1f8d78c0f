/*
 * Decides from two command-line switches whether a process is sandboxed, testing the enabling one
 * first so that it wins.
 */
#include "shell/app/command_line_args.h"

#include "base/command_line.h"
#include "content/public/common/content_switches.h"
#include "shell/common/kestrune_switches.h"

namespace kestrune {

bool IsSandboxEnabled(const base::CommandLine& command_line) {
  if (command_line.HasSwitch(switches::kEnableSandbox))
    return true;
  return !command_line.HasSwitch(switches::kNoSandbox);
}

}  // namespace kestrune
