/*
 * Builds the relauncher's command line, starts that process and waits on a pipe for its ready
 * byte; the main function that runs inside the relauncher is here as well. The two halves meet
 * through the argument list and the pipe: RelauncherMain takes the list apart in the order in
 * which RelaunchAppWithRelauncher puts it together, so a change to one needs the same change in
 * the other. In the relauncher, the wait for the parent's end comes before the launch.
 */
#include "shell/browser/relauncher.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "base/files/scoped_file.h"
#include "base/logging.h"
#include "base/path_service.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/process/launch.h"
#include "content/public/common/content_paths.h"
#include "content/public/common/content_switches.h"
#include "shell/common/kestrune_command_line.h"
#include "shell/common/kestrune_switches.h"

namespace relauncher {

bool RelaunchApp(const std::vector<std::string>& argv) {
  base::FilePath child_path;
  if (!base::PathService::Get(content::CHILD_PROCESS_EXE, &child_path)) {
    LOG(ERROR) << "No CHILD_PROCESS_EXE";
    return false;
  }
  return RelaunchAppWithRelauncher(child_path, {}, argv);
}

bool RelaunchAppWithRelauncher(const base::FilePath& relauncher,
                               const std::vector<std::string>& relauncher_args,
                               const std::vector<std::string>& argv) {
  std::vector<std::string> relaunch_argv = {
      relauncher.value(),
      std::string("--") + switches::kProcessType + "=" +
          switches::kRelauncherProcess,
      std::string("--") + switches::kNoSandbox};
  // These must not contain the separator: RelauncherMain splits at the first one and would take
  // the rest for the new instance's program.
  relaunch_argv.insert(relaunch_argv.end(), relauncher_args.begin(),
                       relauncher_args.end());
  relaunch_argv.push_back(kRelauncherArgSeparator);
  relaunch_argv.insert(relaunch_argv.end(), argv.begin(), argv.end());

  int pipe_fds[2];
  // Close-on-exec keeps both ends out of unrelated child processes; a stray copy of the write end
  // would keep the read below from ending when the relauncher dies.
  if (HANDLE_EINTR(pipe2(pipe_fds, O_CLOEXEC)) != 0) {
    LOG(ERROR) << "pipe: " << base::safe_strerror(errno);
    return false;
  }
  base::ScopedFD read_end(pipe_fds[0]);
  base::ScopedFD write_end(pipe_fds[1]);

  base::LaunchOptions options;
  options.fds_to_remap.emplace_back(write_end.get(), kRelauncherSyncFD);
  // The new instance may gain privileges; it could not when the relauncher
  // that starts it had given them up.
  options.allow_new_privs = true;
  base::Process process = base::LaunchProcess(relaunch_argv, options);
  if (!process.IsValid()) {
    LOG(ERROR) << "base::LaunchProcess failed";
    return false;
  }
  // Only the relauncher holds the write end now: when it goes, the read
  // below ends.
  write_end.reset();

  // Only the count matters, not the byte: 1 means ready, 0 that the write end was closed without a
  // report, -1 a failed read.
  char ready;
  const ssize_t read_count = HANDLE_EINTR(read(read_end.get(), &ready, 1));
  if (read_count != 1) {
    if (read_count < 0)
      LOG(ERROR) << "read: " << base::safe_strerror(errno);
    else
      LOG(ERROR) << "read: unexpected result " << read_count;
    return false;
  }
  // The relauncher outlives this process and is no concern of it any more.
  process.Close();
  return true;
}

int RelauncherMain(const content::MainFunctionParams& main_parameters) {
  const std::vector<std::string>& argv =
      kestrune::KestruneCommandLine::AsUtf8();
  const std::string type_arg = std::string("--") + switches::kProcessType +
                               "=" + switches::kRelauncherProcess;
  // The shortest usable list has four entries: program, type, separator and the new instance's
  // program.
  if (argv.size() < 4 || argv[1] != type_arg) {
    LOG(ERROR) << "relauncher process invoked with unexpected arguments";
    return 1;
  }

  internal::RelauncherSynchronizeWithParent();

  std::vector<std::string> relauncher_args;
  std::vector<std::string> launch_argv;
  bool in_relaunch_args = false;
  // For app --type=relauncher --no-sandbox --- app --- x, relauncher_args becomes --no-sandbox and
  // launch_argv becomes app --- x: only the first separator is dropped.
  for (size_t i = 2; i < argv.size(); ++i) {
    if (!in_relaunch_args && argv[i] == kRelauncherArgSeparator) {
      in_relaunch_args = true;
      continue;
    }
    (in_relaunch_args ? launch_argv : relauncher_args).push_back(argv[i]);
  }

  // Reached when the separator is missing or nothing follows it, which the count above does not
  // rule out.
  if (launch_argv.empty()) {
    LOG(ERROR) << "nothing to relaunch";
    return 1;
  }
  if (internal::LaunchProgram(relauncher_args, launch_argv) != 0) {
    LOG(ERROR) << "failed to launch program";
    return 1;
  }
  return 0;
}

}  // namespace relauncher
