#include "gin/public/uv_loop_pump.h"

#include <memory>
#include <thread>

#include "gtest/gtest.h"

namespace gin {
namespace {

// A libuv loop pumped from a GLib context of its own, the thread's default
// for the test.
class UvLoopPumpTest : public testing::Test {
 protected:
  void SetUp() override {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    ASSERT_EQ(0, uv_loop_init(&loop_));
    pump_ = std::make_unique<UvLoopPump>(&loop_);
  }

  void TearDown() override {
    pump_.reset();
    uv_run(&loop_, UV_RUN_DEFAULT);
    EXPECT_EQ(0, uv_loop_close(&loop_));
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // One turn of the context without blocking: whether anything ran.
  bool Turn() { return g_main_context_iteration(context_, FALSE); }

  GMainContext* context_ = nullptr;
  uv_loop_t loop_;
  std::unique_ptr<UvLoopPump> pump_;
};

// A loop with nothing to do never makes the context ready, so a thread
// waiting on it sleeps instead of spinning; work given to the loop later
// still runs, and once it is done the context is idle again.
TEST_F(UvLoopPumpTest, IdleLoopLeavesTheThreadAsleepAndWorkStillRuns) {
  EXPECT_FALSE(Turn()) << "an idle loop was dispatched";
  EXPECT_FALSE(Turn());

  int timer_runs = 0;
  uv_timer_t timer;
  timer.data = &timer_runs;
  uv_timer_init(&loop_, &timer);
  uv_timer_start(
      &timer, [](uv_timer_t* t) { ++*static_cast<int*>(t->data); }, 0, 0);
  for (int i = 0; i < 100 && timer_runs == 0; ++i)
    g_main_context_iteration(context_, TRUE);
  EXPECT_EQ(1, timer_runs);

  // A wake-up from another thread reaches a context blocked in its poll.
  int async_runs = 0;
  uv_async_t async;
  async.data = &async_runs;
  uv_async_init(&loop_, &async,
                [](uv_async_t* a) { ++*static_cast<int*>(a->data); });
  std::thread waker([&async] { uv_async_send(&async); });
  for (int i = 0; i < 100 && async_runs == 0; ++i)
    g_main_context_iteration(context_, TRUE);
  waker.join();
  EXPECT_EQ(1, async_runs);

  uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
  uv_close(reinterpret_cast<uv_handle_t*>(&async), nullptr);
  // The close callbacks are work too; after them, nothing is left.
  for (int i = 0; i < 100 && uv_loop_alive(&loop_); ++i)
    Turn();
  EXPECT_FALSE(uv_loop_alive(&loop_));
  EXPECT_FALSE(Turn()) << "the loop's work is done, yet it was dispatched";
}

}  // namespace
}  // namespace gin
