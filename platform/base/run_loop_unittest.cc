/*
 * Drives RunLoop on the test thread and checks task order, both kinds of quit, nesting, observers,
 * wakeups from other threads and shutdown. The fixture's environment supplies the thread's task
 * runner; tasks mostly append strings to a shared log, and comparing it with the expected list
 * shows both the order and what did not run. Loops that depend on a quit from a task, source or
 * thread go through a guard that turns a hang into a failure.
 */
#include "base/run_loop.h"

#include <glib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/task/current_thread.h"
#include "base/task/single_thread_task_runner.h"
#include "base/task/task_observer.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Only a guard against hangs; no test depends on how long anything takes.
constexpr TimeDelta kHangGuard = Seconds(30);

scoped_refptr<SingleThreadTaskRunner> Runner() {
  return SingleThreadTaskRunner::GetCurrentDefault();
}

// Runs `run_loop`, failing instead of hanging if nothing quits it.
void RunWithHangGuard(RunLoop& run_loop) {
  // The guard task normally stays queued after this function has returned, so it shares ownership
  // of the flag instead of pointing at a local.
  auto timed_out = std::make_shared<bool>(false);
  Runner()->PostDelayedTask(
      FROM_HERE,
      BindOnce(
          [](std::shared_ptr<bool> flag, RepeatingClosure quit) {
            *flag = true;
            // Quitting lets Run() return, so that the check below can report the hang. If the loop
            // is long gone, the closure is still valid because it shares the quit state.
            quit.Run();
          },
          timed_out, run_loop.QuitClosure()),
      kHangGuard);
  run_loop.Run();
  EXPECT_FALSE(*timed_out) << "run loop did not quit";
}

// Sets a flag when destroyed, to see whether a task was dropped.
class SetOnDestruction {
 public:
  explicit SetOnDestruction(bool* flag) : flag_(flag) {}
  ~SetOnDestruction() { *flag_ = true; }

 private:
  bool* const flag_;
};

void Append(std::vector<std::string>* log, std::string entry) {
  log->push_back(std::move(entry));
}

// The task keeps a bare pointer to `log`, so the vector must live until the task has run or can no
// longer run.
OnceClosure Record(std::vector<std::string>* log, std::string entry) {
  return BindOnce(&Append, log, std::move(entry));
}

// log_ is destroyed before env_, so tasks still queued when a test ends point at a dead vector.
// That works because env_ drops pending tasks instead of running them, which RunLoopShutdownTest
// checks.
class RunLoopTest : public testing::Test {
 protected:
  test::SingleThreadTaskEnvironment env_;
  std::vector<std::string> log_;
};

TEST_F(RunLoopTest, TasksRunByDelayThenPostOrder) {
  RunLoop run_loop;
  Runner()->PostDelayedTask(FROM_HERE, Record(&log_, "d30"), Milliseconds(30));
  Runner()->PostTask(FROM_HERE, Record(&log_, "now1"));
  Runner()->PostDelayedTask(FROM_HERE, Record(&log_, "d10a"), Milliseconds(10));
  // Zero and negative delays mean "now".
  Runner()->PostDelayedTask(FROM_HERE, Record(&log_, "zero"), TimeDelta());
  Runner()->PostDelayedTask(FROM_HERE, Record(&log_, "negative"),
                            Milliseconds(-5));
  Runner()->PostDelayedTask(FROM_HERE, Record(&log_, "d10b"), Milliseconds(10));
  Runner()->PostTask(FROM_HERE, Record(&log_, "now2"));
  Runner()->PostDelayedTask(FROM_HERE, Record(&log_, "d20"), Milliseconds(20));
  // The quit is itself a delayed task, due after "d30", so the other tasks come first.
  Runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(),
                            Milliseconds(40));
  RunWithHangGuard(run_loop);
  // The four immediate tasks come in post order, then the delayed ones by due time. "d30" was
  // posted first and still runs last, and "d10a" precedes "d10b" because it was posted earlier.
  EXPECT_EQ((std::vector<std::string>{"now1", "zero", "negative", "now2",
                                      "d10a", "d10b", "d20", "d30"}),
            log_);
}

