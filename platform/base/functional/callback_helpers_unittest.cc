/*
 * Checks the callback helpers by counting how often a wrapped closure really runs. Counters live
 * in the test and are reached through bound pointers, so they must outlive the callbacks that use
 * them. Inner scopes trigger the runner's destructor at a chosen moment, and the threaded tests
 * join before reading their atomic counters. Together the tests pin down the rule that a wrapped
 * once callback runs at most once, whichever path reaches it first.
 */
#include "base/functional/callback_helpers.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "gtest/gtest.h"

namespace base {
namespace {

void Increment(int* value) {
  ++*value;
}

TEST(CallbackHelpersTest, DoNothingConvertsToAnyVoidCallback) {
  // The declared type on the left selects the conversion and so the signature.
  OnceClosure closure = DoNothing();
  ASSERT_FALSE(closure.is_null());
  std::move(closure).Run();

  RepeatingCallback<void(int, const std::string&)> repeating = DoNothing();
  repeating.Run(1, "ignored");
  repeating.Run(2, "ignored");

  // Move-only arguments are accepted and dropped.
  OnceCallback<void(std::unique_ptr<int>)> sink = DoNothing();
  std::move(sink).Run(std::make_unique<int>(1));

  // With auto there is no target type to convert to, so the signature has to be given explicitly.
  auto explicit_type = DoNothingAs<void(int)>();
  EXPECT_FALSE(explicit_type.is_null());
  explicit_type.Run(3);
}

TEST(CallbackHelpersTest, NullCallbackConvertsToNullCallbacks) {
  OnceCallback<int(int)> once = NullCallback();
  RepeatingClosure repeating = NullCallback();
  EXPECT_TRUE(once.is_null());
  EXPECT_TRUE(repeating.is_null());
}

TEST(CallbackHelpersTest, ScopedClosureRunner) {
  int runs = 0;
  {
    ScopedClosureRunner runner(BindOnce(&Increment, &runs));
    EXPECT_TRUE(runner);
    EXPECT_EQ(0, runs);
  }
  EXPECT_EQ(1, runs);

  // RunAndReset runs at once and only once.
  runs = 0;
  {
    ScopedClosureRunner runner(BindOnce(&Increment, &runs));
    runner.RunAndReset();
    EXPECT_EQ(1, runs);
    EXPECT_FALSE(runner);
    // The first call moved the closure out, so this call and the destructor both find nothing to
    // run.
    runner.RunAndReset();
  }
  EXPECT_EQ(1, runs);

  // Release hands the closure back unrun.
  runs = 0;
  // Declared outside the scope so that the closure outlives the runner it came from.
  OnceClosure released;
  {
    ScopedClosureRunner runner(BindOnce(&Increment, &runs));
    released = runner.Release();
  }
  EXPECT_EQ(0, runs);
  std::move(released).Run();
  EXPECT_EQ(1, runs);

  // Moving transfers the duty to run; assigning over a runner runs its old
  // closure first.
  int first = 0, second = 0;
  {
    ScopedClosureRunner a(BindOnce(&Increment, &first));
    ScopedClosureRunner b(std::move(a));
    // The move emptied a, so its destructor will not run the closure a second time.
    EXPECT_FALSE(a);
    ScopedClosureRunner c(BindOnce(&Increment, &second));
    // c runs its own closure now, which sets second to 1, and then holds the one that started in a
    // until the scope ends.
    c = std::move(b);
    EXPECT_EQ(0, first);
    EXPECT_EQ(1, second);
  }
  EXPECT_EQ(1, first);
  EXPECT_EQ(1, second);

  // ReplaceClosure drops the old closure unrun.
  runs = 0;
  int replacement = 0;
  {
    ScopedClosureRunner runner(BindOnce(&Increment, &runs));
    runner.ReplaceClosure(BindOnce(&Increment, &replacement));
  }
  EXPECT_EQ(0, runs);
  EXPECT_EQ(1, replacement);
}

TEST(CallbackHelpersTest, BarrierClosure) {
  // expected_done is how often the final closure has run after the barrier, made for count runs,
  // was run the given number of times.
  struct Case {
    size_t count;
    int runs;
    int expected_done;
  } cases[] = {
      {1, 1, 1},
      {3, 2, 0},  // One short.
      {3, 3, 1},
      {3, 5, 1},  // Extra runs do not run the closure again.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.count << " closures, " << c.runs << " runs");
    int done = 0;
    RepeatingClosure barrier =
        BarrierClosure(c.count, BindOnce(&Increment, &done));
    for (int i = 0; i < c.runs; ++i)
      barrier.Run();
    EXPECT_EQ(c.expected_done, done);
  }

  // Zero runs the closure at once.
  int done = 0;
  RepeatingClosure barrier = BarrierClosure(0, BindOnce(&Increment, &done));
  EXPECT_EQ(1, done);
  // The closure returned for a zero count is not null, and running it has no further effect.
  barrier.Run();
  EXPECT_EQ(1, done);
}

TEST(CallbackHelpersTest, BarrierClosureAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kRunsPerThread = 500;
  std::atomic<int> done{0};
  // The barrier expects 8 * 500 = 4000 runs, exactly what the threads deliver. A lost decrement
  // would leave done at 0, and a repeated final run would push it past 1.
  RepeatingClosure barrier =
      BarrierClosure(kThreads * kRunsPerThread,
                     BindOnce([](std::atomic<int>* done) { ++*done; }, &done));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread captures its own copy of barrier, but the copies share one state and thus one
    // count.
    threads.emplace_back([barrier] {
      for (int i = 0; i < kRunsPerThread; ++i)
        barrier.Run();
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(1, done.load());
}

TEST(CallbackHelpersTest, SplitOnceCallback) {
  int total = 0;
  // Both halves draw on one shared callback, and the first to run takes it. Running second before
  // first shows that the order of the pair does not matter: 5 is added and 7 is dropped.
  auto [first, second] = SplitOnceCallback(
      BindOnce([](int* total, int v) { *total += v; }, &total));
  ASSERT_FALSE(first.is_null());
  ASSERT_FALSE(second.is_null());
  std::move(second).Run(5);
  std::move(first).Run(7);  // The second run is a no-op.
  EXPECT_EQ(5, total);

  // A null input gives two null halves, so callers can still detect that there is nothing to run.
  auto [null_a, null_b] = SplitOnceCallback(OnceCallback<void(int)>());
  EXPECT_TRUE(null_a.is_null());
  EXPECT_TRUE(null_b.is_null());

  // Only one of two racing halves gets through.
  std::atomic<int> runs{0};
  auto [a, b] = SplitOnceCallback(
      BindOnce([](std::atomic<int>* runs) { ++*runs; }, &runs));
  std::thread other([&a] { std::move(a).Run(); });
  std::move(b).Run();
  // Joining ensures that the other thread has finished with a and runs before the count is read.
  other.join();
  EXPECT_EQ(1, runs.load());
}

}  // namespace
}  // namespace base
