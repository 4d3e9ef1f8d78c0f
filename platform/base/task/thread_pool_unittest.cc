/*
 * Exercises the thread pool from the caller's side: task ordering, parallelism, replies, thread
 * affinity, idling, shutdown, joining and on-demand workers. Tests on the fixture use the pool and
 * main-thread runner that a TaskEnvironment supplies, while the plain TEST cases create, start,
 * join and clear the global instance themselves. Tasks mostly report through pointers to locals of
 * the test body, so a test has to flush, wait or join before it reads the results and leaves the
 * scope. Since the instance is global, a test that creates one ends with Set(nullptr), and the
 * last test depends on that.
 */
#include "base/task/thread_pool.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/run_loop.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/semaphore.h"
#include "base/synchronization/waitable_event.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/single_thread_task_runner.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "base/test_support/task_environment.h"
#include "base/threading/platform_thread.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Upper bound for waits that should end quickly. It turns a lost wakeup or a deadlock into a
// failed expectation instead of a test that never ends; a passing run does not sit through it.
constexpr TimeDelta kHangGuard = Seconds(30);

// Traits accept any combination, in any order.
static_assert(TaskTraits().priority() == TaskPriority::USER_VISIBLE);
// Checked at compile time, so a changed default breaks the build. Tests below that post without
// traits rely on this one: their tasks are skipped, and new posts are refused, once shutdown
// starts.
static_assert(TaskTraits().shutdown_behavior() ==
              TaskShutdownBehavior::SKIP_ON_SHUTDOWN);
static_assert(!TaskTraits().may_block());
static_assert(TaskTraits(MayBlock()).may_block());
// Equality compares the resulting settings, so two lists with the same three traits match although
// their arguments come in reverse order.
static_assert(TaskTraits(TaskPriority::BEST_EFFORT,
                         MayBlock(),
                         TaskShutdownBehavior::BLOCK_SHUTDOWN) ==
              TaskTraits(TaskShutdownBehavior::BLOCK_SHUTDOWN,
                         MayBlock(),
                         TaskPriority::BEST_EFFORT));
static_assert(TaskTraits(TaskShutdownBehavior::CONTINUE_ON_SHUTDOWN,
                         TaskPriority::USER_BLOCKING)
                  .priority() == TaskPriority::USER_BLOCKING);
// The variadic constructor must reject types that are not traits at overload resolution, so that
// is_constructible reports false rather than failing to compile.
static_assert(!std::is_constructible_v<TaskTraits, int>);

// Holds the environment as a member, so it exists before a test body starts and is destroyed only
// after the body's locals are gone.
class ThreadPoolTest : public testing::Test {
 protected:
  test::TaskEnvironment env_;
};

