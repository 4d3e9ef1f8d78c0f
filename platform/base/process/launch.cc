/*
 * Starts programs with fork() and execve(), and on top of that collects a program's output.
 * LaunchProcess() does the work that allocates memory before the fork, storing the results in a
 * ChildPlan; the child then resets signals, rearranges descriptors, applies the options and
 * executes the program. A close-on-exec pipe links the two: it closes silently when execve()
 * succeeds and carries a ChildError when a step fails, so the parent knows the outcome before it
 * returns. The GetAppOutput functions add a second pipe for the child's output and read it to the
 * end before waiting for the exit code.
 */
#include "base/process/launch.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "base/command_line.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"

extern char** environ;

namespace base {

namespace {

// Where in the child's setup a launch failed; sent back with errno.
enum class ChildStage : int {
  kProcessGroup = 1,
  kParentDeathSignal,
  kRemapFds,
  kChangeDirectory,
  kNoNewPrivs,
  kExec,
};

const char* StageName(ChildStage stage) {
  switch (stage) {
    case ChildStage::kProcessGroup:
      return "setpgid";
    case ChildStage::kParentDeathSignal:
      return "prctl(PR_SET_PDEATHSIG)";
    case ChildStage::kRemapFds:
      return "descriptor remapping";
    case ChildStage::kChangeDirectory:
      return "chdir";
    case ChildStage::kNoNewPrivs:
      return "prctl(PR_SET_NO_NEW_PRIVS)";
    case ChildStage::kExec:
      return "exec";
  }
  return "setup";
}

struct ChildError {
  int stage;
  int error;
};

constexpr char kDefaultSearchPath[] = "/bin:/usr/bin";

// On failure sets error as exec would see it. A directory can have its x bit set, so a path that
// is not a regular file counts as EACCES.
bool IsExecutableFile(const std::string& path, int* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = EACCES;
    return false;
  }
  if (access(path.c_str(), X_OK) != 0) {
    *error = errno;
    return false;
  }
  return true;
}

// Resolves `program` against `search_path` the way execvp() would, but in
// the parent, where allocation is allowed. On failure returns false with the
// errno execvp() would have reported.
bool ResolveProgram(const std::string& program,
                    std::string_view search_path,
                    std::string* resolved,
                    int* error) {
  if (program.empty()) {
    *error = ENOENT;
    return false;
  }
  // A name with a slash is not searched for or checked here; if it is missing, execve() fails in
  // the child and the error comes back through the pipe.
  if (program.find('/') != std::string::npos) {
    *resolved = program;
    return true;
  }
  // A file that was found but may not be run outranks a missing one, so EACCES is reported even if
  // later directories give ENOENT.
  bool saw_eacces = false;
  size_t start = 0;
  // The "<=" lets an empty entry at the end count: "/bin:" has size 5, gives "/bin", then start is
  // 5 and the empty rest becomes ".".
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) {
      end = search_path.size();
    }
    std::string dir(search_path.substr(start, end - start));
    start = end + 1;
    if (dir.empty()) {
      dir = ".";
    }
    std::string candidate = dir + "/" + program;
    int candidate_error = 0;
    if (IsExecutableFile(candidate, &candidate_error)) {
      *resolved = std::move(candidate);
      return true;
    }
    if (candidate_error == EACCES) {
      saw_eacces = true;
    }
  }
  *error = saw_eacces ? EACCES : ENOENT;
  return false;
}

// Everything the child needs, prepared before fork() so that the child
// itself only makes async-signal-safe calls.
struct ChildPlan {
  std::string exec_path;
  // These pointers do not own their strings, which live in LaunchProcess() and must not move or be
  // freed before the fork.
  std::vector<char*> argv;
  std::vector<char*> sh_argv;  // For scripts without a #! line.
  char** envp = nullptr;
  std::vector<std::pair<int, int>> remap;
  std::vector<int> temp_fds;
  std::vector<int> kept_low_fds;  // Sorted destinations >= 3.
  int max_fd = 2;                 // Highest source or destination.
  unsigned int fd_limit = 0;      // For the close loop without close_range.
  const char* current_directory = nullptr;
  pid_t parent_pid = 0;
};

