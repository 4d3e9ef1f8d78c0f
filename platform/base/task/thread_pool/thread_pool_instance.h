#ifndef BASE_TASK_THREAD_POOL_THREAD_POOL_INSTANCE_H_
#define BASE_TASK_THREAD_POOL_THREAD_POOL_INSTANCE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/memory/scoped_refptr.h"

namespace base {

namespace internal {
class ThreadPoolImpl;
}

// The process-wide pool behind base::ThreadPool. Typical life:
//
//   ThreadPoolInstance::CreateAndStartWithDefaultParams("Browser");
//   ...
//   ThreadPoolInstance::Get()->Shutdown();  // at exit
//
// Tasks may be posted between Create() and Start(); they run once started.
class ThreadPoolInstance {
 public:
  struct InitParams {
    // Zero picks a default from the number of processors.
    explicit InitParams(size_t max_num_foreground_threads = 0)
        : max_num_foreground_threads(max_num_foreground_threads) {}
    size_t max_num_foreground_threads;
  };

  explicit ThreadPoolInstance(std::string_view name);
  ThreadPoolInstance(const ThreadPoolInstance&) = delete;
  ThreadPoolInstance& operator=(const ThreadPoolInstance&) = delete;
  // Joins the threads if JoinForTesting() was not called.
  ~ThreadPoolInstance();

  // Install a new (unstarted) instance, replacing any previous one.
  static void Create(std::string_view name);
  static void CreateAndStartWithDefaultParams(std::string_view name);
  // Takes ownership; null destroys the current instance.
  static void Set(std::unique_ptr<ThreadPoolInstance> thread_pool);
  static ThreadPoolInstance* Get();

  void Start(const InitParams& init_params);
  void StartWithDefaultParams();

  // Blocks until the BLOCK_SHUTDOWN tasks and the SKIP_ON_SHUTDOWN tasks
  // already running are done. Tasks not yet started (other than
  // BLOCK_SHUTDOWN ones) are dropped, and so is every later post except
  // BLOCK_SHUTDOWN tasks posted while shutdown is in progress. Must not be
  // called from a pool thread.
  void Shutdown();

  // Blocks until no non-delayed task is queued or running.
  void FlushForTesting();
  // Stops and joins every pool thread and destroys the tasks left; later
  // posts fail.
  void JoinForTesting();

  // Pool threads serving the shared queue (zero before Start()).
  size_t GetMaxConcurrentNonBlockedTasksForTesting() const;

  const scoped_refptr<internal::ThreadPoolImpl>& impl() const { return impl_; }

 private:
  const std::string name_;
  scoped_refptr<internal::ThreadPoolImpl> impl_;
};

}  // namespace base

#endif  // BASE_TASK_THREAD_POOL_THREAD_POOL_INSTANCE_H_