// Posts 300 numbered tasks to one sequence and checks three things: the numbers arrive in posting
// order, no two tasks overlap, and each task sees itself as running on the sequence. Violations
// are counted in atomics and asserted on the main thread after the flush.
TEST_F(ThreadPoolTest, SequencedRunnerRunsTasksInOrderOneAtATime) {
  scoped_refptr<SequencedTaskRunner> runner =
      ThreadPool::CreateSequencedTaskRunner({MayBlock()});
  Lock lock;
  std::vector<int> order;
  std::atomic<int> in_flight{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> wrong_sequence{0};
  std::set<PlatformThreadId> threads;
  for (int i = 0; i < 300; ++i) {
    runner->PostTask(
        FROM_HERE,
        BindOnce(
            [](int i, SequencedTaskRunner* runner, Lock* lock,
               std::vector<int>* order, std::atomic<int>* in_flight,
               std::atomic<int>* overlaps, std::atomic<int>* wrong_sequence,
               std::set<PlatformThreadId>* threads) {
              // fetch_add returns the count before the increment. A task running alone sees 0; a
              // second one entering before the first reaches fetch_sub sees 1 and is counted as an
              // overlap.
              if (in_flight->fetch_add(1) != 0)
                ++*overlaps;
              // Checks both the runner that was posted to and the current default runner, since
              // code inside a task usually finds its sequence through the latter.
              if (!runner->RunsTasksInCurrentSequence() ||
                  !SequencedTaskRunner::GetCurrentDefault()
                       ->RunsTasksInCurrentSequence()) {
                ++*wrong_sequence;
              }
              {
                // The lock guards only the containers and is released before the yield. Held to
                // the end of the task, it would itself keep the bodies apart for longer and shrink
                // the window being tested.
                AutoLock auto_lock(*lock);
                order->push_back(i);
                threads->insert(PlatformThread::CurrentId());
              }
              // Widen the window in which a second task could overlap.
              PlatformThread::YieldCurrentThread();
              in_flight->fetch_sub(1);
            },
            i, Unretained(runner.get()), &lock, &order, &in_flight, &overlaps,
            &wrong_sequence, &threads));
  }
  // Parallel load on the other workers, so the sequence really moves across
  // threads.
  for (int i = 0; i < 300; ++i) {
    ThreadPool::PostTask(
        FROM_HERE, BindOnce([] { PlatformThread::YieldCurrentThread(); }));
  }
  // Waits for the posted tasks to finish. They hold raw pointers to this function's locals, so
  // nothing may still be running when the function returns.
  ThreadPoolInstance::Get()->FlushForTesting();

  AutoLock auto_lock(lock);
  ASSERT_EQ(300u, order.size());
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(i, order[i]);
  EXPECT_EQ(0, overlaps.load());
  EXPECT_EQ(0, wrong_sequence.load());
  // The main thread posted the tasks but is not part of the sequence.
  EXPECT_FALSE(runner->RunsTasksInCurrentSequence());
}

// Delay decides the order first, and posting order breaks ties. Due times are 20, 5, 0 and 5 ms in
// order of posting, so the log must read now, d5a, d5b, d20.
TEST_F(ThreadPoolTest, DelayedTasksOnASequenceRunByDelayThenPostOrder) {
  scoped_refptr<SequencedTaskRunner> runner =
      ThreadPool::CreateSequencedTaskRunner({});
  Lock lock;
  std::vector<std::string> log;
  WaitableEvent done;
  // Builds a closure that appends one label to the log. The label pointer is stored in the
  // closure, which works because the callers pass string literals.
  auto record = [&](const char* entry) {
    return BindOnce(
        [](Lock* lock, std::vector<std::string>* log, const char* entry) {
          AutoLock auto_lock(*lock);
          log->push_back(entry);
        },
        &lock, &log, entry);
  };
  runner->PostDelayedTask(FROM_HERE, record("d20"), Milliseconds(20));
  runner->PostDelayedTask(FROM_HERE, record("d5a"), Milliseconds(5));
  runner->PostTask(FROM_HERE, record("now"));
  runner->PostDelayedTask(FROM_HERE, record("d5b"), Milliseconds(5));
  // Posted last, with the longest delay, on the same sequence: when it signals, the four records
  // have already run. With 25 ms against 20 ms it cannot come due before d20.
  runner->PostDelayedTask(FROM_HERE,
                          BindOnce(&WaitableEvent::Signal, Unretained(&done)),
                          Milliseconds(25));
  ASSERT_TRUE(done.TimedWait(kHangGuard));
  AutoLock auto_lock(lock);
  EXPECT_EQ((std::vector<std::string>{"now", "d5a", "d5b", "d20"}), log);
}

TEST_F(ThreadPoolTest, ParallelTasksRunConcurrently) {
  // Each task waits for the other: this only finishes if both run at once.
  Semaphore first_started(0);
  Semaphore second_started(0);
  std::atomic<int> finished{0};
  // Makes one half of the meeting. Each task signals its own semaphore before waiting for the
  // other's; with the steps swapped, both would wait until the guard expires and finished would
  // stay 0.
  auto rendezvous = [&](Semaphore* mine, Semaphore* other) {
    return BindOnce(
        [](Semaphore* mine, Semaphore* other, std::atomic<int>* finished) {
          mine->Signal();
          if (other->TimedWait(kHangGuard))
            ++*finished;
        },
        mine, other, &finished);
  };
  // The tasks wait on a semaphore, which the traits have to declare. A plain TaskRunner gives no
  // ordering, so the two tasks may overlap; on a sequenced runner the first would wait for a
  // second that cannot start.
  scoped_refptr<TaskRunner> runner =
      ThreadPool::CreateTaskRunner({MayBlock(), WithBaseSyncPrimitives()});
  runner->PostTask(FROM_HERE, rendezvous(&first_started, &second_started));
  runner->PostTask(FROM_HERE, rendezvous(&second_started, &first_started));
  ThreadPoolInstance::Get()->FlushForTesting();
  EXPECT_EQ(2, finished.load());
}

// Starts three task-and-reply pairs through different entry points and runs the main loop until
// the three replies have arrived. Results are written to locals and checked once the loop has
// quit.
TEST_F(ThreadPoolTest, RepliesLandOnTheMainThread) {
  const PlatformThreadId main_id = PlatformThread::CurrentId();
  RunLoop run_loop;
  // Quits the loop on the third call. Each reply holds a copy of this closure and runs it once, so
  // the replies may arrive in any order.
  RepeatingClosure done = BarrierClosure(3, run_loop.QuitClosure());

  PlatformThreadId task_thread = kInvalidThreadId;
  PlatformThreadId reply_thread = kInvalidThreadId;
  // The task writes one id in the pool and the reply writes another. The reply runs only after the
  // task has finished, so both are set by the time the loop quits.
  ASSERT_TRUE(ThreadPool::PostTaskAndReply(
      FROM_HERE,
      BindOnce([](PlatformThreadId* id) { *id = PlatformThread::CurrentId(); },
               &task_thread),
      BindOnce(
          [](PlatformThreadId* id, RepeatingClosure done) {
            *id = PlatformThread::CurrentId();
            done.Run();
          },
          &reply_thread, done)));

  std::string text;
  ASSERT_TRUE(ThreadPool::PostTaskAndReplyWithResult(
      FROM_HERE, {MayBlock(), TaskPriority::BEST_EFFORT},
      BindOnce([] { return std::string("computed in the pool"); }),
      BindOnce(
          [](std::string* out, RepeatingClosure done, const std::string& s) {
            // The reply runs where the default runner of the main thread is available, so it can
            // itself post further work there.
            EXPECT_TRUE(SingleThreadTaskRunner::HasCurrentDefault());
            *out = s;
            done.Run();
          },
          &text, done)));

  // A move-only result.
  std::unique_ptr<int> boxed;
  // unique_ptr cannot be copied, so this compiles and passes only if the result is moved all the
  // way from the task into the reply. The temporary runner is released right after posting, and
  // the reply must still arrive.
  ASSERT_TRUE(
      ThreadPool::CreateSequencedTaskRunner({})->PostTaskAndReplyWithResult(
          FROM_HERE, BindOnce([] { return std::make_unique<int>(7); }),
          BindOnce(
              [](std::unique_ptr<int>* out, RepeatingClosure done,
                 std::unique_ptr<int> value) {
                *out = std::move(value);
                done.Run();
              },
              &boxed, done)));

  bool timed_out = false;
  // Watchdog: if a reply is lost, the barrier never reaches three, and this quits the loop
  // instead. The flag tells the two ways of leaving Run() apart.
  SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      BindOnce(
          [](bool* t, RepeatingClosure quit) {
            *t = true;
            quit.Run();
          },
          &timed_out, run_loop.QuitClosure()),
      kHangGuard);
  run_loop.Run();
  ASSERT_FALSE(timed_out);

  // Still kInvalidThreadId would mean that the task never ran, which the comparison with main_id
  // alone would not reveal.
  EXPECT_NE(kInvalidThreadId, task_thread);
  EXPECT_NE(main_id, task_thread);
  EXPECT_EQ(main_id, reply_thread);
  EXPECT_EQ("computed in the pool", text);
  ASSERT_TRUE(boxed);
  EXPECT_EQ(7, *boxed);
}

