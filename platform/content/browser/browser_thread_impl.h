#ifndef CONTENT_BROWSER_BROWSER_THREAD_IMPL_H_
#define CONTENT_BROWSER_BROWSER_THREAD_IMPL_H_

#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"
#include "content/public/browser/browser_thread.h"

namespace content {

// How the browser main (and test environments) set the named browser
// threads up and take them down. Each thread's public runner forwards to
// the runner of the real thread while one is attached.
class BrowserThreadImpl {
 public:
  BrowserThreadImpl() = delete;

  // From now on tasks posted to `identifier` are kept until Attach().
  static void StartQueueing(BrowserThread::ID identifier);
  // Makes `task_runner`, which runs its tasks on thread `thread_id`, the
  // target of `identifier`'s runner. Kept tasks are handed over first, in
  // post order. Returns false (changing nothing) when a thread is attached
  // already.
  static bool Attach(BrowserThread::ID identifier,
                     scoped_refptr<base::SingleThreadTaskRunner> task_runner,
                     base::PlatformThreadId thread_id);
  // Later posts to `identifier` fail; kept tasks are destroyed.
  static void Detach(BrowserThread::ID identifier);
};

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSER_THREAD_IMPL_H_
