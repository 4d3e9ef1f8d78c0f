#ifndef BASE_RUN_LOOP_H_
#define BASE_RUN_LOOP_H_

#include <glib.h>

#include <atomic>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"

namespace base {

// Runs the calling thread's GMainContext (its thread-default context, or
// the global default one) until told to stop. Everything attached to the
// context runs inside: posted tasks, GTK/GDK events, GIO callbacks.
//
// A RunLoop started while another one is running on the thread is nested.
// A nested kDefault loop runs no application tasks (only the other sources
// of the context); a nested kNestableTasksAllowed loop runs the nestable
// ones. Non-nestable tasks always wait for the outermost loop.
//
// Quitting: Quit() stops the loop as soon as the current task returns;
// QuitWhenIdle() once no task is ready to run (delayed tasks that are not
// yet due do not count). For the latter, the tasks queued when the quit is
// seen and the chains the program's own tasks post still count; input that
// arrives afterwards (native sources such as pipes and the display, posts
// from other threads, and the tasks those post in turn) runs while the loop
// is still going but does not keep it going. Both may be called before
// Run() (which then returns
// at once), from any thread, and through the closures from
// QuitClosure()/QuitWhenIdleClosure(), which stay safe to run after the loop
// is gone.
class RunLoop {
 public:
  enum class Type {
    kDefault,
    kNestableTasksAllowed,
  };

  explicit RunLoop(Type type = Type::kDefault);
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // Runs until Quit() or QuitWhenIdle() takes effect. Call at most once, on
  // the thread that made the loop.
  void Run(const Location& location = Location::Current());
  // Runs until idle (as if QuitWhenIdle() had been called first).
  void RunUntilIdle();

  bool running() const { return running_; }
  // Whether Quit() or QuitWhenIdle() was called (possibly via a closure).
  bool AnyQuitCalled();

  void Quit();
  void QuitWhenIdle();
  RepeatingClosure QuitClosure();
  RepeatingClosure QuitWhenIdleClosure();

  static bool IsRunningOnCurrentThread();
  static bool IsNestedOnCurrentThread();

 private:
  // Quit requests, shared with the closures so those outlive the loop.
  class QuitState : public RefCountedThreadSafe<QuitState> {
   public:
    explicit QuitState(GMainContext* context);
    void Quit();
    void QuitWhenIdle();

    std::atomic<bool> quit{false};
    std::atomic<bool> quit_when_idle{false};

   private:
    friend class RefCountedThreadSafe<QuitState>;
    ~QuitState();

    GMainContext* const context_;
  };

  const Type type_;
  GMainContext* const context_;
  scoped_refptr<QuitState> state_;
  bool running_ = false;
  bool ran_ = false;
};

}  // namespace base

#endif  // BASE_RUN_LOOP_H_
