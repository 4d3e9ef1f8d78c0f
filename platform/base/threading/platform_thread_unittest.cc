#include "base/threading/platform_thread.h"

#include <pthread.h>

#include <atomic>
#include <string>

#include "base/synchronization/waitable_event.h"
#include "gtest/gtest.h"

namespace base {
namespace {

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

TEST(PlatformThreadTest, CreateNonJoinableAndBadInput) {
  RecordingDelegate delegate;
  ASSERT_TRUE(PlatformThread::CreateNonJoinable(0, &delegate));
  delegate.done.Wait();

  PlatformThreadHandle handle;
  EXPECT_FALSE(PlatformThread::Create(0, nullptr, &handle));
  EXPECT_TRUE(handle.is_null());
  // A null handle is ignored rather than crashing.
  PlatformThread::Join(PlatformThreadHandle());
}

TEST(PlatformThreadTest, NamesAreTruncatedForTheKernelOnly) {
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
    ASSERT_TRUE(PlatformThread::Create(0, &delegate, &handle));
    PlatformThread::Join(handle);
    EXPECT_EQ(c.name, delegate.full_name);
    EXPECT_EQ(c.kernel, delegate.kernel_name);
  }
}

TEST(PlatformThreadTest, SleepWaitsAtLeastTheDuration) {
  const TimeTicks start = TimeTicks::Now();
  PlatformThread::Sleep(Milliseconds(10));
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(10));
  // Non-positive durations return at once.
  PlatformThread::Sleep(Milliseconds(-10));
}

}  // namespace
}  // namespace base