TEST_F(RunLoopTest, EqualDelaysKeepPostOrder) {
  RunLoop run_loop;
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    Runner()->PostDelayedTask(FROM_HERE, Record(&log_, std::to_string(i)),
                              Milliseconds(5));
    expected.push_back(std::to_string(i));
  }
  // Having the same delay and being posted last, the quit must also come last; if it overtook a
  // task, the log would be too short.
  Runner()->PostDelayedTask(FROM_HERE, run_loop.QuitClosure(), Milliseconds(5));
  RunWithHangGuard(run_loop);
  EXPECT_EQ(expected, log_);
}

TEST_F(RunLoopTest, QuitWhenIdleIgnoresFutureDelayedTasks) {
  bool delayed_ran = false;
  Runner()->PostDelayedTask(
      FROM_HERE, BindOnce([](bool* ran) { *ran = true; }, &delayed_ran),
      Seconds(60));
  // A chain of tasks keeps the loop busy; it is idle only after the last.
  int chain = 0;
  RepeatingClosure step;
  // The closure holds a pointer to `step`, not a copy, so it can post itself again without owning
  // itself. The counter goes from 1 to 5 and the fifth run posts nothing, so exactly five tasks
  // run.
  step = BindRepeating(
      [](int* chain, RepeatingClosure* self) {
        if (++*chain < 5)
          Runner()->PostTask(FROM_HERE, *self);
      },
      &chain, &step);
  Runner()->PostTask(FROM_HERE, step);

  RunLoop run_loop;
  // The quit is requested before the loop starts, yet the whole chain runs, because tasks posted
  // by the program's own tasks still count as work.
  run_loop.RunUntilIdle();
  EXPECT_EQ(5, chain);
  EXPECT_FALSE(delayed_ran);
  // The delayed task is still queued.
  EXPECT_FALSE(CurrentThread::Get()->IsIdleForTesting());

  // QuitWhenIdle() from a task behaves the same.
  RunLoop second;
  // This runs before the task posted next, which is already queued when the loop sees the request
  // and therefore still runs.
  Runner()->PostTask(FROM_HERE, second.QuitWhenIdleClosure());
  Runner()->PostTask(FROM_HERE, Record(&log_, "after quit-when-idle"));
  RunWithHangGuard(second);
  EXPECT_EQ(std::vector<std::string>{"after quit-when-idle"}, log_);
  EXPECT_FALSE(delayed_ran);
}

TEST_F(RunLoopTest, QuitWhenIdleIsNotHeldByEndlessInput) {
  // Input that never stops, the way a pipe that is always readable feeds a
  // loop: a native source that is always ready, and the read task it posted
  // once, which posts the next read without end.
  struct Input {
    RepeatingClosure read;
    bool read_posted = false;
    int reads = 0;
  } input;
  input.read = BindRepeating(
      [](Input* input) {
        ++input->reads;
        Runner()->PostTask(FROM_HERE, input->read);
      },
      &input);
  const guint source = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* input = static_cast<Input*>(data);
        // The source posts only the first read. After that each read posts its successor, so there
        // is a read in the queue at all times.
        if (!input->read_posted) {
          input->read_posted = true;
          Runner()->PostTask(FROM_HERE, input->read);
        }
        return G_SOURCE_CONTINUE;
      },
      &input);

  // The program's own chain asks for the quit halfway and still runs to its
  // end; so does a task another thread posted before the quit.
  RunLoop run_loop;
  struct Chain {
    RepeatingClosure step;
    RepeatingClosure quit_when_idle;
    std::vector<std::string>* log;
    int steps = 0;
  } chain{RepeatingClosure(), run_loop.QuitWhenIdleClosure(), &log_};
  // The quit is requested at step 100, leaving 100 more steps. That is far more than the 16
  // iterations without work that RunLoop tolerates, so the chain finishes only if its steps count
  // as work.
  constexpr int kSteps = 200;
  chain.step = BindRepeating(
      [](Chain* chain) {
        if (++chain->steps == kSteps / 2) {
          Runner()->PostTask(FROM_HERE, chain->quit_when_idle);
          // Joining inside the task makes sure the thread's post is queued before this task
          // returns, and so before the quit task behind it can run.
          std::thread([runner = Runner(), log = chain->log] {
            runner->PostTask(FROM_HERE, Record(log, "from thread"));
          }).join();
        }
        if (chain->steps < kSteps)
          Runner()->PostTask(FROM_HERE, chain->step);
      },
      &chain);
  Runner()->PostTask(FROM_HERE, chain.step);

  RunWithHangGuard(run_loop);
  // The source points at the local `input`, so it must go before the test returns. The read still
  // queued is dropped with the environment.
  g_source_remove(source);
  EXPECT_EQ(kSteps, chain.steps);
  EXPECT_EQ(std::vector<std::string>{"from thread"}, log_);
  EXPECT_GT(input.reads, 0);
}

