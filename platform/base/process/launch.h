#ifndef BASE_PROCESS_LAUNCH_H_
#define BASE_PROCESS_LAUNCH_H_

#include <string>
#include <utility>
#include <vector>

#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/process/process.h"

namespace base {

class CommandLine;

// Pairs of (descriptor in this process, number it gets in the child).
using FileHandleMappingVector = std::vector<std::pair<int, int>>;

struct LaunchOptions {
  // Run in the child between fork and exec, after every other setting has
  // been applied. Only async-signal-safe calls are allowed there: no
  // allocation, no locks, no logging.
  class PreExecDelegate {
   public:
    PreExecDelegate() = default;
    PreExecDelegate(const PreExecDelegate&) = delete;
    PreExecDelegate& operator=(const PreExecDelegate&) = delete;
    virtual void RunAsyncSafe() = 0;

   protected:
    virtual ~PreExecDelegate() = default;
  };

  LaunchOptions();
  LaunchOptions(const LaunchOptions&);
  LaunchOptions& operator=(const LaunchOptions&);
  ~LaunchOptions();

  // Wait for the child to exit before returning. The returned Process then
  // already holds the exit code.
  bool wait = false;

  // Changes to the inherited environment: a non-empty value sets the
  // variable, an empty one removes it.
  EnvironmentMap environment;
  // Start from an empty environment instead of this process's; `environment`
  // is applied on top.
  bool clear_environment = false;

  // Working directory of the child; empty keeps ours. A directory that
  // cannot be entered makes the launch fail.
  FilePath current_directory;

  // Descriptors handed to the child. Mappings may overlap (3->4 with 4->3
  // swaps them) and one source may go to several numbers. Apart from these
  // and stdin/stdout/stderr, every descriptor is closed in the child.
  FileHandleMappingVector fds_to_remap;

  // Make the child the leader of a new process group (see KillProcessGroup).
  bool new_process_group = false;

  // SIGKILL the child when the launching thread exits. The kernel ties this
  // to the thread, not the process: launch from a long-lived thread.
  bool kill_on_parent_death = false;

  // Unless set, the child runs with no_new_privs, so neither it nor its
  // descendants can gain privileges through set-user-id programs.
  bool allow_new_privs = false;

  // Not owned; must outlive the LaunchProcess() call.
  PreExecDelegate* pre_exec_delegate = nullptr;

  // Program to execute instead of argv[0]; argv[0] is still passed as is.
  // Without a '/', it is searched for in PATH like argv[0].
  FilePath real_path;
};

// Starts `argv[0]` (searched for in PATH when it has no '/': the child's PATH
// if the options set one, else ours, else "/bin:/usr/bin") with `argv`.
// Returns an invalid Process when the launch fails, including when the
// program is missing or cannot be executed or the child cannot be set up as
// asked; the reason is logged.
Process LaunchProcess(const std::vector<std::string>& argv,
                      const LaunchOptions& options);
Process LaunchProcess(const CommandLine& cmdline, const LaunchOptions& options);

// Runs a program to completion with stdin from /dev/null and returns its
// stdout in `output`. Output of any size is read while the program runs; the
// call returns once every process holding that stdout (the program and any
// descendant it left behind) has closed it.

// True only when the program ran and exited with code 0. stderr is
// discarded.
bool GetAppOutput(const CommandLine& cl, std::string* output);
bool GetAppOutput(const std::vector<std::string>& argv, std::string* output);

// Same, with stderr interleaved into `output`.
bool GetAppOutputAndError(const CommandLine& cl, std::string* output);
bool GetAppOutputAndError(const std::vector<std::string>& argv,
                          std::string* output);

// True when the program ran and was waited for, whatever its exit code;
// `exit_code` follows the convention of Process::WaitForExit().
bool GetAppOutputWithExitCode(const CommandLine& cl,
                              std::string* output,
                              int* exit_code);
bool GetAppOutputWithExitCode(const std::vector<std::string>& argv,
                              std::string* output,
                              int* exit_code);
bool GetAppOutputAndErrorWithExitCode(const std::vector<std::string>& argv,
                                      std::string* output,
                                      int* exit_code);

}  // namespace base

#endif  // BASE_PROCESS_LAUNCH_H_
