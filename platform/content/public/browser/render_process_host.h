#ifndef CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_H_

#include <string>

#include <vector>

#include "base/files/file_path.h"
#include "base/process/process_handle.h"
#include "base/time/time.h"
#include "content/public/browser/child_process_handle.h"

namespace content {

class BrowserContext;
class RenderProcessHostObserver;

// The browser's end of one renderer process: this executable started as
// "--type=renderer" with a channel that carries the process's interfaces
// and those of its frames. One per page (a cross-site navigation of a
// page's main frame moves it to a new one); its frames' sub-frames share
// it. UI thread only.
//
// The host outlives its process: after the process ends (reported to the
// observers with how it ended), the next navigation of one of its pages
// launches it again.
//
// A main thread that stops answering the heartbeat for the hang timeout is
// reported to the pages' delegates and observers as unresponsive, and as
// responsive again once it answers.
class RenderProcessHost {
 public:
  // The live host with that id, or null.
  static RenderProcessHost* FromID(int render_process_id);
  // Every live host, in the order they were made.
  static std::vector<RenderProcessHost*> GetAllHosts();

  // The program renderer processes run (this executable by default).
  static void SetRendererProgramForTesting(const base::FilePath& program);
  // How long a silent main thread goes before it counts as unresponsive
  // (10 seconds by default), and how often the heartbeat asks.
  static void SetHangMonitorTimeoutForTesting(base::TimeDelta timeout,
                                              base::TimeDelta interval);

  virtual ~RenderProcessHost() = default;

  // Ids start at 1 and are never reused within the browser.
  virtual int GetID() const = 0;
  // The one browser context whose pages the process serves.
  virtual BrowserContext* GetBrowserContext() const = 0;
  // The process's id; kNullProcessId while it is not running.
  virtual base::ProcessId GetProcessId() const = 0;
  // Launched (or launching) and not ended.
  virtual bool IsInitializedAndNotDead() const = 0;
  // Running, with its channel up.
  virtual bool IsReady() const = 0;
  // Whether the last heartbeat went unanswered for the hang timeout.
  virtual bool IsUnresponsive() const = 0;
  // How the last process ended (NORMAL_TERMINATION before any ended).
  virtual const ChildProcessTerminationInfo& GetTerminationInfo() const = 0;

  virtual void AddObserver(RenderProcessHostObserver* observer) = 0;
  virtual void RemoveObserver(RenderProcessHostObserver* observer) = 0;

  // Ends the process at once (SIGKILL); false when it does not run.
  // Observers hear of it as of any ending.
  virtual bool Shutdown(int exit_code) = 0;
  // Crashes the process (SIGSEGV, so its crash handler writes a dump), also
  // when its main thread is stuck in script.
  virtual void ForceCrash() = 0;
  // Ends a renderer that sent what no renderer sends, on an interface not
  // tied to one of its frames.
  virtual void ShutdownForBadMessage(const std::string& reason) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_H_
