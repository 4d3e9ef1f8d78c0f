#ifndef CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_TERMINATION_INFO_H_
#define CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_TERMINATION_INFO_H_

#include "base/process/kill.h"

namespace content {

// How a child ended.
struct ChildProcessTerminationInfo {
  base::TerminationStatus status = base::TERMINATION_STATUS_NORMAL_TERMINATION;
  // The exit status, or the signal number for a child killed by a signal.
  int exit_code = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_TERMINATION_INFO_H_
