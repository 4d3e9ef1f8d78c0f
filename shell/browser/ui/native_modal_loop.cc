#include "shell/browser/ui/native_modal_loop.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

// Shutdown signals asked for and answered. Counted rather than flagged: the
// quit task and the interrupting source may run in either order.
std::atomic<int> g_shutdowns_requested{0};
int g_shutdowns_handled = 0;  // UI thread only.

// The loops running on the UI thread, innermost last.
std::vector<NativeModalLoop*>& RunningLoops() {
  static std::vector<NativeModalLoop*>* const loops =
      new std::vector<NativeModalLoop*>();
  return *loops;
}

bool ShutdownPending() {
  return g_shutdowns_requested.load() > g_shutdowns_handled;
}

}  // namespace

NativeModalLoop::NativeModalLoop(base::OnceClosure end)
    : end_(std::move(end)) {
  RunningLoops().push_back(this);
}

NativeModalLoop::~NativeModalLoop() {
  auto& loops = RunningLoops();
  loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
}

// static
bool NativeModalLoop::CanRun() {
  return !ShutdownPending();
}

// static
void NativeModalLoop::InterruptForShutdown() {
  g_shutdowns_requested.fetch_add(1);
  // Attached rather than g_main_context_invoke(): that may run the function
  // on the calling thread when the context happens to be free.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_callback(source, &NativeModalLoop::EndRunningLoops,
                        nullptr, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

// static
void NativeModalLoop::ShutdownHandled() {
  g_shutdowns_handled = g_shutdowns_requested.load();
}

// static
// A GLib source of its own, not a task: tasks do not run inside a native
// nested loop, other sources of the context do.
gboolean NativeModalLoop::EndRunningLoops(gpointer) {
  if (!ShutdownPending())
    return G_SOURCE_REMOVE;
  // Innermost first: an outer loop can only return once the inner ones
  // have. A loop that ends may take others with it.
  std::vector<NativeModalLoop*> loops = RunningLoops();
  std::reverse(loops.begin(), loops.end());
  for (NativeModalLoop* loop : loops) {
    const auto& running = RunningLoops();
    if (std::find(running.begin(), running.end(), loop) != running.end())
      loop->End();
  }
  return G_SOURCE_REMOVE;
}

void NativeModalLoop::End() {
  if (end_)
    std::move(end_).Run();
}

}  // namespace kestrune
