#ifndef BASE_THREADING_PLATFORM_THREAD_H_
#define BASE_THREADING_PLATFORM_THREAD_H_

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "base/functional/callback_forward.h"
#include "base/time/time.h"

namespace base {

// Kernel thread id (what gettid() returns); unique among live threads of the
// system.
using PlatformThreadId = pid_t;
inline constexpr PlatformThreadId kInvalidThreadId = 0;

// Cheap identity of a thread for equality checks.
class PlatformThreadRef {
 public:
  constexpr PlatformThreadRef() = default;
  explicit PlatformThreadRef(pthread_t id) : id_(id), valid_(true) {}

  bool is_null() const { return !valid_; }
  bool operator==(const PlatformThreadRef& other) const {
    if (valid_ != other.valid_)
      return false;
    return !valid_ || pthread_equal(id_, other.id_);
  }

 private:
  pthread_t id_{};
  bool valid_ = false;
};

// A joinable thread created by PlatformThread::Create().
class PlatformThreadHandle {
 public:
  constexpr PlatformThreadHandle() = default;
  explicit PlatformThreadHandle(pthread_t handle)
      : handle_(handle), valid_(true) {}

  bool is_null() const { return !valid_; }
  bool is_equal(const PlatformThreadHandle& other) const {
    return valid_ == other.valid_ &&
           (!valid_ || pthread_equal(handle_, other.handle_));
  }
  pthread_t platform_handle() const { return handle_; }

 private:
  pthread_t handle_{};
  bool valid_ = false;
};

// Scheduling hint for a new thread. Only kBackground changes anything here
// (it lowers the nice value of the thread); the rest run at default priority.
enum class ThreadType {
  kBackground,
  kUtility,
  kResourceEfficient,
  kDefault,
  kDisplayCritical,
  kRealtimeAudio,
};

class PlatformThread {
 public:
  // Implemented by whatever runs on the new thread; ThreadMain() returning
  // ends the thread.
  class Delegate {
   public:
    virtual void ThreadMain() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  PlatformThread() = delete;

  static PlatformThreadId CurrentId();
  static PlatformThreadRef CurrentRef();
  static PlatformThreadHandle CurrentHandle();

  static void YieldCurrentThread();
  // Sleeps at least `duration`, resuming after signal interruptions.
  static void Sleep(TimeDelta duration);

  // Names the calling thread. GetName() returns the full name; the kernel
  // copy (seen by ps/top/debuggers) is cut to 15 bytes without splitting a
  // UTF-8 sequence.
  static void SetName(const std::string& name);
  static const char* GetName();

  // Starts a joinable thread running `delegate->ThreadMain()`. A zero
  // `stack_size` picks the default. Returns false (leaving *handle null) when
  // the thread cannot be created.
  [[nodiscard]] static bool Create(
      size_t stack_size,
      Delegate* delegate,
      PlatformThreadHandle* thread_handle,
      ThreadType thread_type = ThreadType::kDefault);
  // Same, but the thread cleans up after itself and cannot be joined.
  [[nodiscard]] static bool CreateNonJoinable(
      size_t stack_size,
      Delegate* delegate,
      ThreadType thread_type = ThreadType::kDefault);

  // Runs `task` on a thread that cleans up after itself. False, with the
  // task dropped unrun, when the thread cannot be created (the process is
  // out of threads or address space).
  [[nodiscard]] static bool RunOnNewThread(
      OnceClosure task,
      ThreadType thread_type = ThreadType::kDefault);

  // Waits for the thread to finish. A null handle is ignored.
  static void Join(PlatformThreadHandle thread_handle);
  static void Detach(PlatformThreadHandle thread_handle);

  static size_t GetDefaultThreadStackSize() { return 0; }
};

}  // namespace base

#endif  // BASE_THREADING_PLATFORM_THREAD_H_
