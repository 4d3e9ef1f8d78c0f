#ifndef CONTENT_BROWSER_CHILD_PROCESS_LAUNCHER_H_
#define CONTENT_BROWSER_CHILD_PROCESS_LAUNCHER_H_

#include <string>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/process/launch.h"
#include "content/public/browser/child_process_handle.h"

namespace content {

// What a child is started with.
struct ChildLaunchJob {
  ChildLaunchJob();
  ChildLaunchJob(ChildLaunchJob&&);
  ChildLaunchJob& operator=(ChildLaunchJob&&);
  ~ChildLaunchJob();

  std::vector<std::string> argv;
  base::LaunchOptions options;
  // Closed once the child has its copies (or the launch failed).
  std::vector<base::ScopedFD> owned_fds;
};

using ChildExitCallback =
    base::OnceCallback<void(scoped_refptr<ChildProcessHandle>,
                            ChildProcessTerminationInfo)>;

// IO thread: fork+exec of the job and a pidfd of the child; null when the
// launch failed (the reason is logged). Once the child ends, `on_exit` runs
// on the UI thread with how it ended.
scoped_refptr<ChildProcessHandle> LaunchChildOnIOThread(ChildLaunchJob* job,
                                                        ChildExitCallback on_exit);

}  // namespace content

#endif  // CONTENT_BROWSER_CHILD_PROCESS_LAUNCHER_H_