[[noreturn]] void ChildFail(int error_fd, ChildStage stage, int error) {
  // The report is far smaller than PIPE_BUF, so the write is atomic and the parent does not get
  // half of one.
  const ChildError report = {static_cast<int>(stage), error};
  [[maybe_unused]] ssize_t ignored =
      HANDLE_EINTR(write(error_fd, &report, sizeof(report)));
  // _exit() skips exit handlers and stdio buffers, which are copies of the parent's and not the
  // child's to run or flush.
  _exit(127);
}

// Closes [first, last]. Async-signal-safe.
void CloseFdRange(unsigned int first, unsigned int last, unsigned int limit) {
  if (first > last) {
    return;
  }
#if defined(SYS_close_range)
  if (syscall(SYS_close_range, first, last, 0) == 0) {
    return;
  }
#endif
  // Without close_range() each number is tried; the limit keeps a last of ~0U from meaning four
  // billion calls.
  const unsigned int stop = std::min(last, limit);
  for (unsigned int fd = first; fd <= stop && fd >= first; ++fd) {
    close(static_cast<int>(fd));
  }
}

// Runs in the child. Only async-signal-safe calls from here on.
[[noreturn]] void RunChild(ChildPlan& plan,
                           const LaunchOptions& options,
                           int error_fd) {
  // Handlers and ignored signals of the parent (the embedded runtime
  // ignores SIGPIPE, for one) must not leak into the new program. All
  // signals are still blocked here, so nothing can fire meanwhile.
  for (int sig = 1; sig <= 64; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) {
      continue;
    }
    // The raw call also reaches the two signals the C library reserves for
    // itself, which an ignoring parent would otherwise pass on.
    struct {
      void* handler;
      unsigned long flags;
      void* restorer;
      uint64_t mask;
    } action = {};
    action.handler = reinterpret_cast<void*>(SIG_DFL);
    syscall(SYS_rt_sigaction, sig, &action, nullptr, sizeof(action.mask));
  }
  // Unblocked only now that the handlers are gone. The mask survives execve(), so without this the
  // new program would start with its signals blocked.
  sigset_t empty;
  sigemptyset(&empty);
  sigprocmask(SIG_SETMASK, &empty, nullptr);

  // The parent returns only after the exec, so a caller can use the child's pid as a group id at
  // once.
  if (options.new_process_group && setpgid(0, 0) != 0) {
    ChildFail(error_fd, ChildStage::kProcessGroup, errno);
  }

  if (options.kill_on_parent_death) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      ChildFail(error_fd, ChildStage::kParentDeathSignal, errno);
    }
    // The parent may have gone before the setting took effect.
    if (getppid() != plan.parent_pid) {
      _exit(1);
    }
  }

  // Move the error pipe above every number in play so that no remapping
  // overwrites it. Temporaries land above it as well.
  const int high_base = plan.max_fd + 1;
  // Mapping 5 to 1 gives max_fd 5 and high_base 6, so an error pipe at 4 moves to 6 or above.
  if (error_fd < high_base) {
    const int moved = fcntl(error_fd, F_DUPFD_CLOEXEC, high_base);
    if (moved < 0) {
      ChildFail(error_fd, ChildStage::kRemapFds, errno);
    }
    error_fd = moved;
  }

  // Copy every source out of the way first, so that a destination that is
  // also a source (3->4, 4->3) is not overwritten before it has been read.
  int* temps = plan.temp_fds.data();
  // For 3->4 and 4->3, copies of both are made at 5 or above; the second loop then puts them on 4
  // and 3. The value -1 marks a descriptor that keeps its number.
  for (size_t i = 0; i < plan.remap.size(); ++i) {
    const auto& [source, dest] = plan.remap[i];
    temps[i] = -1;
    if (source == dest) {
      continue;
    }
    temps[i] = fcntl(source, F_DUPFD_CLOEXEC, high_base);
    if (temps[i] < 0) {
      ChildFail(error_fd, ChildStage::kRemapFds, errno);
    }
  }
  // dup2() gives the destination no close-on-exec flag, so it survives execve(). The temporaries
  // are closed further down.
  for (size_t i = 0; i < plan.remap.size(); ++i) {
    const int dest = plan.remap[i].second;
    if (temps[i] < 0) {
      // Kept under its own number: only drop close-on-exec.
      if (fcntl(dest, F_SETFD, 0) != 0) {
        ChildFail(error_fd, ChildStage::kRemapFds, errno);
      }
    } else if (HANDLE_EINTR(dup2(temps[i], dest)) < 0) {
      ChildFail(error_fd, ChildStage::kRemapFds, errno);
    }
  }

  // Close everything else above stderr: the gaps between kept destinations,
  // then all above them except the error pipe.
  unsigned int next = 3;
  // With 3 and 5 kept, the ranges are [3, 2], which is empty, [4, 4], and then 6 up to the error
  // pipe.
  for (int kept : plan.kept_low_fds) {
    CloseFdRange(next, static_cast<unsigned int>(kept) - 1, plan.fd_limit);
    next = static_cast<unsigned int>(kept) + 1;
  }
  // The error pipe lies above all kept numbers. It stays open for reports until a successful
  // execve() closes it.
  CloseFdRange(next, static_cast<unsigned int>(error_fd) - 1, plan.fd_limit);
  CloseFdRange(static_cast<unsigned int>(error_fd) + 1, ~0U, plan.fd_limit);

  if (plan.current_directory && chdir(plan.current_directory) != 0) {
    ChildFail(error_fd, ChildStage::kChangeDirectory, errno);
  }

  if (!options.allow_new_privs && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    ChildFail(error_fd, ChildStage::kNoNewPrivs, errno);
  }

  // Runs last, when descriptors, directory and the privilege setting are final.
  if (options.pre_exec_delegate) {
    options.pre_exec_delegate->RunAsyncSafe();
  }

  execve(plan.exec_path.c_str(), plan.argv.data(), plan.envp);
  // The file has no format the kernel knows. The shell gets its resolved path as first argument,
  // followed by the original ones: "tool a" becomes "/bin/sh /usr/bin/tool a".
  if (errno == ENOEXEC) {
    execve(plan.sh_argv[0], plan.sh_argv.data(), plan.envp);
  }
  ChildFail(error_fd, ChildStage::kExec, errno);
}

}  // namespace

