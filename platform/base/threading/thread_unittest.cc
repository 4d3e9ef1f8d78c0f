/*
 * Exercises a thread that owns a task queue: starting and stopping it, posting tasks and replies,
 * destroying objects on it, and running nested loops. Most checks work by having a task record the
 * id of the thread it runs on, or by a recorder object that notes where it is destroyed. The test
 * thread then waits with FlushForTesting(), Stop() or a RunLoop before it reads the results. That
 * wait matters, since tasks hold plain pointers to locals of the test.
 */
#include "base/threading/thread.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/memory/ref_counted.h"
#include "base/run_loop.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/current_thread.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/single_thread_task_runner.h"
#include "base/test_support/task_environment.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Upper bound for a test that waits on replies. It is only reached when a reply goes missing, and
// it turns an endless hang into a failed expectation.
constexpr TimeDelta kHangGuard = Seconds(30);

// Records the thread it is destroyed on.
class DestructionRecorder {
 public:
  explicit DestructionRecorder(std::atomic<PlatformThreadId>* destroyed_on)
      : destroyed_on_(destroyed_on) {}
  // Stores the id of whichever thread runs the destructor. The target is atomic because that
  // thread is often not the one that reads it, and it must outlive this object.
  ~DestructionRecorder() { destroyed_on_->store(PlatformThread::CurrentId()); }

 private:
  std::atomic<PlatformThreadId>* const destroyed_on_;
};

// Lets the recorder be held by scoped_refptr, so that the thread dropping the last reference is
// the one recorded.
class RefCountedRecorder : public RefCountedThreadSafe<RefCountedRecorder> {
 public:
  explicit RefCountedRecorder(std::atomic<PlatformThreadId>* destroyed_on)
      : recorder_(destroyed_on) {}

 private:
  friend class RefCountedThreadSafe<RefCountedRecorder>;
  // Private so that only the reference counting, named as a friend above, can destroy the object.
  // The member recorder_ then does the recording.
  ~RefCountedRecorder() = default;
  DestructionRecorder recorder_;
};

TEST(ThreadTest, RunsTasksOnItsOwnThreadAndContext) {
  Thread thread("TestWorkerThread");
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(thread.WaitUntilThreadStarted());
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.Start()) << "second Start must fail";

  // The defaults are all values that fail the expectations below, so a task that never runs cannot
  // pass unnoticed.
  struct Seen {
    PlatformThreadId id = kInvalidThreadId;
    std::string name;
    bool own_context = false;
    bool is_default_runner = false;
    bool current_thread_set = false;
    bool belongs = false;
  } seen;
  scoped_refptr<SingleThreadTaskRunner> runner = thread.task_runner();
  ASSERT_TRUE(runner);
  EXPECT_FALSE(runner->BelongsToCurrentThread());
  runner->PostTask(
      FROM_HERE,
      BindOnce(
          [](Seen* seen, SingleThreadTaskRunner* runner) {
            seen->id = PlatformThread::CurrentId();
            seen->name = PlatformThread::GetName();
            // GLib returns null here when the thread has no context of its own and uses the global
            // default, so both null and the global context count as failure.
            GMainContext* context = g_main_context_get_thread_default();
            seen->own_context = context && context != g_main_context_default();
            seen->is_default_runner =
                SingleThreadTaskRunner::GetCurrentDefault().get() == runner &&
                SequencedTaskRunner::GetCurrentDefault().get() == runner;
            seen->current_thread_set = CurrentThread::IsSet();
            seen->belongs = runner->BelongsToCurrentThread();
          },
          &seen, Unretained(runner.get())));
  // Waits until the posted task has run. Without it the reads of `seen` below would race with the
  // worker's writes.
  thread.FlushForTesting();

  EXPECT_EQ(thread.GetThreadId(), seen.id);
  EXPECT_NE(PlatformThread::CurrentId(), seen.id);
  EXPECT_EQ("TestWorkerThread", seen.name);
  EXPECT_TRUE(seen.own_context);
  EXPECT_TRUE(seen.is_default_runner);
  EXPECT_TRUE(seen.current_thread_set);
  EXPECT_TRUE(seen.belongs);
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

