#ifndef CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_DATA_H_
#define CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_DATA_H_

#include <string>

#include "base/process/process_handle.h"

namespace content {

// What the browser knows of one of its child processes (not renderers).
struct ChildProcessData {
  // A content::ProcessType.
  int process_type = 0;
  // Unique among the process's children; never reused.
  int id = 0;
  // The display name (for a utility process, the one it was given).
  std::u16string name;
  // The name under which its metrics are recorded (for a utility process,
  // its service's name).
  std::string metrics_name;
  base::ProcessId pid = base::kNullProcessId;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_DATA_H_
