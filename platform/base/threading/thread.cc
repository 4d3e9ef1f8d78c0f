/*
 * Runs a thread that works through a task queue on its own GLib context, from start to join.
 * Starting builds the runner before the thread exists, so callers can post at once; the new thread
 * then adopts that runner, initializes, signals that it has started and enters its loop. Stopping
 * is itself a posted task, followed by a join. A lock guards the state shared with callers, while
 * the loop pointer is used only on the thread.
 */
#include "base/threading/thread.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/run_loop.h"
#include "base/task/glib_task_runner.h"
#include "base/task/single_thread_task_executor.h"

namespace base {

namespace {

// Signals an event when destroyed: whether the task holding it runs or is
// dropped, the waiter wakes up.
class SignalOnDestruction {
 public:
  explicit SignalOnDestruction(WaitableEvent* event) : event_(event) {}
  // The moved-from object must lose its event, or destroying it on the way into the task would
  // wake the waiter early.
  SignalOnDestruction(SignalOnDestruction&& other)
      : event_(std::exchange(other.event_, nullptr)) {}
  SignalOnDestruction& operator=(SignalOnDestruction&&) = delete;
  ~SignalOnDestruction() {
    if (event_)
      event_->Signal();
  }

 private:
  WaitableEvent* event_;
};

}  // namespace

Thread::Options::Options() = default;
Thread::Options::Options(MessagePumpType type, size_t size)
    : message_pump_type(type), stack_size(size) {}
Thread::Options::Options(Options&& other) = default;
Thread::Options& Thread::Options::operator=(Options&& other) = default;
Thread::Options::~Options() = default;

Thread::Thread(const std::string& name) : name_(name) {}

Thread::~Thread() {
  Stop();
}

bool Thread::Start() {
  return StartWithOptions(Options());
}

bool Thread::StartWithOptions(Options options) {
  // Held across thread creation, so ThreadMain() blocks at its first lock until handle_ has been
  // written.
  AutoLock lock(lock_);
  if (!handle_.is_null()) {
    LOG(ERROR) << "thread " << name_ << " is already running";
    return false;
  }
  pump_type_ = options.message_pump_type;
  GMainContext* context = g_main_context_new();
  runner_ = MakeRefCounted<internal::GLibTaskRunner>(context,
                                                     options.message_pump_type);
  g_main_context_unref(context);
  id_ = kInvalidThreadId;
  loop_running_ = false;
  stopping_ = false;
  // On a restart the event is still signaled from the previous run, and waiters would return
  // before the new Init() is done.
  started_event_.Reset();
  if (!PlatformThread::Create(options.stack_size, this, &handle_,
                              options.thread_type)) {
    LOG(ERROR) << "cannot start thread " << name_;
    handle_ = PlatformThreadHandle();
    return false;
  }
  return true;
}

bool Thread::StartAndWaitForTesting() {
  if (!Start())
    return false;
  return WaitUntilThreadStarted();
}

bool Thread::WaitUntilThreadStarted() const {
  {
    AutoLock lock(lock_);
    if (handle_.is_null())
      return false;
  }
  // Waits without the lock, because ThreadMain() has to take it before it can signal.
  started_event_.Wait();
  return true;
}

void Thread::FlushForTesting() {
  scoped_refptr<SingleThreadTaskRunner> runner;
  {
    AutoLock lock(lock_);
    if (handle_.is_null() || !runner_)
      return;
    // Copied so that posting and waiting happen unlocked; otherwise a queued task calling
    // task_runner() would block and the flush would never finish.
    runner = runner_;
  }
  if (runner->RunsTasksInCurrentSequence()) {
    LOG(ERROR) << "FlushForTesting on the thread itself would deadlock";
    return;
  }
  WaitableEvent done;
  // If the thread stops before running the task, dropping it signals too.
  runner->PostTask(FROM_HERE, BindOnce([](SignalOnDestruction) {},
                                       SignalOnDestruction(&done)));
  done.Wait();
}

void Thread::StopSoon() {
  scoped_refptr<SingleThreadTaskRunner> runner;
  {
    AutoLock lock(lock_);
    if (handle_.is_null() || stopping_)
      return;
    // Set under the lock so that one quit task is posted per run, even when StopSoon() is followed
    // by Stop().
    stopping_ = true;
    runner = runner_;
  }
  runner->PostTask(FROM_HERE,
                   BindOnce(&Thread::QuitFromThread, Unretained(this)));
}

void Thread::Stop() {
  PlatformThreadHandle handle;
  {
    AutoLock lock(lock_);
    if (handle_.is_null())
      return;
    if (runner_ && runner_->RunsTasksInCurrentSequence()) {
      LOG(ERROR) << "thread " << name_ << " cannot stop itself";
      return;
    }
  }
  // StopSoon() takes the lock itself, and ThreadMain() needs it once more when its loop ends, so
  // it must be free both here and during the join.
  StopSoon();
  {
    AutoLock lock(lock_);
    handle = handle_;
  }
  PlatformThread::Join(handle);
  AutoLock lock(lock_);
  handle_ = PlatformThreadHandle();
  loop_running_ = false;
}

scoped_refptr<SingleThreadTaskRunner> Thread::task_runner() const {
  AutoLock lock(lock_);
  return runner_;
}

PlatformThreadId Thread::GetThreadId() const {
  if (!WaitUntilThreadStarted())
    return kInvalidThreadId;
  AutoLock lock(lock_);
  return id_;
}

bool Thread::IsRunning() const {
  AutoLock lock(lock_);
  if (handle_.is_null())
    return false;
  // Between Start() and the loop starting, the thread counts as running.
  return loop_running_ || !started_event_.IsSignaled();
}

void Thread::Run(RunLoop* run_loop) {
  run_loop->Run();
}

void Thread::QuitFromThread() {
  // Runs as a task on the thread, so run_loop_ needs no lock. Quitting when idle lets tasks that
  // are already ready finish first.
  if (run_loop_)
    run_loop_->QuitWhenIdle();
}

void Thread::ThreadMain() {
  scoped_refptr<internal::GLibTaskRunner> runner;
  {
    AutoLock lock(lock_);
    id_ = PlatformThread::CurrentId();
    runner = runner_;
  }
  PlatformThread::SetName(name_);
  {
    // Declared before the loop and therefore destroyed after it, so Init(), the loop and CleanUp()
    // all run while the runner is in service.
    SingleThreadTaskExecutor executor(std::move(runner));
    Init();
    RunLoop run_loop;
    run_loop_ = &run_loop;
    {
      // The flag must be set before the event is signaled. In the reverse order IsRunning() could
      // see a signaled event with the flag still false and report a freshly started thread as
      // stopped.
      AutoLock lock(lock_);
      loop_running_ = true;
    }
    started_event_.Signal();
    Run(&run_loop);
    {
      AutoLock lock(lock_);
      loop_running_ = false;
    }
    run_loop_ = nullptr;
    CleanUp();
    // The executor shuts the runner down here: delayed tasks are destroyed
    // on this thread and later posts fail.
  }
}

}  // namespace base