TEST(ThreadTest, StopRunsReadyTasksAndRefusesLaterPosts) {
  Thread thread("StopThread");
  ASSERT_TRUE(thread.Start());
  scoped_refptr<SingleThreadTaskRunner> runner = thread.task_runner();

  // The 50 posts are not waited for, so some are likely still queued when Stop() is called; the
  // count of 50 shows that Stop() runs ready tasks before the thread ends.
  std::atomic<int> ran{0};
  for (int i = 0; i < 50; ++i)
    runner->PostTask(FROM_HERE,
                     BindOnce([](std::atomic<int>* r) { ++*r; }, &ran));
  std::atomic<PlatformThreadId> delayed_destroyed_on{kInvalidThreadId};
  bool delayed_ran = false;
  // The 60 second delay keeps this task pending when Stop() is called. The recorder is owned by
  // the callback, so it is destroyed when the callback is and shows where that happened.
  runner->PostDelayedTask(
      FROM_HERE,
      BindOnce([](bool* r, std::unique_ptr<DestructionRecorder>) { *r = true; },
               &delayed_ran,
               std::make_unique<DestructionRecorder>(&delayed_destroyed_on)),
      Seconds(60));
  // Read while the thread is running, to compare with the recorded id after Stop().
  const PlatformThreadId thread_id = thread.GetThreadId();

  thread.Stop();
  EXPECT_EQ(50, ran.load());
  EXPECT_FALSE(delayed_ran);
  // The delayed task was destroyed on the thread when it stopped.
  EXPECT_EQ(thread_id, delayed_destroyed_on.load());

  std::atomic<PlatformThreadId> late_destroyed_on{kInvalidThreadId};
  // A refused post must not leave the callback alive: its bound recorder has to be destroyed
  // before PostTask() returns, or the id checked next would still be invalid.
  EXPECT_FALSE(runner->PostTask(
      FROM_HERE,
      BindOnce([](std::unique_ptr<DestructionRecorder>) {},
               std::make_unique<DestructionRecorder>(&late_destroyed_on))));
  // Dropped right away, on the posting thread.
  EXPECT_EQ(PlatformThread::CurrentId(), late_destroyed_on.load());
  EXPECT_FALSE(thread.task_runner()->PostTask(FROM_HERE, BindOnce([] {})));
  thread.FlushForTesting();  // Not running: returns at once.
  thread.Stop();             // Idempotent.

  // The thread can be started again, with a fresh runner.
  ASSERT_TRUE(thread.Start());
  // The old runner belongs to the stopped run and stays refused, so callers must fetch the runner
  // again after a restart.
  EXPECT_NE(runner, thread.task_runner());
  EXPECT_TRUE(thread.task_runner()->PostTask(
      FROM_HERE, BindOnce([](std::atomic<int>* r) { ++*r; }, &ran)));
  thread.Stop();
  // The 50 tasks of the first run plus the one posted after the restart.
  EXPECT_EQ(51, ran.load());
}

