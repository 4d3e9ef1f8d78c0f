#ifndef SHELL_COMMON_MICROTASKS_RUNNER_H_
#define SHELL_COMMON_MICROTASKS_RUNNER_H_

#include "base/memory/raw_ptr.h"
#include "base/task/task_observer.h"
#include "v8.h"

namespace kestrune {

// Runs the browser's microtasks after every UI-thread task: the browser
// opens no microtasks scopes (its microtask policy is explicit), so this is
// the checkpoint for microtasks that UI tasks queue. When the isolate's
// current context belongs to a Node environment the checkpoint is Node's
// (an empty callback scope, which also runs the next-tick queue); without
// one it is V8's own.
class MicrotasksRunner : public base::TaskObserver {
 public:
  explicit MicrotasksRunner(v8::Isolate* isolate);
  MicrotasksRunner(const MicrotasksRunner&) = delete;
  MicrotasksRunner& operator=(const MicrotasksRunner&) = delete;
  ~MicrotasksRunner() override;

  // base::TaskObserver:
  void WillProcessTask(const base::PendingTask& pending_task,
                       bool was_blocked_or_low_priority) override;
  void DidProcessTask(const base::PendingTask& pending_task) override;

 private:
  raw_ptr<v8::Isolate> isolate_;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_MICROTASKS_RUNNER_H_
