#ifndef SHELL_APP_NODE_MAIN_H_
#define SHELL_APP_NODE_MAIN_H_

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task/single_thread_task_runner.h"
#include "uv.h"

namespace kestrune {

// Runs the executable as a plain Node.js interpreter (KESTRUNE_RUN_AS_NODE):
// Node's own arguments, its choice of script, -e/-p, REPL or standard
// input, its event loop on libuv's default loop and its exit code. Returns
// the exit status; a refused Node switch ends the process with status 9.
int NodeMain(int argc, char* argv[]);

// The switches Node may not be given in this mode: "--enable-fips",
// "--force-fips", "--openssl-config", "--use-bundled-ca" and
// "--use-openssl-ca". `arg` is judged by its text before the first '='
// (underscores read as dashes, as Node reads option names); the name must
// match exactly, so "--openssl-configx" is not refused. Returns the name as
// given (without the value) when refused.
std::optional<std::string> RefusedNodeSwitch(std::string_view arg);

// The first refused switch among `args` (every element, the program and
// the script's own arguments included), or nothing.
std::optional<std::string> FindRefusedNodeSwitch(
    const std::vector<std::string>& args);

// The first refused switch in a NODE_OPTIONS value, split as Node splits it.
std::optional<std::string> FindRefusedNodeOption(std::string_view value);

// The crash handler a parent hands to a Node child through
// CRASHDUMP_SIGNAL_FD and CRASHPAD_HANDLER_PID.
struct CrashHandlerHandOver {
  int fd = -1;
  std::string handler_pid;
};

// Accepts the hand-over only when both values are given, the descriptor is
// a decimal number naming an open socket, and the handler's pid is a
// decimal number equal to `parent_pid` (a stale or copied environment must
// not make this process write into some other descriptor).
std::optional<CrashHandlerHandOver> AcceptCrashHandlerHandOver(
    const char* signal_fd,
    const char* handler_pid,
    pid_t parent_pid);

// A single-thread task runner on a libuv loop, so that platform code that
// posts main-thread tasks works while Node owns the thread. Each task gets
// a one-shot timer; tasks run from the loop's timer phase, never
// synchronously, in libuv's timer order. Tasks still pending when the
// runner goes are dropped without running. Main thread only.
class UvTaskRunner : public base::SingleThreadTaskRunner {
 public:
  explicit UvTaskRunner(uv_loop_t* loop);
  UvTaskRunner(const UvTaskRunner&) = delete;
  UvTaskRunner& operator=(const UvTaskRunner&) = delete;

  bool PostDelayedTask(const base::Location& from_here,
                       base::OnceClosure task,
                       base::TimeDelta delay) override;
  bool PostNonNestableDelayedTask(const base::Location& from_here,
                                  base::OnceClosure task,
                                  base::TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

  // The timer timeout for `delay`, in whole milliseconds.
  static uint64_t DelayToTimeout(base::TimeDelta delay);

  size_t pending_task_count_for_testing() const { return tasks_.size(); }

 private:
  ~UvTaskRunner() override;

  static void OnTimeout(uv_timer_t* timer);
  static void OnClosed(uv_handle_t* handle);

  uv_loop_t* const loop_;
  std::map<uv_timer_t*, base::OnceClosure> tasks_;
};

}  // namespace kestrune

#endif  // SHELL_APP_NODE_MAIN_H_
