#ifndef SHELL_BROWSER_UI_NATIVE_MODAL_LOOP_H_
#define SHELL_BROWSER_UI_NATIVE_MODAL_LOOP_H_

#include "base/functional/callback.h"

namespace kestrune {

// Marks the native nested loop of a synchronous dialog (gtk_dialog_run and
// the like) while it runs, on the UI thread. The UI thread's tasks wait
// inside such a loop, the quit that a shutdown signal posts among them; so
// a shutdown signal ends the running loops first (as if the user cancelled
// the dialog) and the quit then runs at the top level, through the
// lifecycle.
class NativeModalLoop {
 public:
  // `end` makes the loop return with a cancel answer; it runs at most once.
  explicit NativeModalLoop(base::OnceClosure end);
  NativeModalLoop(const NativeModalLoop&) = delete;
  NativeModalLoop& operator=(const NativeModalLoop&) = delete;
  ~NativeModalLoop();

  // False while a shutdown signal waits for its quit: the dialog then
  // answers as cancelled without running, since its loop would hold the
  // quit back.
  static bool CanRun();

  // Any thread (the shutdown detector's): ends the running loops on the UI
  // thread soon, from inside the innermost of them, and keeps new ones from
  // running until ShutdownHandled().
  static void InterruptForShutdown();

  // UI thread, when the quit asked for by the signal runs: from here on
  // dialogs run again (a before-quit listener may ask the user).
  static void ShutdownHandled();

 private:
  // A GLib source callback (gboolean is int).
  static int EndRunningLoops(void* unused);
  void End();

  base::OnceClosure end_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_NATIVE_MODAL_LOOP_H_