LaunchOptions::LaunchOptions() = default;
LaunchOptions::LaunchOptions(const LaunchOptions&) = default;
LaunchOptions& LaunchOptions::operator=(const LaunchOptions&) = default;
LaunchOptions::~LaunchOptions() = default;

Process LaunchProcess(const CommandLine& cmdline,
                      const LaunchOptions& options) {
  return LaunchProcess(cmdline.argv(), options);
}

Process LaunchProcess(const std::vector<std::string>& argv,
                      const LaunchOptions& options) {
  if (argv.empty()) {
    LOG(ERROR) << "LaunchProcess: empty argv";
    return Process();
  }
  const std::string program =
      options.real_path.empty() ? argv[0] : options.real_path.value();

  ChildPlan plan;

  // Environment.
  std::vector<std::string> env_strings;
  std::vector<char*> env_pointers;
  const bool custom_env =
      options.clear_environment || !options.environment.empty();
  if (custom_env) {
    env_strings = AlterEnvironment(
        options.clear_environment ? nullptr : environ, options.environment);
    // The pointers are taken once env_strings is complete, since growing it could move the
    // strings.
    for (std::string& entry : env_strings) {
      env_pointers.push_back(entry.data());
    }
    env_pointers.push_back(nullptr);
    plan.envp = env_pointers.data();
  } else {
    plan.envp = environ;
  }

  // PATH lookup happens here rather than in the child.
  std::string search_path;
  bool have_search_path = false;
  // A PATH in the child's environment wins. If that environment has none, the parent's PATH is
  // used, and then the built-in default.
  if (custom_env) {
    for (const std::string& entry : env_strings) {
      if (entry.compare(0, 5, "PATH=") == 0) {
        search_path = entry.substr(5);
        have_search_path = true;
        break;
      }
    }
  }
  if (!have_search_path) {
    const char* path = getenv("PATH");
    search_path = path ? path : kDefaultSearchPath;
  }
  int resolve_error = 0;
  if (!ResolveProgram(program, search_path, &plan.exec_path, &resolve_error)) {
    LOG(ERROR) << "Cannot launch " << program << ": "
               << safe_strerror(resolve_error);
    return Process();
  }

  std::vector<std::string> argv_copy = argv;
  for (std::string& arg : argv_copy) {
    plan.argv.push_back(arg.data());
  }
  plan.argv.push_back(nullptr);
  static char kShell[] = "/bin/sh";
  plan.sh_argv.push_back(kShell);
  plan.sh_argv.push_back(plan.exec_path.data());
  for (size_t i = 1; i < argv_copy.size(); ++i) {
    plan.sh_argv.push_back(argv_copy[i].data());
  }
  plan.sh_argv.push_back(nullptr);

  // Descriptor table.
  for (const auto& [source, dest] : options.fds_to_remap) {
    // F_GETFD fails on a closed descriptor, so a bad source is refused before a child exists.
    if (source < 0 || dest < 0 || fcntl(source, F_GETFD) == -1) {
      LOG(ERROR) << "LaunchProcess: cannot map descriptor " << source << " to "
                 << dest;
      return Process();
    }
    for (const auto& [other_source, other_dest] : plan.remap) {
      // One source may go to several destinations, as stdout and stderr do in
      // GetAppOutputInternal(), but a destination can have only one source.
      if (other_dest == dest && other_source != source) {
        LOG(ERROR) << "LaunchProcess: descriptor " << dest
                   << " is mapped from both " << other_source << " and "
                   << source;
        return Process();
      }
    }
    plan.remap.emplace_back(source, dest);
    plan.max_fd = std::max({plan.max_fd, source, dest});
    if (dest > 2) {
      plan.kept_low_fds.push_back(dest);
    }
  }
  // The child's closing loop needs ascending order: with 5 before 3 it would end with next at 4
  // and close 5 as well.
  std::sort(plan.kept_low_fds.begin(), plan.kept_low_fds.end());
  plan.kept_low_fds.erase(
      std::unique(plan.kept_low_fds.begin(), plan.kept_low_fds.end()),
      plan.kept_low_fds.end());
  plan.temp_fds.resize(plan.remap.size(), -1);
  {
    // Used only where close_range() does not do the job. The soft limit may be unlimited or huge,
    // and then 65536 bounds the loop.
    struct rlimit limit;
    plan.fd_limit = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < (1u << 30)) {
      plan.fd_limit = static_cast<unsigned int>(limit.rlim_cur);
    }
  }

  const std::string directory = options.current_directory.value();
  if (!directory.empty()) {
    plan.current_directory = directory.c_str();
  }
  plan.parent_pid = getpid();

  int error_pipe[2];
  // Close-on-exec on the write end is what turns a successful execve() into EOF for the parent.
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    LOG(ERROR) << "LaunchProcess: pipe2: " << safe_strerror(errno);
    return Process();
  }

  // Block every signal across fork() so that no handler of ours runs in the
  // child before it has reset them.
  sigset_t all_signals;
  sigset_t old_mask;
  sigfillset(&all_signals);
  pthread_sigmask(SIG_SETMASK, &all_signals, &old_mask);
  const pid_t pid = fork();
  if (pid == 0) {
    IGNORE_EINTR(close(error_pipe[0]));
    RunChild(plan, options, error_pipe[1]);
  }
  const int fork_errno = errno;
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  // The parent's own copy of the write end must go, or the read below would never see EOF.
  IGNORE_EINTR(close(error_pipe[1]));

  if (pid < 0) {
    IGNORE_EINTR(close(error_pipe[0]));
    LOG(ERROR) << "LaunchProcess: fork: " << safe_strerror(fork_errno);
    return Process();
  }

  // The pipe closes on a successful exec; otherwise the child reports why
  // it gave up.
  ChildError report = {0, 0};
  size_t received = 0;
  // Blocks until the child has executed the program or given up. Zero bytes means success.
  while (received < sizeof(report)) {
    const ssize_t n = HANDLE_EINTR(
        read(error_pipe[0], reinterpret_cast<char*>(&report) + received,
             sizeof(report) - received));
    if (n <= 0) {
      break;
    }
    received += static_cast<size_t>(n);
  }
  IGNORE_EINTR(close(error_pipe[0]));

  if (received != 0) {
    int status = 0;
    // The child is exiting after its report; collecting it here leaves no zombie for a launch that
    // yields no Process.
    HANDLE_EINTR(waitpid(pid, &status, 0));
    if (received == sizeof(report)) {
      LOG(ERROR) << "Cannot launch " << program << ": "
                 << StageName(static_cast<ChildStage>(report.stage))
                 << " failed: " << safe_strerror(report.error);
    } else {
      LOG(ERROR) << "Cannot launch " << program;
    }
    return Process();
  }

  Process process(pid);
  if (options.wait) {
    process.WaitForExit(nullptr);
  }
  return process;
}