// Posts 20 tasks to each of three runners and records the set of thread ids seen per runner. A
// runner that keeps to one thread ends up with a set of size 1.
TEST_F(ThreadPoolTest, SingleThreadRunnersStickToOneThread) {
  scoped_refptr<SingleThreadTaskRunner> shared_a =
      ThreadPool::CreateSingleThreadTaskRunner({});
  scoped_refptr<SingleThreadTaskRunner> shared_b =
      ThreadPool::CreateSingleThreadTaskRunner({});
  scoped_refptr<SingleThreadTaskRunner> dedicated =
      ThreadPool::CreateSingleThreadTaskRunner(
          {MayBlock()}, SingleThreadTaskRunnerThreadMode::DEDICATED);

  Lock lock;
  // Keyed by runner address. The three scoped_refptrs stay alive for the whole test, so an address
  // cannot be reused for another runner.
  std::map<SingleThreadTaskRunner*, std::set<PlatformThreadId>> seen;
  std::atomic<int> not_belonging{0};
  for (SingleThreadTaskRunner* runner :
       {shared_a.get(), shared_b.get(), dedicated.get()}) {
    for (int i = 0; i < 20; ++i) {
      runner->PostTask(
          FROM_HERE,
          BindOnce(
              [](SingleThreadTaskRunner* runner, Lock* lock,
                 std::map<SingleThreadTaskRunner*, std::set<PlatformThreadId>>*
                     seen,
                 std::atomic<int>* not_belonging) {
                // Checked from inside the task, for the runner it was posted to as well as for the
                // current default one.
                if (!runner->BelongsToCurrentThread() ||
                    !SingleThreadTaskRunner::GetCurrentDefault()
                         ->BelongsToCurrentThread()) {
                  ++*not_belonging;
                }
                AutoLock auto_lock(*lock);
                (*seen)[runner].insert(PlatformThread::CurrentId());
              },
              Unretained(runner), &lock, &seen, &not_belonging));
    }
  }
  ThreadPoolInstance::Get()->FlushForTesting();
  AutoLock auto_lock(lock);
  // Indexing the map creates an empty set if a runner ran nothing, so a size of 1 proves both that
  // tasks ran and that they kept to one thread. It must be asserted before begin() is dereferenced
  // below.
  ASSERT_EQ(1u, seen[shared_a.get()].size());
  ASSERT_EQ(1u, seen[dedicated.get()].size());
  // Same traits share a thread; a dedicated runner has its own.
  EXPECT_EQ(seen[shared_a.get()], seen[shared_b.get()]);
  EXPECT_NE(*seen[shared_a.get()].begin(), *seen[dedicated.get()].begin());
  EXPECT_EQ(0, not_belonging.load());
  EXPECT_FALSE(dedicated->BelongsToCurrentThread());
}

