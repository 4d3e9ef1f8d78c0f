#include "shell/browser/ui/native_modal_loop.h"

#include <glib.h>

#include <thread>
#include <vector>

#include "base/functional/bind.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// Runs the default context until `done` or, as a hang guard only, for
// a few seconds.
void IterateUntil(const bool& done) {
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
}

// Lets every source already due run.
void Drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// A signal from another thread reaches a loop the UI thread is running
// natively (as gtk_dialog_run does), and dialogs are held back until the
// quit has run.
TEST(NativeModalLoopTest, ShutdownFromAnotherThreadEndsTheRunningLoops) {
  GMainLoop* outer_run = g_main_loop_new(nullptr, FALSE);
  GMainLoop* inner_run = g_main_loop_new(nullptr, FALSE);
  std::vector<int> ended;
  {
    NativeModalLoop outer(base::BindOnce(
        [](GMainLoop* run, std::vector<int>* ended) {
          ended->push_back(1);
          g_main_loop_quit(run);
        },
        outer_run, &ended));
    NativeModalLoop inner(base::BindOnce(
        [](GMainLoop* run, std::vector<int>* ended) {
          ended->push_back(2);
          g_main_loop_quit(run);
        },
        inner_run, &ended));
    ASSERT_TRUE(NativeModalLoop::CanRun());
    std::thread([] { NativeModalLoop::InterruptForShutdown(); }).join();
    g_main_loop_run(inner_run);
    Drain();
  }
  EXPECT_EQ(ended, (std::vector<int>{2, 1}));  // Innermost first.
  EXPECT_FALSE(NativeModalLoop::CanRun());
  NativeModalLoop::ShutdownHandled();
  EXPECT_TRUE(NativeModalLoop::CanRun());
  g_main_loop_unref(inner_run);
  g_main_loop_unref(outer_run);
}

// The quit task may run before the interrupting source: a dialog opened
// after that (a before-quit listener asking the user) runs undisturbed.
TEST(NativeModalLoopTest, QuitHandledBeforeTheInterruptLeavesDialogsAlone) {
  NativeModalLoop::InterruptForShutdown();
  NativeModalLoop::ShutdownHandled();
  bool ended = false;
  NativeModalLoop loop(base::BindOnce([](bool* ended) { *ended = true; },
                                      &ended));
  bool timed_out = false;
  g_timeout_add(
      200,
      [](gpointer done) {
        *static_cast<bool*>(done) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  IterateUntil(timed_out);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(NativeModalLoop::CanRun());
}

}  // namespace
}  // namespace kestrune