TEST_F(RunLoopTest, QuitStopsBeforeLaterTasks) {
  RunLoop run_loop;
  Runner()->PostTask(FROM_HERE, Record(&log_, "first"));
  // Quit() takes effect once this task returns, so "second" stays in the queue even though it is
  // ready.
  Runner()->PostTask(FROM_HERE, run_loop.QuitClosure());
  Runner()->PostTask(FROM_HERE, Record(&log_, "second"));
  RunWithHangGuard(run_loop);
  EXPECT_EQ(std::vector<std::string>{"first"}, log_);
  // The rest is still there for the next loop.
  RunLoop().RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), log_);
}

TEST_F(RunLoopTest, NestedLoopRunsNestableTasksAndDefersNonNestable) {
  RunLoop outer;
  Runner()->PostTask(
      FROM_HERE,
      BindOnce(
          [](std::vector<std::string>* log) {
            log->push_back("outer task start");
            EXPECT_TRUE(RunLoop::IsRunningOnCurrentThread());
            EXPECT_FALSE(RunLoop::IsNestedOnCurrentThread());
            // With the default type the nested loop would run none of the tasks posted below,
            // including the one that quits it.
            RunLoop nested(RunLoop::Type::kNestableTasksAllowed);
            // Posted before the nestable task but logged last: it has to wait until control is
            // back in the outer loop.
            Runner()->PostNonNestableTask(FROM_HERE,
                                          Record(log, "non-nestable"));
            Runner()->PostTask(
                FROM_HERE,
                BindOnce(
                    [](std::vector<std::string>* log) {
                      EXPECT_TRUE(RunLoop::IsNestedOnCurrentThread());
                      log->push_back("nestable");
                    },
                    log));
            // Idle means that nothing this nested loop may run is left, so the waiting
            // non-nestable task does not keep it going.
            Runner()->PostTask(FROM_HERE, nested.QuitWhenIdleClosure());
            nested.Run();
            log->push_back("outer task end");
          },
          &log_));
  // Already queued, so the nested loop runs it too.
  Runner()->PostTask(FROM_HERE, Record(&log_, "queued before nesting"));
  // This closure is queued ahead of the tasks posted by the outer task, so it runs inside the
  // nested loop. It only marks `outer`, and the nested loop carries on. When `outer` resumes it
  // sees the request, and the non-nestable task, already queued, still runs before it stops.
  Runner()->PostTask(FROM_HERE, outer.QuitWhenIdleClosure());
  RunWithHangGuard(outer);
  EXPECT_EQ(
      (std::vector<std::string>{"outer task start", "queued before nesting",
                                "nestable", "outer task end", "non-nestable"}),
      log_);
  EXPECT_FALSE(RunLoop::IsRunningOnCurrentThread());
}

TEST_F(RunLoopTest, NestedDefaultLoopRunsNoTasks) {
  RunLoop outer;
  Runner()->PostTask(FROM_HERE, BindOnce(
                                    [](std::vector<std::string>* log) {
                                      Runner()->PostTask(
                                          FROM_HERE,
                                          Record(log, "posted inside"));
                                      // Other sources of the context still run
                                      // in a nested loop.
                                      RunLoop nested;
                                      // A posted task could not end this loop, since a nested
                                      // default loop runs none, so a GLib source has to do it. The
                                      // source removes itself after one call and does not outlive
                                      // `nested`.
                                      g_idle_add(
                                          [](gpointer loop) -> gboolean {
                                            static_cast<RunLoop*>(loop)->Quit();
                                            return G_SOURCE_REMOVE;
                                          },
                                          &nested);
                                      nested.Run();
                                      log->push_back("nested done");
                                    },
                                    &log_));
  Runner()->PostTask(FROM_HERE, outer.QuitWhenIdleClosure());
  RunWithHangGuard(outer);
  // "posted inside" was queued after the outer quit closure, but it was there when the loop saw
  // the quit, so it still runs.
  EXPECT_EQ((std::vector<std::string>{"nested done", "posted inside"}), log_);
}

// Logs the function name of the place a task was posted from. Posting with an explicit function
// name therefore gives a task a label that the test can look for.
class RecordingObserver : public TaskObserver {
 public:
  explicit RecordingObserver(std::vector<std::string>* log) : log_(log) {}