// Idle has to mean that neither side has work left. A check that drained the pool and the main
// thread once each would stop early, since a task on one side posts the next one to the other.
TEST_F(ThreadPoolTest, RunUntilIdleCoversPingPongWithTheMainThread) {
  scoped_refptr<SingleThreadTaskRunner> main_runner =
      SingleThreadTaskRunner::GetCurrentDefault();
  std::atomic<int> hops{0};
  RepeatingCallback<void(int)> hop;
  // The callback receives a pointer to the variable that holds it. Binding its value instead would
  // capture a null callback, because hop is assigned only after BindRepeating returns. The
  // variable must therefore outlive the last hop, which RunUntilIdle() ensures here.
  hop = BindRepeating(
      [](scoped_refptr<SingleThreadTaskRunner> main_runner,
         std::atomic<int>* hops, RepeatingCallback<void(int)>* self,
         int remaining) {
        ++*hops;
        if (remaining == 0)
          return;
        // Alternate between the pool and the main thread.
        if (main_runner->BelongsToCurrentThread())
          ThreadPool::PostTask(FROM_HERE, BindOnce(*self, remaining - 1));
        else
          main_runner->PostTask(FROM_HERE, BindOnce(*self, remaining - 1));
      },
      main_runner, &hops, &hop);
  // Runs with remaining = 9 down to 0, which makes 10 hops. Odd values run in the pool and even
  // ones on the main thread, so the last hop, 0, runs on the main thread.
  ThreadPool::PostTask(FROM_HERE, BindOnce(hop, 9));
  env_.RunUntilIdle();
  EXPECT_EQ(10, hops.load());
}

