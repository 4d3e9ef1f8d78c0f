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

// UI thread: the embedder's files for child `child_process_id`
// (ContentBrowserClient::GetAdditionalMappedFilesForChildProcess), mapped in
// `options` at numbers above every one the launch already maps, with the
// switch that tells the child which is where appended to `argv` (which must
// hold only the program and switches). The copies stay in `owned_fds` until
// the launch is done.
void MapEmbedderFiles(int child_process_id,
                      std::vector<std::string>* argv,
                      base::LaunchOptions* options,
                      std::vector<base::ScopedFD>* owned_fds);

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