  void WillProcessTask(const PendingTask& task,
                       bool was_blocked_or_low_priority) override {
    // The notification comes before the task is run, so its closure must still be there.
    EXPECT_FALSE(task.task.is_null());
    log_->push_back(std::string("will ") + task.posted_from.function_name());
  }
  void DidProcessTask(const PendingTask& task) override {
    log_->push_back(std::string("did ") + task.posted_from.function_name());
  }

 private:
  std::vector<std::string>* const log_;
};

TEST_F(RunLoopTest, ObserversSeeEveryTaskIncludingNestedOnes) {
  RecordingObserver observer(&log_);
  // The observer is a local registered by pointer, so it is removed again before it goes out of
  // scope.
  CurrentThread::Get()->AddTaskObserver(&observer);

  RunLoop run_loop;
  Runner()->PostTask(
      FROM_HERE_WITH_EXPLICIT_FUNCTION("Outer"),
      BindOnce(
          [](std::vector<std::string>* log, RepeatingClosure quit) {
            log->push_back("run Outer");
            RunLoop nested(RunLoop::Type::kNestableTasksAllowed);
            Runner()->PostTask(FROM_HERE_WITH_EXPLICIT_FUNCTION("Inner"),
                               Record(log, "run Inner"));
            Runner()->PostTask(FROM_HERE_WITH_EXPLICIT_FUNCTION("QuitNested"),
                               nested.QuitWhenIdleClosure());
            nested.Run();
            // Posting the closure instead of running it makes the quit a task of its own, with its
            // own "will" and "did" entries after "did Outer".
            Runner()->PostTask(FROM_HERE_WITH_EXPLICIT_FUNCTION("Quit"), quit);
          },
          &log_, run_loop.QuitWhenIdleClosure()));
  RunWithHangGuard(run_loop);
  CurrentThread::Get()->RemoveTaskObserver(&observer);

  Runner()->PostTask(FROM_HERE, Record(&log_, "unobserved"));
  RunLoop().RunUntilIdle();

  // The notifications nest like the tasks do: the pairs for Inner and QuitNested lie between "will
  // Outer" and "did Outer". The last task was posted after the observer was removed, so it leaves
  // only its own entry.
  EXPECT_EQ((std::vector<std::string>{
                "will Outer", "run Outer", "will Inner", "run Inner",
                "did Inner", "will QuitNested", "did QuitNested", "did Outer",
                "will Quit", "did Quit", "unobserved"}),
            log_);
}

// Removes itself (and another observer) from inside a notification.
class SelfRemovingObserver : public TaskObserver {
 public:
  SelfRemovingObserver(int* calls, TaskObserver* other)
      : calls_(calls), other_(other) {}
  void WillProcessTask(const PendingTask&, bool) override {
    ++*calls_;
    // This changes the set of observers while it is being notified, so the notifying code must
    // cope with entries vanishing under it, both the current one and one still to come.
    CurrentThread::Get()->RemoveTaskObserver(this);
    if (other_)
      CurrentThread::Get()->RemoveTaskObserver(other_);
  }
  // Counted as well, so a total of 1 also proves that an observer removed in WillProcessTask()
  // gets no matching DidProcessTask().
  void DidProcessTask(const PendingTask&) override { ++*calls_; }

 private:
  int* const calls_;
  TaskObserver* const other_;
};

TEST_F(RunLoopTest, ObserversMayRemoveThemselvesWhileNotified) {
  int second_calls = 0;
  SelfRemovingObserver second(&second_calls, nullptr);
  int first_calls = 0;
  SelfRemovingObserver first(&first_calls, &second);
  // `first` is added ahead of `second`, so it is notified first and can remove `second` before
  // that one has had a call.
  CurrentThread::Get()->AddTaskObserver(&first);
  CurrentThread::Get()->AddTaskObserver(&second);
  Runner()->PostTask(FROM_HERE, Record(&log_, "a"));
  Runner()->PostTask(FROM_HERE, Record(&log_, "b"));
  RunLoop().RunUntilIdle();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), log_);
  // `first` saw one WillProcessTask and nothing after; `second` was removed
  // before its turn.
  EXPECT_EQ(1, first_calls);
  EXPECT_EQ(0, second_calls);
}