TEST(ThreadTest, PostTaskAndReplyRepliesOnPostingThread) {
  // Gives the test thread a task runner of its own. Replies are posted back to it, and the RunLoop
  // below needs it to run them.
  test::SingleThreadTaskEnvironment env;
  Thread thread("ReplyThread");
  ASSERT_TRUE(thread.Start());

  // Plain variables suffice: the worker writes task_thread before the reply is posted, and the
  // rest are written on this thread while the loop runs.
  PlatformThreadId task_thread = kInvalidThreadId;
  PlatformThreadId reply_thread = kInvalidThreadId;
  int result = 0;
  PlatformThreadId result_thread = kInvalidThreadId;
  RunLoop run_loop;
  bool timed_out = false;
  // The guard sits on the main queue and quits the same loop as the replies do, with timed_out
  // telling the two endings apart.
  env.GetMainThreadTaskRunner()->PostDelayedTask(
      FROM_HERE,
      BindOnce(
          [](bool* t, RepeatingClosure quit) {
            *t = true;
            quit.Run();
          },
          &timed_out, run_loop.QuitClosure()),
      kHangGuard);

  // Runs the quit closure on its second call, so the loop ends only after both replies have
  // arrived, in whichever order.
  RepeatingClosure quit_after_two = BarrierClosure(2, run_loop.QuitClosure());
  ASSERT_TRUE(thread.task_runner()->PostTaskAndReply(
      FROM_HERE,
      BindOnce([](PlatformThreadId* id) { *id = PlatformThread::CurrentId(); },
               &task_thread),
      BindOnce(
          [](PlatformThreadId* id, RepeatingClosure done) {
            *id = PlatformThread::CurrentId();
            done.Run();
          },
          &reply_thread, quit_after_two)));
  // The value returned by the task, 42, is passed as the last argument of the reply, after the
  // three bound ones.
  ASSERT_TRUE(thread.task_runner()->PostTaskAndReplyWithResult(
      FROM_HERE, BindOnce([] { return 6 * 7; }),
      BindOnce(
          [](int* out, PlatformThreadId* id, RepeatingClosure done, int value) {
            *out = value;
            *id = PlatformThread::CurrentId();
            done.Run();
          },
          &result, &result_thread, quit_after_two)));
  run_loop.Run();
  EXPECT_FALSE(timed_out);

  EXPECT_EQ(thread.GetThreadId(), task_thread);
  EXPECT_EQ(PlatformThread::CurrentId(), reply_thread);
  EXPECT_EQ(42, result);
  EXPECT_EQ(PlatformThread::CurrentId(), result_thread);

  // Without a sequence to reply to, nothing is posted.
  bool ran = false;
  // A bare std::thread has no default task runner, so there is nowhere to send the reply and the
  // call must return false.
  std::thread([&] {
    EXPECT_FALSE(thread.task_runner()->PostTaskAndReply(
        FROM_HERE, BindOnce([](bool* r) { *r = true; }, &ran),
        BindOnce([] {})));
  }).join();
  // Had the task been queued in spite of the false result, it would run before this flush returns
  // and set `ran`.
  thread.FlushForTesting();
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, DeleteSoonAndReleaseSoonRunOnTheTargetThread) {
  test::SingleThreadTaskEnvironment env;
  Thread thread("DeleteThread");
  ASSERT_TRUE(thread.Start());
  const PlatformThreadId thread_id = thread.GetThreadId();

  std::atomic<PlatformThreadId> unique_deleted_on{kInvalidThreadId};
  EXPECT_TRUE(thread.task_runner()->DeleteSoon(
      FROM_HERE, std::make_unique<DestructionRecorder>(&unique_deleted_on)));
  std::atomic<PlatformThreadId> released_on{kInvalidThreadId};
  // This is the sole reference, and it is moved into ReleaseSoon(). The release on the worker is
  // therefore the last one and destroys the object there.
  auto ref = MakeRefCounted<RefCountedRecorder>(&released_on);
  thread.task_runner()->ReleaseSoon(FROM_HERE, std::move(ref));
  EXPECT_FALSE(ref);
  thread.FlushForTesting();
  EXPECT_EQ(thread_id, unique_deleted_on.load());
  EXPECT_EQ(thread_id, released_on.load());

  // From the thread back to the main thread, with a raw pointer.
  std::atomic<PlatformThreadId> raw_deleted_on{kInvalidThreadId};
  // Passed to the task as a scoped_refptr, so the task holds its own reference to the main runner.
  scoped_refptr<SingleThreadTaskRunner> main_runner =
      env.GetMainThreadTaskRunner();
  thread.task_runner()->PostTask(
      FROM_HERE, BindOnce(
                     [](scoped_refptr<SingleThreadTaskRunner> main_runner,
                        std::atomic<PlatformThreadId>* deleted_on) {
                       EXPECT_TRUE(main_runner->DeleteSoon(
                           FROM_HERE, new DestructionRecorder(deleted_on)));
                     },
                     main_runner, &raw_deleted_on));
  thread.FlushForTesting();
  // The worker has posted the deletion by now, but the main thread has not run its queue yet, so
  // the object must still be alive.
  EXPECT_EQ(kInvalidThreadId, raw_deleted_on.load());
  // Runs the queued deletion on this thread and returns once nothing is ready.
  RunLoop().RunUntilIdle();
  EXPECT_EQ(PlatformThread::CurrentId(), raw_deleted_on.load());

  // A stopped runner refuses; the object is not deleted (it stays ours).
  scoped_refptr<SingleThreadTaskRunner> stopped = thread.task_runner();
  thread.Stop();
  std::atomic<PlatformThreadId> refused_deleted_on{kInvalidThreadId};
  auto* refused = new DestructionRecorder(&refused_deleted_on);
  EXPECT_FALSE(stopped->DeleteSoon(FROM_HERE, refused));
  EXPECT_EQ(kInvalidThreadId, refused_deleted_on.load());
  // After a refused DeleteSoon() the caller still owns the raw pointer. Without this line the
  // object would leak.
  delete refused;
  // The cast gives the null pointer an object type, which a bare nullptr lacks.
  EXPECT_FALSE(stopped->DeleteSoon(FROM_HERE,
                                   static_cast<DestructionRecorder*>(nullptr)));
}

