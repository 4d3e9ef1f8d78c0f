/*
 * Holds the process-wide pool in one atomic pointer and forwards its operations to a
 * reference-counted implementation. Set() is where instances are swapped and the old one
 * destroyed, which joins its threads. Runners may outlive an instance, since they hold the
 * implementation themselves.
 */
#include "base/task/thread_pool/thread_pool_instance.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "base/logging.h"
#include "base/task/thread_pool/thread_pool_impl.h"

namespace base {

namespace {

std::atomic<ThreadPoolInstance*> g_instance{nullptr};

size_t DefaultWorkerCount() {
  // hardware_concurrency() may return 0 when the count is unknown, which gives 4 here; 8 cores
  // give 8, and 64 give 32.
  const size_t cores = std::thread::hardware_concurrency();
  // At least a few, so tasks that block on each other still progress.
  return std::clamp<size_t>(cores, 4, 32);
}

}  // namespace

ThreadPoolInstance::ThreadPoolInstance(std::string_view name)
    : name_(name),
      impl_(MakeRefCounted<internal::ThreadPoolImpl>(std::string(name))) {}

ThreadPoolInstance::~ThreadPoolInstance() {
  impl_->JoinForTesting();
}

// static
void ThreadPoolInstance::Create(std::string_view name) {
  Set(std::make_unique<ThreadPoolInstance>(name));
}

// static
void ThreadPoolInstance::CreateAndStartWithDefaultParams(
    std::string_view name) {
  Create(name);
  Get()->StartWithDefaultParams();
}

// static
void ThreadPoolInstance::Set(std::unique_ptr<ThreadPoolInstance> thread_pool) {
  // The global takes over ownership, and a later Set() frees it. The new instance is installed
  // before the old one is joined, so tasks finishing on the old threads already get the new one
  // from Get().
  ThreadPoolInstance* previous = g_instance.exchange(thread_pool.release());
  if (previous && g_instance.load())
    LOG(WARNING) << "replacing the running thread pool " << previous->name_;
  delete previous;
}

// static
ThreadPoolInstance* ThreadPoolInstance::Get() {
  return g_instance.load(std::memory_order_acquire);
}

void ThreadPoolInstance::Start(const InitParams& init_params) {
  impl_->Start(init_params.max_num_foreground_threads
                   ? init_params.max_num_foreground_threads
                   : DefaultWorkerCount());
}

void ThreadPoolInstance::StartWithDefaultParams() {
  Start(InitParams());
}

void ThreadPoolInstance::Shutdown() {
  impl_->Shutdown();
}

void ThreadPoolInstance::FlushForTesting() {
  impl_->FlushForTesting();
}

void ThreadPoolInstance::JoinForTesting() {
  impl_->JoinForTesting();
}

size_t ThreadPoolInstance::GetMaxConcurrentNonBlockedTasksForTesting() const {
  return impl_->num_workers();
}

}  // namespace base
