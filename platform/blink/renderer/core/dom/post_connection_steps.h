#ifndef BLINK_RENDERER_CORE_DOM_POST_CONNECTION_STEPS_H_
#define BLINK_RENDERER_CORE_DOM_POST_CONNECTION_STEPS_H_

#include <functional>

namespace blink {

// Work a tree change asks for that may run script or make frames (a script
// inserted by script runs, an iframe gets its frame or loses it). Inside a
// node's insertion and removal hooks the tree is half changed, so such work
// waits here until the outermost DOM call is over: the end of the binding
// call (every tree-changing binding opens a Scope, through the custom
// element reactions scope), or of the parser's insertion. Work queued
// outside any scope runs from a task of its own.
class PostConnectionSteps {
 public:
  class Scope {
   public:
    Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();
  };

  // Steps hold their loaders weakly: a step queued outside a scope runs
  // from a task, when the loader may be gone.
  static void Enqueue(std::function<void()> step);
  // Runs now what was queued outside any scope (when none is open).
  static void RunPending();
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_DOM_POST_CONNECTION_STEPS_H_
