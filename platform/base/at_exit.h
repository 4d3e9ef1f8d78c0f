#ifndef BASE_AT_EXIT_H_
#define BASE_AT_EXIT_H_

#include <mutex>
#include <vector>

#include "base/functional/callback.h"

namespace base {

// Runs registered callbacks, last registered first, when it is destroyed
// (normally at the end of main()) or when ProcessCallbacksNow() is called.
// Singletons register their teardown here instead of relying on static
// destructors:
//
//   int main() {
//     base::AtExitManager exit_manager;
//     ...
//   }
//
// Registration is thread-safe and goes to the innermost live manager.
// Callbacks registered while the callbacks run are run too, after the ones
// already queued.
class AtExitManager {
 public:
  typedef void (*AtExitCallbackType)(void*);

  AtExitManager();
  AtExitManager(const AtExitManager&) = delete;
  AtExitManager& operator=(const AtExitManager&) = delete;
  virtual ~AtExitManager();

  // Registration without a live manager logs an error and drops the
  // callback (a task is destroyed unrun).
  static void RegisterCallback(AtExitCallbackType func, void* param);
  static void RegisterTask(OnceClosure task);

  // Runs and removes the callbacks of the innermost manager now.
  static void ProcessCallbacksNow();

 protected:
  // A shadowing manager may be created while another one is live (tests
  // use it to run and discard their own callbacks); it hides the outer one
  // until it is destroyed.
  explicit AtExitManager(bool shadow);

 private:
  void RunCallbacks();

  std::mutex lock_;
  std::vector<OnceClosure> stack_;
  AtExitManager* next_manager_ = nullptr;
};

// A manager that may nest inside another, for tests.
class ShadowingAtExitManager : public AtExitManager {
 public:
  ShadowingAtExitManager() : AtExitManager(true) {}
};

}  // namespace base

#endif  // BASE_AT_EXIT_H_
