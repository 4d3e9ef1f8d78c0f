#ifndef BASE_TEST_SUPPORT_TASK_ENVIRONMENT_H_
#define BASE_TEST_SUPPORT_TASK_ENVIRONMENT_H_

#include <memory>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"

namespace base {

class RunLoop;
class SingleThreadTaskExecutor;
class ThreadPoolInstance;

namespace test {

// For tests: gives the constructing thread a main-thread task runner on its
// GMainContext (the global default one for the main thread, as for the UI
// thread of the application) and, unless one exists already, a started
// process-wide thread pool. On destruction the pool is shut down and joined
// and tasks still queued on either are destroyed, not run.
class TaskEnvironment {
 public:
  enum class MainThreadType {
    DEFAULT,
    UI,
    IO,
  };

  explicit TaskEnvironment(
      MainThreadType main_thread_type = MainThreadType::DEFAULT);
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;
  virtual ~TaskEnvironment();

  scoped_refptr<SingleThreadTaskRunner> GetMainThreadTaskRunner();

  // Runs main-thread tasks and waits for pool tasks until neither has work
  // that is ready (delayed tasks not yet due do not count).
  void RunUntilIdle();

  // Runs the main thread until QuitClosure() is run (from any thread).
  void RunUntilQuit();
  RepeatingClosure QuitClosure();

 private:
  std::unique_ptr<SingleThreadTaskExecutor> executor_;
  // Set when this environment created the pool.
  bool owns_thread_pool_ = false;
  std::unique_ptr<RunLoop> run_until_quit_loop_;
};

// The same without a thread pool.
class SingleThreadTaskEnvironment {
 public:
  explicit SingleThreadTaskEnvironment(
      TaskEnvironment::MainThreadType main_thread_type =
          TaskEnvironment::MainThreadType::DEFAULT);
  SingleThreadTaskEnvironment(const SingleThreadTaskEnvironment&) = delete;
  SingleThreadTaskEnvironment& operator=(const SingleThreadTaskEnvironment&) =
      delete;
  ~SingleThreadTaskEnvironment();

  scoped_refptr<SingleThreadTaskRunner> GetMainThreadTaskRunner();
  void RunUntilIdle();

 private:
  std::unique_ptr<SingleThreadTaskExecutor> executor_;
};

}  // namespace test
}  // namespace base

#endif  // BASE_TEST_SUPPORT_TASK_ENVIRONMENT_H_
