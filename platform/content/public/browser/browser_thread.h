#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_THREAD_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_THREAD_H_

#include <string>

#include "base/check.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/browser_task_traits.h"

namespace content {

// The browser process's named threads: the UI thread (the main thread, which
// runs the GLib default main context and GTK) and the IO thread.
//
// Each has one task runner for the life of the process. Posting to it works
// from any thread:
//  - before the browser main sets the thread up, posts fail;
//  - IO tasks posted after the browser main started but before the IO
//    thread runs are kept and run, in order, once it does;
//  - once the thread is gone, posts fail.
class BrowserThread {
 public:
  enum ID {
    UI,
    IO,
    ID_COUNT,
  };

  BrowserThread() = delete;

  // Whether the caller runs on thread `identifier` (false while the thread
  // is not set up).
  static bool CurrentlyOn(ID identifier);
  // Whether thread `identifier` is set up and accepts tasks.
  static bool IsThreadInitialized(ID identifier);
  // The named thread the caller runs on, if any.
  static bool GetCurrentThreadIdentifier(ID* identifier);
  // The thread's runner, also when it is not set up (posts then fail or
  // wait as described above). Null for an identifier out of range.
  static scoped_refptr<base::SingleThreadTaskRunner> GetTaskRunnerForThread(
      ID identifier);
  // Describes a CurrentlyOn(expected) failure: where the caller actually is.
  static std::string GetCurrentlyOnErrorMessage(ID expected);
  static const char* GetThreadName(ID identifier);
};

scoped_refptr<base::SingleThreadTaskRunner> GetUIThreadTaskRunner(
    const BrowserTaskTraits& traits);
scoped_refptr<base::SingleThreadTaskRunner> GetIOThreadTaskRunner(
    const BrowserTaskTraits& traits);

}  // namespace content

#define DCHECK_CURRENTLY_ON(thread_identifier)                     \
  DCHECK(::content::BrowserThread::CurrentlyOn(thread_identifier)) \
      << ::content::BrowserThread::GetCurrentlyOnErrorMessage(     \
             thread_identifier)

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_THREAD_H_
