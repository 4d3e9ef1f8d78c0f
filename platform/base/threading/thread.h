#ifndef BASE_THREADING_THREAD_H_
#define BASE_THREADING_THREAD_H_

#include <cstddef>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/message_loop/message_pump_type.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"

namespace base {

class RunLoop;

namespace internal {
class GLibTaskRunner;
}

// A thread with its own GMainContext (pushed as its thread-default) and a
// RunLoop running on it. Tasks may be posted as soon as Start() returns.
//
// Stop() lets the thread finish the tasks that are ready, quits, and joins;
// delayed tasks not yet due are destroyed on the thread. Posting after that
// fails (PostTask returns false). The task runner from task_runner() stays
// valid (and refuses tasks) after Stop(); a new Start() makes a new one.
class Thread : PlatformThread::Delegate {
 public:
  struct Options {
    Options();
    Options(MessagePumpType type, size_t size);
    Options(Options&& other);
    Options& operator=(Options&& other);
    ~Options();

    MessagePumpType message_pump_type = MessagePumpType::DEFAULT;
    // Zero picks the default.
    size_t stack_size = 0;
    ThreadType thread_type = ThreadType::kDefault;
  };

  explicit Thread(const std::string& name);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Stops the thread if needed. Subclasses that override CleanUp() must call
  // Stop() in their own destructor.
  ~Thread() override;

  // Returns false if already running or the thread cannot be created.
  bool Start();
  bool StartWithOptions(Options options);
  // Start() and WaitUntilThreadStarted().
  bool StartAndWaitForTesting();
  // Blocks until the thread runs its loop (Init() done). False if not
  // started.
  bool WaitUntilThreadStarted() const;

  // Blocks until every task posted before the call has run. Returns at once
  // if the thread is not running.
  void FlushForTesting();

  // Quits once the ready tasks are done and joins. Not from the thread
  // itself. Safe to call repeatedly or when never started.
  void Stop();
  // Asks the thread to quit (once idle) without waiting.
  void StopSoon();

  // Null before the first Start().
  scoped_refptr<SingleThreadTaskRunner> task_runner() const;

  const std::string& thread_name() const { return name_; }
  // Waits for the thread to start; kInvalidThreadId if it was not started.
  PlatformThreadId GetThreadId() const;
  // Started and not yet stopped, and its loop has not ended.
  bool IsRunning() const;

 protected:
  // Run on the thread, around its loop.
  virtual void Init() {}
  virtual void Run(RunLoop* run_loop);
  virtual void CleanUp() {}

 private:
  void ThreadMain() override;
  void QuitFromThread();

  const std::string name_;
  MessagePumpType pump_type_ = MessagePumpType::DEFAULT;

  mutable Lock lock_;
  PlatformThreadHandle handle_;                     // Guarded by lock_.
  scoped_refptr<internal::GLibTaskRunner> runner_;  // Guarded by lock_.
  PlatformThreadId id_ = kInvalidThreadId;          // Guarded by lock_.
  bool loop_running_ = false;                       // Guarded by lock_.
  bool stopping_ = false;                           // Guarded by lock_.

  // Signaled once the loop is about to run (Init() done).
  mutable WaitableEvent started_event_;

  // Thread only.
  RunLoop* run_loop_ = nullptr;
};

}  // namespace base

#endif  // BASE_THREADING_THREAD_H_
