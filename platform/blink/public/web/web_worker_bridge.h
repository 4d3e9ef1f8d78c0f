#ifndef BLINK_PUBLIC_WEB_WEB_WORKER_BRIDGE_H_
#define BLINK_PUBLIC_WEB_WEB_WORKER_BRIDGE_H_

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "url/gurl.h"

namespace blink {

class WorkerMessagingProxy;

// The embedder's way between a worker's thread and the thread of the page
// that runs it. Made on the worker's thread; either side may keep it.
// Tasks for a worker that has ended are dropped.
class WebWorkerBridge {
 public:
  // The worker running on the calling thread (false elsewhere).
  static bool ForCurrentWorker(WebWorkerBridge* bridge);

  WebWorkerBridge();
  WebWorkerBridge(const WebWorkerBridge&);
  WebWorkerBridge& operator=(const WebWorkerBridge&);
  ~WebWorkerBridge();

  const GURL& script_url() const { return script_url_; }
  bool is_service_worker() const { return service_worker_; }
  void PostToPage(base::OnceClosure task) const;
  void PostToWorker(base::OnceClosure task) const;

 private:
  scoped_refptr<WorkerMessagingProxy> proxy_;
  GURL script_url_;
  bool service_worker_ = false;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_WORKER_BRIDGE_H_
