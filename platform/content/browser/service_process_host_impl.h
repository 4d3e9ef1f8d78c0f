#ifndef CONTENT_BROWSER_SERVICE_PROCESS_HOST_IMPL_H_
#define CONTENT_BROWSER_SERVICE_PROCESS_HOST_IMPL_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files/scoped_file.h"
#include "base/functional/callback.h"
#include "base/process/launch.h"
#include "content/public/browser/service_process_host.h"

namespace content {

// One child process of the browser to start (a utility or the GPU process):
// what to run and what it is.
struct BrowserChildLaunch {
  BrowserChildLaunch();
  BrowserChildLaunch(BrowserChildLaunch&&);
  BrowserChildLaunch& operator=(BrowserChildLaunch&&);
  ~BrowserChildLaunch();

  std::vector<std::string> argv;
  // The id observers and the embedder know the child by.
  int id = 0;
  base::LaunchOptions options;
  // Closed once the child has its copies (or the launch failed).
  std::vector<base::ScopedFD> owned_fds;
  int process_type = 0;
  std::string service_name;
  std::u16string display_name;
  // UI thread, once the child runs.
  base::OnceCallback<void(const base::Process&,
                          scoped_refptr<ServiceProcessHandle>)>
      process_callback;
  // UI thread, once it has ended (after the observers were told).
  base::OnceCallback<void(const ChildProcessTerminationInfo&)> ended_callback;
};

// UI thread: a new child id, and the embedder's switches for the child
// added to `argv` (which must hold only the program and switches).
int AppendEmbedderSwitches(std::vector<std::string>* argv);

// UI thread: maps the embedder's files into the child (MapEmbedderFiles)
// and starts it on the IO thread. It is reaped the moment it
// ends; ServiceProcessHost and BrowserChildProcess observers hear of it.
// False when there is no IO thread to start it on.
bool LaunchBrowserChildProcess(std::unique_ptr<BrowserChildLaunch> launch);

// Shutdown of the browser's threads. Closing waits for a launch under way
// and refuses every later one, so that the children GetRunningProcessInfo()
// lists from then on are all there will be: a launch still queued on the IO
// thread would otherwise start a child after the browser has ended the
// ones it knows of. Reopening lets a later browser main loop (tests run
// several) launch again.
void CloseServiceProcessLaunches();
void ReopenServiceProcessLaunches();

}  // namespace content

#endif  // CONTENT_BROWSER_SERVICE_PROCESS_HOST_IMPL_H_
