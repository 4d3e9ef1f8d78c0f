#ifndef BASE_PROCESS_PROCESS_INTERNAL_H_
#define BASE_PROCESS_PROCESS_INTERNAL_H_

#include <sys/types.h>

#include "base/time/time.h"

namespace base::internal {

// Exit status for WIFEXITED, 128 + signal for WIFSIGNALED, else -1.
int ExitCodeFromWaitStatus(int status);

// Waits up to `timeout` (Max() = forever) for `pid` to exit, reaping it when
// it is a child of this process. On true, `exit_code` holds the code as
// documented on Process, or -1 when the status could not be collected.
bool WaitForProcessExit(pid_t pid, base::TimeDelta timeout, int* exit_code);

}  // namespace base::internal

#endif  // BASE_PROCESS_PROCESS_INTERNAL_H_