// Fills the only worker with a blocker, queues one task per shutdown behaviour behind it, starts
// shutdown and then lets the blocker go. Which flags are set at the end shows which queued tasks
// shutdown waited for.
TEST(ThreadPoolShutdownTest, ShutdownBehaviours) {
  ThreadPoolInstance::Create("ShutdownTest");
  ThreadPoolInstance* pool = ThreadPoolInstance::Get();
  // One worker, so queued tasks really wait behind the blocker.
  pool->Start(ThreadPoolInstance::InitParams(1));

  WaitableEvent blocker_started;
  WaitableEvent release_blocker;
  ThreadPool::PostTask(FROM_HERE, {TaskShutdownBehavior::SKIP_ON_SHUTDOWN},
                       BindOnce(
                           [](WaitableEvent* started, WaitableEvent* release) {
                             started->Signal();
                             release->TimedWait(kHangGuard);
                           },
                           &blocker_started, &release_blocker));
  // The blocker has to occupy the worker before anything else is posted. Otherwise the tasks below
  // could run before shutdown begins and their flags would prove nothing.
  ASSERT_TRUE(blocker_started.TimedWait(kHangGuard));

  std::atomic<bool> skip_ran{false};
  std::atomic<bool> continue_ran{false};
  std::atomic<bool> block_ran{false};
  std::atomic<bool> delayed_block_ran{false};
  auto set = [](std::atomic<bool>* flag) {
    return BindOnce([](std::atomic<bool>* f) { *f = true; }, flag);
  };
  ThreadPool::PostTask(FROM_HERE, {TaskShutdownBehavior::SKIP_ON_SHUTDOWN},
                       set(&skip_ran));
  ThreadPool::PostTask(FROM_HERE, {TaskShutdownBehavior::CONTINUE_ON_SHUTDOWN},
                       set(&continue_ran));
  ThreadPool::PostTask(FROM_HERE, {TaskShutdownBehavior::BLOCK_SHUTDOWN},
                       set(&block_ran));
  // A delay outweighs the trait: although it is marked BLOCK_SHUTDOWN, this task is expected not
  // to run.
  ThreadPool::PostDelayedTask(FROM_HERE, {TaskShutdownBehavior::BLOCK_SHUTDOWN},
                              set(&delayed_block_ran), Milliseconds(1));

  std::atomic<bool> shutdown_returned{false};
  // Shutdown() waits for the running blocker, which only this thread releases, so it needs a
  // thread of its own. Called here, it would sit until the blocker's wait times out.
  std::thread shutdown_thread([&] {
    pool->Shutdown();
    shutdown_returned = true;
  });
  // Shutdown has begun once ordinary posts are refused.
  const TimeTicks deadline = TimeTicks::Now() + kHangGuard;
  // The new thread may not have entered Shutdown() yet, so keep posting until a post is refused.
  // Posts accepted meanwhile are empty tasks waiting behind the blocker. The deadline ends the
  // loop if refusal never comes.
  while (ThreadPool::PostTask(FROM_HERE, BindOnce([] {})) &&
         TimeTicks::Now() < deadline) {
    PlatformThread::YieldCurrentThread();
  }
  // The running SKIP_ON_SHUTDOWN task holds shutdown up.
  EXPECT_FALSE(shutdown_returned.load());
  // BLOCK_SHUTDOWN tasks are still accepted while shutdown is in progress.
  std::atomic<bool> late_block_ran{false};
  EXPECT_TRUE(ThreadPool::PostTask(
      FROM_HERE, {TaskShutdownBehavior::BLOCK_SHUTDOWN}, set(&late_block_ran)));

  // Lets the blocker return, which frees the worker for the BLOCK_SHUTDOWN tasks. After the join,
  // Shutdown() has returned and the flags have their final values.
  release_blocker.Signal();
  shutdown_thread.join();
  EXPECT_TRUE(shutdown_returned.load());
  EXPECT_TRUE(block_ran.load());
  EXPECT_TRUE(late_block_ran.load());
  EXPECT_FALSE(skip_ran.load());
  // CONTINUE_ON_SHUTDOWN lets a task that is already running go on; one still in the queue is not
  // started any more.
  EXPECT_FALSE(continue_ran.load());
  EXPECT_FALSE(delayed_block_ran.load());

  // After shutdown everything is refused.
  EXPECT_FALSE(ThreadPool::PostTask(
      FROM_HERE, {TaskShutdownBehavior::BLOCK_SHUTDOWN}, BindOnce([] {})));
  pool->Shutdown();  // Again: returns at once.
  pool->JoinForTesting();
  // Clears the global pointer so that the next test can create its own instance or find none.
  ThreadPoolInstance::Set(nullptr);
}

