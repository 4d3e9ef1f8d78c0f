/*
 * Exercises thread creation, ids, names, sleeping and one-shot tasks against real threads. Most
 * thread tests hand a recording delegate to a new thread and read its fields after a join or an
 * event. Cases that need a separate process, a forked id cache and a refused thread, run in a
 * child that reports through its exit code.
 */
#include "base/threading/platform_thread.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/functional/bind.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/test_support/thread_test_util.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Records what the new thread sees of itself. The strings are plain members, so they are to be
// read only after joining the thread or waiting on the event.
class RecordingDelegate : public PlatformThread::Delegate {
 public:
  explicit RecordingDelegate(std::string name = std::string())
      : name_(std::move(name)) {}

  void ThreadMain() override {
    id = PlatformThread::CurrentId();
    if (!name_.empty()) {
      PlatformThread::SetName(name_);
      full_name = PlatformThread::GetName();
      char buffer[64] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
      kernel_name = buffer;
    }
    // Comes last because a waiter may destroy the delegate once it wakes; nothing after this may
    // touch a member.
    done.Signal();
  }

  std::atomic<PlatformThreadId> id{kInvalidThreadId};
  std::string full_name;
  std::string kernel_name;
  WaitableEvent done;

 private:
  const std::string name_;
};

TEST(PlatformThreadTest, CreateRunsDelegateOnAnotherThread) {
  RecordingDelegate delegate;
  PlatformThreadHandle handle;
  ASSERT_TRUE(PlatformThread::Create(0, &delegate, &handle));
  EXPECT_FALSE(handle.is_null());
  PlatformThread::Join(handle);
  EXPECT_NE(kInvalidThreadId, delegate.id.load());
  EXPECT_NE(PlatformThread::CurrentId(), delegate.id.load());
  EXPECT_EQ(PlatformThread::CurrentId(), PlatformThread::CurrentId());
  EXPECT_EQ(PlatformThread::CurrentRef(), PlatformThread::CurrentRef());
}

TEST(PlatformThreadTest, AForkedChildHasAThreadIdOfItsOwn) {
  // Cached in this process first.
  ASSERT_NE(kInvalidThreadId, PlatformThread::CurrentId());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child's only thread is its main thread, whose kernel id equals the process id, so an id
  // cached by the parent would differ and give exit code 1. _exit() keeps the child from running
  // the rest of the test program.
  if (child == 0)
    _exit(PlatformThread::CurrentId() == getpid() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the child kept its parent's id";
}

TEST(PlatformThreadTest, CreateNonJoinableAndBadInput) {
  RecordingDelegate delegate;
  ASSERT_TRUE(PlatformThread::CreateNonJoinable(0, &delegate));
  delegate.done.Wait();

  PlatformThreadHandle handle;
  // Create() clears the handle first and then refuses the null delegate before any thread is made.
  EXPECT_FALSE(PlatformThread::Create(0, nullptr, &handle));
  EXPECT_TRUE(handle.is_null());
  // A null handle is ignored rather than crashing.
  PlatformThread::Join(PlatformThreadHandle());
}

// Counts how often it was destroyed; bound to a task, it tells whether the
// task went away.
struct DestructionCounter {
  explicit DestructionCounter(std::atomic<int>* count) : count(count) {}
  // Emptying the source means that however often the bound argument is moved, only its final
  // holder adds to the count.
  DestructionCounter(DestructionCounter&& other) : count(other.count) {
    other.count = nullptr;
  }
  ~DestructionCounter() {
    if (count)
      ++*count;
  }
  std::atomic<int>* count;
};

TEST(PlatformThreadTest, RunOnNewThreadRunsOrDropsTheTask) {
  WaitableEvent ran;
  PlatformThreadId id = kInvalidThreadId;
  ASSERT_TRUE(PlatformThread::RunOnNewThread(BindOnce(
      [](WaitableEvent* ran, PlatformThreadId* id) {
        *id = PlatformThread::CurrentId();
        ran->Signal();
      },
      &ran, &id)));
  // The task writes through pointers to this frame's locals, so the test must not leave or read
  // the id before the event is signaled.
  ran.Wait();
  EXPECT_NE(PlatformThread::CurrentId(), id);

  // Without a thread the task is dropped unrun, its bound state freed, and
  // the process goes on.
  EXPECT_EQ(0, test::RunWithThreadsRefused([] {
              // Runs in the forked child, where a failed expectation would not reach the parent's
              // test result; a distinct return code names the failure instead.
              std::atomic<int> destroyed{0};
              bool task_ran = false;
              const bool started = PlatformThread::RunOnNewThread(BindOnce(
                  [](bool* task_ran, DestructionCounter) { *task_ran = true; },
                  &task_ran, DestructionCounter(&destroyed)));
              if (started)
                return 1;
              if (task_ran)
                return 2;
              // The unstarted task is destroyed inside RunOnNewThread(), so the count is already 1
              // when it returns.
              return destroyed.load() == 1 ? 0 : 3;
            }))
      << "1: started anyway; 2: ran; 3: bound state kept";
}

TEST(PlatformThreadTest, NamesAreTruncatedForTheKernelOnly) {
  // The last name has 19 bytes. The cut starts at 15, where byte 0xA9 continues a character, so it
  // moves back to 14; byte 0xC3 there starts the character, and 14 bytes remain.
  struct Case {
    std::string name;
    std::string kernel;
  } cases[] = {
      {"Short", "Short"},
      {"ExactlyFifteen!", "ExactlyFifteen!"},
      {"ThisNameIsLongerThanFifteen", "ThisNameIsLonge"},
      // "é" is two bytes; byte 15 would split it.
      {"abcdefghijklmn\xC3\xA9xyz", "abcdefghijklmn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDelegate delegate(c.name);
    PlatformThreadHandle handle;
    // A new thread is needed because SetName() skips the kernel copy on the main thread.
    ASSERT_TRUE(PlatformThread::Create(0, &delegate, &handle));
    PlatformThread::Join(handle);
    EXPECT_EQ(c.name, delegate.full_name);
    EXPECT_EQ(c.kernel, delegate.kernel_name);
  }
}

TEST(PlatformThreadTest, SleepWaitsAtLeastTheDuration) {
  const TimeTicks start = TimeTicks::Now();
  PlatformThread::Sleep(Milliseconds(10));
  // Only the lower bound is checked, as the scheduler may wake the thread late.
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(10));
  // Non-positive durations return at once.
  PlatformThread::Sleep(Milliseconds(-10));
}

}  // namespace
}  // namespace base