namespace {

// Returns true once the program has run and been waited for, whatever its exit code; the wrappers
// without an exit code parameter also demand 0. Standard input is /dev/null, so the program cannot
// consume the caller's input.
bool GetAppOutputInternal(const std::vector<std::string>& argv,
                          bool include_stderr,
                          std::string* output,
                          int* exit_code) {
  if (!output) {
    return false;
  }
  output->clear();
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    LOG(ERROR) << "GetAppOutput: pipe2: " << safe_strerror(errno);
    return false;
  }
  const int null_in = HANDLE_EINTR(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int null_out = HANDLE_EINTR(open("/dev/null", O_WRONLY | O_CLOEXEC));

  Process process;
  if (null_in >= 0 && null_out >= 0) {
    LaunchOptions options;
    // Lets set-user-ID programs gain their privileges; LaunchProcess() sets no_new_privs when this
    // is false.
    options.allow_new_privs = true;
    options.fds_to_remap = {
        {null_in, STDIN_FILENO},
        {out_pipe[1], STDOUT_FILENO},
        {include_stderr ? out_pipe[1] : null_out, STDERR_FILENO}};
    process = LaunchProcess(argv, options);
  } else {
    LOG(ERROR) << "GetAppOutput: cannot open /dev/null";
  }
  // Only the child may hold the write end, or EOF would never come.
  IGNORE_EINTR(close(out_pipe[1]));
  if (null_in >= 0) {
    IGNORE_EINTR(close(null_in));
  }
  if (null_out >= 0) {
    IGNORE_EINTR(close(null_out));
  }
  if (!process.IsValid()) {
    IGNORE_EINTR(close(out_pipe[0]));
    return false;
  }

  char buffer[65536];
  // Read to EOF before waiting. The other way round, a program that fills the pipe would block in
  // write() while this side waits for its exit.
  while (true) {
    const ssize_t n = HANDLE_EINTR(read(out_pipe[0], buffer, sizeof(buffer)));
    if (n <= 0) {
      break;
    }
    output->append(buffer, static_cast<size_t>(n));
  }
  IGNORE_EINTR(close(out_pipe[0]));

  int code = -1;
  if (!process.WaitForExit(&code)) {
    return false;
  }
  if (exit_code) {
    *exit_code = code;
  }
  return true;
}

}  // namespace