class HookedThread : public Thread {
 public:
  HookedThread() : Thread("HookedThread") {}
  // Stops the thread while this class is still whole. Left to the base destructor, the thread
  // could still be running after the atomics are gone, and CleanUp() would no longer reach the
  // override.
  ~HookedThread() override { Stop(); }

  std::atomic<PlatformThreadId> init_on{kInvalidThreadId};
  std::atomic<PlatformThreadId> cleanup_on{kInvalidThreadId};
  std::atomic<bool> io_thread{false};

 protected:
  void Init() override {
    init_on = PlatformThread::CurrentId();
    // Both halves matter: a thread started with the IO pump must count as an IO thread and must
    // not count as a UI thread as well.
    io_thread = CurrentIOThread::IsSet() && !CurrentUIThread::IsSet();
  }
  void CleanUp() override { cleanup_on = PlatformThread::CurrentId(); }
};

TEST(ThreadTest, OptionsAndHooks) {
  HookedThread thread;
  ASSERT_TRUE(thread.StartWithOptions(
      Thread::Options(MessagePumpType::IO, 256 * 1024)));
  // Nothing is waited for between these calls, so the test depends on Init() having finished by
  // the time StartWithOptions() and GetThreadId() have returned.
  const PlatformThreadId id = thread.GetThreadId();
  EXPECT_EQ(id, thread.init_on.load());
  EXPECT_TRUE(thread.io_thread.load());

  // A nested loop inside a task works on a thread too.
  std::atomic<bool> nested_ran{false};
  thread.task_runner()->PostTask(
      FROM_HERE,
      BindOnce(
          [](std::atomic<bool>* nested_ran) {
            // The type permits posted tasks to run while the outer task is still on the stack. The
            // inner task needs that, since it is queued from within a running task.
            RunLoop nested(RunLoop::Type::kNestableTasksAllowed);
            SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
                FROM_HERE,
                BindOnce([](std::atomic<bool>* r) { *r = true; }, nested_ran));
            nested.RunUntilIdle();
          },
          &nested_ran));
  // Serves as the wait for the nested task and for CleanUp(), whose results are read next.
  thread.Stop();
  EXPECT_TRUE(nested_ran.load());
  EXPECT_EQ(id, thread.cleanup_on.load());
}

TEST(ThreadTest, StopFromAnotherThreadWhileTasksKeepArriving) {
  Thread thread("BusyThread");
  ASSERT_TRUE(thread.Start());
  scoped_refptr<SingleThreadTaskRunner> runner = thread.task_runner();
  std::atomic<int> accepted{0};
  std::atomic<int> ran{0};
  // Bounded: Stop() waits for the thread to be idle, which an endless stream
  // of posts would prevent.
  std::thread poster([&] {
    // If all 20000 posts finish before Stop() is called, the race does not happen, but the
    // expectations below still hold.
    for (int i = 0; i < 20000; ++i) {
      if (!runner->PostTask(FROM_HERE,
                            BindOnce([](std::atomic<int>* r) { ++*r; }, &ran)))
        break;
      // Counted after PostTask() returns, so for a moment a task may have run without being
      // counted. The totals are compared only once the poster is joined.
      ++accepted;
    }
  });
  // Let some tasks through, then stop while posts are still racing in.
  while (ran.load() < 100)
    PlatformThread::YieldCurrentThread();
  thread.Stop();
  poster.join();
  // Every task was either run or refused; none ran after Stop returned.
  const int ran_at_stop = ran.load();
  // Less or equal, not equal: the test does not insist that each accepted task ran, only that no
  // task ran without being accepted.
  EXPECT_LE(ran_at_stop, accepted.load());
  EXPECT_FALSE(runner->PostTask(FROM_HERE, BindOnce([] {})));
  // Reads the counter again after the refused post; a task still running after Stop() could have
  // moved it.
  EXPECT_EQ(ran_at_stop, ran.load());
}

}  // namespace
}  // namespace base
