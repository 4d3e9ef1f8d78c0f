#ifndef BASE_TASK_SINGLE_THREAD_TASK_EXECUTOR_H_
#define BASE_TASK_SINGLE_THREAD_TASK_EXECUTOR_H_

#include <glib.h>

#include "base/memory/scoped_refptr.h"
#include "base/message_loop/message_pump_type.h"
#include "base/task/single_thread_task_runner.h"

namespace base {

namespace internal {
class GLibTaskRunner;
}

// Gives the calling thread a task runner on its GMainContext, for the
// executor's lifetime: SingleThreadTaskRunner::GetCurrentDefault(),
// CurrentThread and RunLoop then work here. Tasks still queued when the
// executor goes are destroyed on this thread; later posts fail.
//
// The context is the thread-default one. On the main thread that is the
// global default context (the one GTK uses); another thread that has none
// gets a fresh context, pushed as its thread-default until the executor
// goes.
class SingleThreadTaskExecutor {
 public:
  explicit SingleThreadTaskExecutor(
      MessagePumpType type = MessagePumpType::DEFAULT);
  // Uses `context`, pushing it as thread-default if it is not already.
  SingleThreadTaskExecutor(MessagePumpType type, GMainContext* context);
  // Binds a runner made earlier on another thread (see base::Thread).
  explicit SingleThreadTaskExecutor(
      scoped_refptr<internal::GLibTaskRunner> task_runner);
  SingleThreadTaskExecutor(const SingleThreadTaskExecutor&) = delete;
  SingleThreadTaskExecutor& operator=(const SingleThreadTaskExecutor&) = delete;
  ~SingleThreadTaskExecutor();

  const scoped_refptr<SingleThreadTaskRunner>& task_runner() const {
    return task_runner_;
  }
  MessagePumpType type() const { return type_; }

 private:
  void Bind();

  const MessagePumpType type_;
  scoped_refptr<internal::GLibTaskRunner> glib_runner_;
  scoped_refptr<SingleThreadTaskRunner> task_runner_;
  GMainContext* pushed_context_ = nullptr;
  internal::GLibTaskRunner* previous_thread_runner_ = nullptr;
  std::unique_ptr<SingleThreadTaskRunner::CurrentDefaultHandle> default_handle_;
};

}  // namespace base

#endif  // BASE_TASK_SINGLE_THREAD_TASK_EXECUTOR_H_
