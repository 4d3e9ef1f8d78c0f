/*
 * Tests events, semaphores, locks and condition variables, first on one thread, where zero or
 * short timeouts make the outcome predictable, and then between threads. Waits that depend on
 * another thread are mostly bounded by a long timeout, so a lost wake-up shows as a failed
 * expectation and not as a hang. Threads are joined before their final results are checked.
 */
#include "base/synchronization/waitable_event.h"

#include <atomic>
#include <thread>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/semaphore.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Generous: only guards against hangs, never a timing expectation.
constexpr TimeDelta kHangGuard = Seconds(30);

TEST(WaitableEventTest, ResetPolicies) {
  WaitableEvent manual(WaitableEvent::ResetPolicy::MANUAL,
                       WaitableEvent::InitialState::NOT_SIGNALED);
  EXPECT_FALSE(manual.IsSignaled());
  manual.Signal();
  EXPECT_TRUE(manual.IsSignaled());
  EXPECT_TRUE(manual.IsSignaled());
  manual.Wait();
  // A zero timeout only polls, and neither it nor Wait() clears a manual event.
  EXPECT_TRUE(manual.TimedWait(TimeDelta()));
  manual.Reset();
  EXPECT_FALSE(manual.IsSignaled());

  WaitableEvent automatic(WaitableEvent::ResetPolicy::AUTOMATIC,
                          WaitableEvent::InitialState::SIGNALED);
  // A successful check or wait consumes the signal.
  EXPECT_TRUE(automatic.IsSignaled());
  EXPECT_FALSE(automatic.IsSignaled());
  automatic.Signal();
  automatic.Wait();
  // The Wait() above used up the signal, so this one has to time out.
  EXPECT_FALSE(automatic.TimedWait(Milliseconds(1)));
}

TEST(WaitableEventTest, TimedWaitWithoutSignalFails) {
  WaitableEvent event;
  EXPECT_FALSE(event.TimedWait(TimeDelta()));
  EXPECT_FALSE(event.TimedWait(Milliseconds(-5)));
  // Taken before the wait starts, so the measured span can't come out shorter than the wait
  // itself.
  const TimeTicks start = TimeTicks::Now();
  EXPECT_FALSE(event.TimedWait(Milliseconds(20)));
  // Never returns early.
  EXPECT_GE(TimeTicks::Now() - start, Milliseconds(20));
}

TEST(WaitableEventTest, SignalFromOtherThreadWakesWaiter) {
  WaitableEvent event;
  // The signal may come before or after the wait begins; the flag remembers it, so either order
  // passes.
  std::thread signaler([&] { event.Signal(); });
  EXPECT_TRUE(event.TimedWait(kHangGuard));
  signaler.join();
}

TEST(WaitableEventTest, AutomaticEventReleasesOneWaiterPerSignal) {
  WaitableEvent event(WaitableEvent::ResetPolicy::AUTOMATIC);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.TimedWait(kHangGuard))
        ++woken;
    });
  }
  // One signal at a time: each must release exactly one waiter (signals sent
  // while nobody waits would merge into one).
  for (int i = 0; i < 3; ++i) {
    event.Signal();
    const TimeTicks deadline = TimeTicks::Now() + kHangGuard;
    // woken rises only after a waiter has consumed the signal, so once it passes i the event is
    // clear and the next Signal() can't merge with this one.
    while (woken.load() == i && TimeTicks::Now() < deadline)
      std::this_thread::yield();
    EXPECT_EQ(i + 1, woken.load());
  }
  for (auto& t : waiters)
    t.join();
  EXPECT_EQ(3, woken.load());
  EXPECT_FALSE(event.IsSignaled());
}

TEST(SemaphoreTest, CountsPermits) {
  Semaphore semaphore(2);
  EXPECT_TRUE(semaphore.TimedWait(TimeDelta()));
  EXPECT_TRUE(semaphore.TimedWait(TimeDelta()));
  EXPECT_FALSE(semaphore.TimedWait(TimeDelta()));
  semaphore.Signal();
  semaphore.Wait();
  EXPECT_FALSE(semaphore.TimedWait(Milliseconds(1)));
}

TEST(SemaphoreTest, ProducerConsumer) {
  Semaphore items(0);
  std::atomic<int> consumed{0};
  std::thread consumer([&] {
    for (int i = 0; i < 100; ++i) {
      // Giving up on a timeout lets join() return, and the shortfall then shows in consumed.
      if (!items.TimedWait(kHangGuard))
        return;
      ++consumed;
    }
  });
  for (int i = 0; i < 100; ++i)
    items.Signal();
  consumer.join();
  EXPECT_EQ(100, consumed.load());
  // 100 signals against 100 successful waits leave no permit over.
  EXPECT_FALSE(items.TimedWait(TimeDelta()));
}

TEST(LockTest, MutualExclusionAndHelpers) {
  Lock lock;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        AutoLock auto_lock(lock);
        // A plain int on purpose: 4 threads times 10000 increments add up to 40000 only if the
        // lock keeps them apart.
        ++counter;
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(40000, counter);

  lock.Acquire();
  lock.AssertAcquired();
  {
    // Held here, so another thread cannot take it.
    bool other_got_it = true;
    // Try() runs on another thread because std::mutex doesn't allow try_lock() by the thread that
    // already owns it.
    std::thread([&] { other_got_it = lock.Try(); }).join();
    EXPECT_FALSE(other_got_it);
  }
  {
    // Order matters: try_lock is destroyed first and frees the lock, then unlock takes it back.
    // Swapped, unlock would try to take a lock this thread still holds.
    AutoUnlock unlock(lock);
    AutoTryLock try_lock(lock);
    EXPECT_TRUE(try_lock.is_acquired());
  }
  lock.AssertAcquired();
  lock.Release();
  EXPECT_TRUE(lock.Try());
  lock.Release();
}

TEST(ConditionVariableTest, WaitsForPredicate) {
  Lock lock;
  ConditionVariable cv(&lock);
  bool ready = false;
  int value = 0;
  std::thread producer([&] {
    AutoLock auto_lock(lock);
    value = 42;
    ready = true;
    cv.Signal();
  });
  {
    AutoLock auto_lock(lock);
    const TimeTicks deadline = TimeTicks::Now() + kHangGuard;
    // The predicate is tested before waiting, since the producer may have signaled already and
    // that wake-up would be gone.
    while (!ready && TimeTicks::Now() < deadline)
      cv.TimedWait(deadline - TimeTicks::Now());
    lock.AssertAcquired();
    EXPECT_TRUE(ready);
    EXPECT_EQ(42, value);
  }
  // Joined outside the scope above: the producer needs the lock, so joining while holding it could
  // deadlock.
  producer.join();

  // A timed wait with nothing signaled returns holding the lock.
  AutoLock auto_lock(lock);
  cv.TimedWait(Milliseconds(1));
  lock.AssertAcquired();
}

}  // namespace
}  // namespace base