// Joining a pool that was never started must destroy its queued closures without running them. The
// runner is kept beyond both the join and the removal of the instance, and must go on refusing
// posts.
TEST(ThreadPoolShutdownTest, JoinDropsPendingTasksAndRunnersOutliveThePool) {
  ThreadPoolInstance::Create("JoinTest");
  // Not started: posts queue up without running.
  scoped_refptr<SequencedTaskRunner> runner =
      ThreadPool::CreateSequencedTaskRunner({});
  bool destroyed = false;
  // Reports the destruction of the closure's bound argument. It is held by unique_ptr, so moving
  // the closure through the queue moves only the pointer, and the flag is set just once, when the
  // argument is really deleted.
  struct SetOnDestruction {
    explicit SetOnDestruction(bool* flag) : flag(flag) {}
    ~SetOnDestruction() { *flag = true; }
    bool* flag;
  };
  bool ran = false;
  EXPECT_TRUE(runner->PostTask(
      FROM_HERE,
      BindOnce([](bool* r, std::unique_ptr<SetOnDestruction>) { *r = true; },
               &ran, std::make_unique<SetOnDestruction>(&destroyed))));
  ThreadPoolInstance::Get()->JoinForTesting();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(runner->PostTask(FROM_HERE, BindOnce([] {})));

  ThreadPoolInstance::Set(nullptr);
  // Still safe to use (it refuses) with the pool gone.
  EXPECT_FALSE(runner->PostTask(FROM_HERE, BindOnce([] {})));
}

