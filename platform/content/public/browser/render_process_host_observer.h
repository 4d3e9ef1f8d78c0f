#ifndef CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_OBSERVER_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_OBSERVER_H_

#include "base/observer_list_types.h"
#include "content/public/browser/child_process_handle.h"

namespace content {

class RenderProcessHost;

// Watches one renderer process host (UI thread).
class RenderProcessHostObserver : public base::CheckedObserver {
 public:
  // The process runs and its channel is up.
  virtual void RenderProcessReady(RenderProcessHost* host) {}
  // The process ended (whatever the way) or its launch failed; the host
  // stays and may launch again.
  virtual void RenderProcessExited(RenderProcessHost* host,
                                   const ChildProcessTerminationInfo& info) {}
  // The host is being destroyed; stop observing it here.
  virtual void RenderProcessHostDestroyed(RenderProcessHost* host) {}

 protected:
  ~RenderProcessHostObserver() override = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_PROCESS_HOST_OBSERVER_H_
