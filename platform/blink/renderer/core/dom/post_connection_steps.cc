#include "blink/renderer/core/dom/post_connection_steps.h"

#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"

namespace blink {

namespace {

struct State {
  int depth = 0;
  // Queued inside the outermost open scope.
  std::vector<std::function<void()>> batch;
  // Queued outside any scope, for the next task.
  std::vector<std::function<void()>> unscoped;
  bool task_posted = false;
};

State& GetState() {
  thread_local State state;
  return state;
}

// Steps run with no scope open, so a binding call a step makes runs the
// steps it queues before it returns (a script inserting a script sees it
// run), and a long batch is a loop, not a recursion.
void RunSteps(std::vector<std::function<void()>> steps) {
  for (auto& step : steps)
    step();
}

void RunUnscoped() {
  State& state = GetState();
  state.task_posted = false;
  std::vector<std::function<void()>> steps = std::move(state.unscoped);
  state.unscoped.clear();
  RunSteps(std::move(steps));
}

}  // namespace

PostConnectionSteps::Scope::Scope() {
  ++GetState().depth;
}

PostConnectionSteps::Scope::~Scope() {
  State& state = GetState();
  if (--state.depth > 0 || state.batch.empty())
    return;
  std::vector<std::function<void()>> steps = std::move(state.batch);
  state.batch.clear();
  RunSteps(std::move(steps));
}

void PostConnectionSteps::Enqueue(std::function<void()> step) {
  State& state = GetState();
  if (state.depth > 0) {
    state.batch.push_back(std::move(step));
    return;
  }
  state.unscoped.push_back(std::move(step));
  if (state.task_posted || !base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  state.task_posted = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&RunUnscoped));
}

void PostConnectionSteps::RunPending() {
  if (GetState().depth == 0)
    RunUnscoped();
}

}  // namespace blink
