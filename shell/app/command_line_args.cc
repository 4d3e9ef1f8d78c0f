#include "shell/app/command_line_args.h"

#include "base/command_line.h"

namespace kestrune {

namespace {

constexpr char kEnableSandbox[] = "enable-sandbox";
constexpr char kNoSandbox[] = "no-sandbox";

}  // namespace

bool IsSandboxEnabled(const base::CommandLine& command_line) {
  if (command_line.HasSwitch(kEnableSandbox))
    return true;
  return !command_line.HasSwitch(kNoSandbox);
}

}  // namespace kestrune
