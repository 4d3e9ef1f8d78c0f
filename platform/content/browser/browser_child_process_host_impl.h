#ifndef CONTENT_BROWSER_BROWSER_CHILD_PROCESS_HOST_IMPL_H_
#define CONTENT_BROWSER_BROWSER_CHILD_PROCESS_HOST_IMPL_H_

#include "content/public/browser/child_process_data.h"
#include "content/public/browser/child_process_termination_info.h"

namespace content {

// A new id for a child process: 1, 2, ... for the life of the process. Any
// thread.
int GenerateChildProcessUniqueId();

// UI thread: tell the BrowserChildProcessObservers that a child runs, and
// that it has ended (crashed, killed or failed first, as its status says,
// then disconnected).
void NotifyBrowserChildProcessLaunchedAndConnected(const ChildProcessData& data);
void NotifyBrowserChildProcessEnded(const ChildProcessData& data,
                                    const ChildProcessTerminationInfo& info);

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSER_CHILD_PROCESS_HOST_IMPL_H_