TEST_F(RunLoopTest, QuitFromAnyThreadAndAfterTheLoopIsGone) {
  RepeatingClosure stale_quit;
  {
    RunLoop run_loop;
    // The closure shares the quit state, which holds its own reference to the GMainContext, so the
    // wakeup it sends later still has a valid target.
    stale_quit = run_loop.QuitClosure();
    // Quit from another thread wakes the loop blocked in poll().
    std::thread quitter([quit = run_loop.QuitClosure()] { quit.Run(); });
    // The other thread may quit before or after Run() starts. In the first case Run() returns at
    // once, and the checks below hold either way.
    RunWithHangGuard(run_loop);
    quitter.join();
    EXPECT_TRUE(run_loop.AnyQuitCalled());
    EXPECT_FALSE(run_loop.running());
  }
  // Harmless once the loop is gone, on any thread.
  stale_quit.Run();
  std::thread([stale_quit] { stale_quit.Run(); }).join();

  // Quit before Run makes Run return at once.
  RunLoop early;
  Runner()->PostTask(FROM_HERE, Record(&log_, "not run"));
  early.Quit();
  // Run() looks at the quit flag before its first iteration, so the task that is ready is not
  // touched.
  early.Run();
  EXPECT_TRUE(log_.empty());
}

TEST_F(RunLoopTest, PostFromOtherThreadWakesTheLoop) {
  RunLoop run_loop;
  scoped_refptr<SingleThreadTaskRunner> runner = Runner();
  std::thread poster([&] {
    runner->PostTask(
        FROM_HERE,
        BindOnce(
            [](std::vector<std::string>* log, RepeatingClosure quit) {
              EXPECT_TRUE(Runner()->BelongsToCurrentThread());
              log->push_back("from thread");
              quit.Run();
            },
            &log_, run_loop.QuitClosure()));
    EXPECT_FALSE(runner->BelongsToCurrentThread());
  });
  RunWithHangGuard(run_loop);
  // The thread uses `runner` and `run_loop` by reference and may still be checking the runner
  // after its task has quit the loop, so it is joined before they go away.
  poster.join();
  EXPECT_EQ(std::vector<std::string>{"from thread"}, log_);
}

TEST_F(RunLoopTest, GLibSourcesRunInsideTheLoop) {
  RunLoop run_loop;
  struct Data {
    std::vector<std::string>* log;
    RepeatingClosure quit;
  } data{&log_, run_loop.QuitClosure()};
  // `data` is a local, which works because the source fires once, removes itself, and posts the
  // very task that ends the loop.
  g_timeout_add(
      1,
      [](gpointer p) -> gboolean {
        auto* d = static_cast<Data*>(p);
        d->log->push_back("glib timeout");
        // Tasks posted from a GLib callback run in the same loop.
        Runner()->PostTask(FROM_HERE, d->quit);
        return G_SOURCE_REMOVE;
      },
      &data);
  RunWithHangGuard(run_loop);
  EXPECT_EQ(std::vector<std::string>{"glib timeout"}, log_);
}

TEST(RunLoopShutdownTest, PostsFailOnceTheThreadStopped) {
  // Declared outside the block so that this reference keeps the runner alive after its environment
  // is gone.
  scoped_refptr<SingleThreadTaskRunner> runner;
  bool destroyed = false;
  {
    test::SingleThreadTaskEnvironment env;
    runner = env.GetMainThreadTaskRunner();
    // The bound unique_ptr ties the flag to the life of the task. With a delay of 60 seconds and
    // no loop running, only dropping the task can set it.
    EXPECT_TRUE(runner->PostDelayedTask(
        FROM_HERE,
        BindOnce([](std::unique_ptr<SetOnDestruction>) {},
                 std::make_unique<SetOnDestruction>(&destroyed)),
        Seconds(60)));
    EXPECT_TRUE(SingleThreadTaskRunner::HasCurrentDefault());
  }
  // The pending task was destroyed, not run, when the environment went.
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(SingleThreadTaskRunner::HasCurrentDefault());
  EXPECT_FALSE(CurrentThread::IsSet());

  bool late_destroyed = false;
  // A refused post must destroy the task it was given, and must do so before returning, as the
  // flag is checked right afterwards.
  EXPECT_FALSE(runner->PostTask(
      FROM_HERE,
      BindOnce([](std::unique_ptr<SetOnDestruction>) {},
               std::make_unique<SetOnDestruction>(&late_destroyed))));
  EXPECT_TRUE(late_destroyed);
  EXPECT_FALSE(runner->PostTask(FROM_HERE, OnceClosure()));
}

}  // namespace
}  // namespace base