bool GetAppOutput(const CommandLine& cl, std::string* output) {
  return GetAppOutput(cl.argv(), output);
}

bool GetAppOutput(const std::vector<std::string>& argv, std::string* output) {
  int exit_code = -1;
  // output keeps what the program wrote even when a non-zero exit code makes this false.
  return GetAppOutputInternal(argv, false, output, &exit_code) &&
         exit_code == 0;
}

bool GetAppOutputAndError(const CommandLine& cl, std::string* output) {
  return GetAppOutputAndError(cl.argv(), output);
}

bool GetAppOutputAndError(const std::vector<std::string>& argv,
                          std::string* output) {
  int exit_code = -1;
  return GetAppOutputInternal(argv, true, output, &exit_code) && exit_code == 0;
}

bool GetAppOutputWithExitCode(const CommandLine& cl,
                              std::string* output,
                              int* exit_code) {
  return GetAppOutputWithExitCode(cl.argv(), output, exit_code);
}

bool GetAppOutputWithExitCode(const std::vector<std::string>& argv,
                              std::string* output,
                              int* exit_code) {
  return GetAppOutputInternal(argv, false, output, exit_code);
}

bool GetAppOutputAndErrorWithExitCode(const std::vector<std::string>& argv,
                                      std::string* output,
                                      int* exit_code) {
  return GetAppOutputInternal(argv, true, output, exit_code);
}

}  // namespace base
