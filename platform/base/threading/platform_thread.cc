#include "base/threading/platform_thread.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "base/functional/callback.h"
#include "base/logging.h"

namespace base {

namespace {

thread_local PlatformThreadId g_cached_thread_id = kInvalidThreadId;

thread_local std::string* g_thread_name = nullptr;

std::string& ThreadNameStorage() {
  // Heap-held so reads from thread_local destructors stay valid; threads
  // started here free it once their delegate returns.
  if (!g_thread_name)
    g_thread_name = new std::string();
  return *g_thread_name;
}

struct ThreadParams {
  PlatformThread::Delegate* delegate;
  ThreadType thread_type;
};

void* ThreadTrampoline(void* arg) {
  std::unique_ptr<ThreadParams> params(static_cast<ThreadParams*>(arg));
  if (params->thread_type == ThreadType::kBackground) {
    // Best effort; failure just leaves the default priority.
    setpriority(PRIO_PROCESS, static_cast<id_t>(PlatformThread::CurrentId()),
                10);
  }
  PlatformThread::Delegate* delegate = params->delegate;
  params.reset();
  delegate->ThreadMain();
  delete g_thread_name;
  g_thread_name = nullptr;
  return nullptr;
}

bool CreateThread(size_t stack_size,
                  bool joinable,
                  PlatformThread::Delegate* delegate,
                  PlatformThreadHandle* thread_handle,
                  ThreadType thread_type) {
  if (!delegate)
    return false;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (!joinable)
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stack_size > 0 && pthread_attr_setstacksize(&attributes, stack_size)) {
    LOG(ERROR) << "invalid thread stack size " << stack_size;
    pthread_attr_destroy(&attributes);
    return false;
  }
  auto* params = new ThreadParams{delegate, thread_type};
  pthread_t handle;
  int err = pthread_create(&handle, &attributes, ThreadTrampoline, params);
  pthread_attr_destroy(&attributes);
  if (err != 0) {
    LOG(ERROR) << "pthread_create failed: " << strerror(err);
    delete params;
    return false;
  }
  if (thread_handle)
    *thread_handle = PlatformThreadHandle(handle);
  return true;
}

}  // namespace

// static
PlatformThreadId PlatformThread::CurrentId() {
  // A forked child's only thread has an id of its own: the copy of the
  // parent's cache is dropped in the child.
  static const int registered = pthread_atfork(
      nullptr, nullptr, [] { g_cached_thread_id = kInvalidThreadId; });
  (void)registered;
  if (g_cached_thread_id == kInvalidThreadId)
    g_cached_thread_id = static_cast<PlatformThreadId>(syscall(SYS_gettid));
  return g_cached_thread_id;
}

// static
PlatformThreadRef PlatformThread::CurrentRef() {
  return PlatformThreadRef(pthread_self());
}

// static
PlatformThreadHandle PlatformThread::CurrentHandle() {
  return PlatformThreadHandle(pthread_self());
}

// static
void PlatformThread::YieldCurrentThread() {
  sched_yield();
}

// static
void PlatformThread::Sleep(TimeDelta duration) {
  if (!duration.is_positive())
    return;
  timespec remaining = duration.ToTimeSpec();
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}

// static
void PlatformThread::SetName(const std::string& name) {
  ThreadNameStorage() = name;
  // The kernel limit is 16 bytes including the terminator.
  size_t len = name.size() < 15 ? name.size() : 15;
  // Do not cut a multi-byte UTF-8 character in half.
  if (len < name.size()) {
    while (len > 0 && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) {
      --len;
    }
  }
  std::string kernel_name = name.substr(0, len);
  // Naming the main thread would rename the process as seen by killall and
  // friends; keep the kernel copy of that one.
  if (CurrentId() == getpid())
    return;
  pthread_setname_np(pthread_self(), kernel_name.c_str());
}

// static
const char* PlatformThread::GetName() {
  return ThreadNameStorage().c_str();
}

// static
bool PlatformThread::Create(size_t stack_size,
                            Delegate* delegate,
                            PlatformThreadHandle* thread_handle,
                            ThreadType thread_type) {
  if (thread_handle)
    *thread_handle = PlatformThreadHandle();
  return CreateThread(stack_size, /*joinable=*/true, delegate, thread_handle,
                      thread_type);
}

// static
bool PlatformThread::CreateNonJoinable(size_t stack_size,
                                       Delegate* delegate,
                                       ThreadType thread_type) {
  return CreateThread(stack_size, /*joinable=*/false, delegate, nullptr,
                      thread_type);
}

namespace {

// A thread that runs one task and then deletes itself.
class TaskThread : public PlatformThread::Delegate {
 public:
  explicit TaskThread(OnceClosure task) : task_(std::move(task)) {}

  void ThreadMain() override {
    std::move(task_).Run();
    delete this;
  }

 private:
  OnceClosure task_;
};

}  // namespace

// static
bool PlatformThread::RunOnNewThread(OnceClosure task, ThreadType thread_type) {
  auto thread = std::make_unique<TaskThread>(std::move(task));
  if (!CreateNonJoinable(0, thread.get(), thread_type))
    return false;
  // The thread owns it now.
  thread.release();
  return true;
}

// static
void PlatformThread::Join(PlatformThreadHandle thread_handle) {
  if (thread_handle.is_null())
    return;
  int err = pthread_join(thread_handle.platform_handle(), nullptr);
  if (err != 0)
    LOG(ERROR) << "pthread_join failed: " << strerror(err);
}

// static
void PlatformThread::Detach(PlatformThreadHandle thread_handle) {
  if (thread_handle.is_null())
    return;
  pthread_detach(thread_handle.platform_handle());
}

}  // namespace base