// Counts the threads of the whole process: Linux lists one directory per thread here, and
// directory_iterator leaves out the dot entries. Threads not owned by the pool are included, so
// callers compare against an earlier count. This overload throws if the directory cannot be
// opened.
size_t ThreadsOfThisProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Follows the thread count as load grows: one worker for tasks posted one by one, three for
// blocked tasks under a maximum of three, and delayed work at the end.
TEST(ThreadPoolOnDemandTest, WorkersStartWithWorkUpToTheMaximum) {
  // Taken before Create(), so that whatever thread the pool adds counts as growth.
  const size_t threads_before = ThreadsOfThisProcess();
  ThreadPoolInstance::Create("OnDemandTest");
  ThreadPoolInstance* pool = ThreadPoolInstance::Get();
  // Queued before Start(): runs once the pool starts.
  WaitableEvent early_ran;
  ASSERT_TRUE(ThreadPool::PostTask(
      FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&early_ran))));
  pool->Start(ThreadPoolInstance::InitParams(3));
  EXPECT_EQ(3u, pool->GetMaxConcurrentNonBlockedTasksForTesting());
  ASSERT_TRUE(early_ran.TimedWait(kHangGuard));
  pool->FlushForTesting();

  // One task at a time needs one worker: no thread per core, no timer.
  ThreadPool::PostTask(FROM_HERE, BindOnce([] {}));
  // Finishing each task before the next is posted means a single worker suffices, so the process
  // may have grown by at most one thread.
  pool->FlushForTesting();
  EXPECT_LE(ThreadsOfThisProcess(), threads_before + 1);

  // Blocked tasks get a worker each, but never more than the maximum.
  Semaphore started(0);
  WaitableEvent release;
  Lock lock;
  std::set<PlatformThreadId> threads;
  // Each blocker records its thread, announces itself and then holds its worker until released.
  // The lock is dropped before the wait; otherwise the first blocker would keep the others from
  // recording themselves.
  auto blocker = [&] {
    return BindOnce(
        [](Semaphore* started, WaitableEvent* release, Lock* lock,
           std::set<PlatformThreadId>* threads) {
          {
            AutoLock auto_lock(*lock);
            threads->insert(PlatformThread::CurrentId());
          }
          started->Signal();
          release->TimedWait(kHangGuard);
        },
        &started, &release, &lock, &threads);
  };
  // Four tasks for at most three workers. Three announce themselves, each using up one semaphore
  // count, and the short wait that follows must time out because the fourth has no worker.
  for (int i = 0; i < 4; ++i)
    ThreadPool::PostTask(FROM_HERE, {MayBlock()}, blocker());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(started.TimedWait(kHangGuard));
  EXPECT_FALSE(started.TimedWait(Milliseconds(50)));
  // One signal serves all four tasks: the event stays signaled, so the fourth passes straight
  // through when it gets a worker. Its announcement is the one awaited next.
  release.Signal();
  ASSERT_TRUE(started.TimedWait(kHangGuard));
  pool->FlushForTesting();
  {
    AutoLock auto_lock(lock);
    // Four tasks on three distinct threads: the fourth reused a worker.
    EXPECT_EQ(3u, threads.size());
  }

  // The timer thread starts with the first delayed task.
  WaitableEvent delayed_ran;
  ThreadPool::PostDelayedTask(
      FROM_HERE, BindOnce(&WaitableEvent::Signal, Unretained(&delayed_ran)),
      Milliseconds(1));
  EXPECT_TRUE(delayed_ran.TimedWait(kHangGuard));

  pool->JoinForTesting();
  ThreadPoolInstance::Set(nullptr);
}

// Without a pool, creating a runner still gives a usable object, so callers need no null check;
// only its posts report failure. The first assertion relies on earlier tests having cleared the
// instance.
TEST(ThreadPoolShutdownTest, WithoutAnInstancePostsFail) {
  ASSERT_EQ(nullptr, ThreadPoolInstance::Get());
  EXPECT_FALSE(ThreadPool::PostTask(FROM_HERE, BindOnce([] {})));
  scoped_refptr<SequencedTaskRunner> runner =
      ThreadPool::CreateSequencedTaskRunner({});
  ASSERT_TRUE(runner);
  EXPECT_FALSE(runner->PostTask(FROM_HERE, BindOnce([] {})));
}

}  // namespace
}  // namespace base
