#ifndef SHELL_BROWSER_RELAUNCHER_H_
#define SHELL_BROWSER_RELAUNCHER_H_

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "content/public/common/main_function_params.h"

// Starting a new instance of the application once this one has exited.
//
// The browser starts a relauncher process (this executable again, with
// "--type=relauncher") and waits until it reports that it is ready; from
// then on the application may quit whenever it likes. The relauncher waits
// for the browser to end, then starts the new instance and exits:
//
//   relauncher  --type=relauncher --no-sandbox [relauncher args] ---  argv...
//
// Everything after the first "---" is the new instance's argument list, its
// program first.
namespace relauncher {

// The separator between the relauncher's own arguments and the new
// instance's.
inline constexpr char kRelauncherArgSeparator[] = "---";
// The descriptor on which the relauncher finds the write end of the pipe
// through which it reports that it is ready.
inline constexpr int kRelauncherSyncFD = 3;

// Starts a relauncher for the argument list `argv` (program first) with
// this executable. Returns once the relauncher is ready, true then, false
// (and logged) when it could not be started or died before it was ready.
bool RelaunchApp(const std::vector<std::string>& argv);

// The same with a given relauncher program and arguments of its own.
bool RelaunchAppWithRelauncher(const base::FilePath& relauncher,
                               const std::vector<std::string>& relauncher_args,
                               const std::vector<std::string>& argv);

// The whole life of a relauncher process; its exit status: 0 when the new
// instance was started, 1 otherwise.
int RelauncherMain(const content::MainFunctionParams& main_parameters);

namespace internal {

// The relauncher's half of the hand-shake: arms a signal for the death of
// the parent, tells the parent through kRelauncherSyncFD that it is ready,
// and waits for the parent to be gone. Returns at once, without waiting,
// when any step fails (logged) or the parent has gone already.
void RelauncherSynchronizeWithParent();

// Starts `argv` detached from the relauncher: in a process group of its
// own, output to /dev/null, allowed to gain privileges. 0 when it started.
int LaunchProgram(const std::vector<std::string>& relauncher_args,
                  const std::vector<std::string>& argv);

}  // namespace internal

}  // namespace relauncher

#endif  // SHELL_BROWSER_RELAUNCHER_H_
