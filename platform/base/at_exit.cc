#include "base/at_exit.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"

namespace base {

namespace {

// Guards the chain of managers. Each manager's own lock guards its stack;
// callbacks run with neither held so they may register more.
std::mutex& ChainLock() {
  static std::mutex lock;
  return lock;
}

AtExitManager* g_top_manager = nullptr;

}  // namespace

AtExitManager::AtExitManager() : AtExitManager(false) {}

AtExitManager::AtExitManager(bool shadow) {
  std::lock_guard<std::mutex> guard(ChainLock());
  // A second plain manager is a setup mistake, but treating it as a shadow
  // keeps the earlier one's callbacks intact.
  if (!shadow && g_top_manager)
    LOG(ERROR) << "AtExitManager created while another one is live";
  next_manager_ = g_top_manager;
  g_top_manager = this;
}

AtExitManager::~AtExitManager() {
  RunCallbacks();
  std::lock_guard<std::mutex> guard(ChainLock());
  // Unlink even when destroyed out of order.
  AtExitManager** link = &g_top_manager;
  while (*link && *link != this)
    link = &(*link)->next_manager_;
  if (*link) {
    if (link != &g_top_manager)
      LOG(ERROR) << "AtExitManager destroyed out of order";
    *link = next_manager_;
  }
}

// static
void AtExitManager::RegisterCallback(AtExitCallbackType func, void* param) {
  if (!func) {
    LOG(ERROR) << "AtExitManager::RegisterCallback with a null function";
    return;
  }
  RegisterTask(BindOnce(func, param));
}

// static
void AtExitManager::RegisterTask(OnceClosure task) {
  if (!task) {
    LOG(ERROR) << "AtExitManager::RegisterTask with a null task";
    return;
  }
  std::lock_guard<std::mutex> chain_guard(ChainLock());
  if (!g_top_manager) {
    LOG(ERROR) << "at-exit task registered without an AtExitManager";
    return;
  }
  std::lock_guard<std::mutex> guard(g_top_manager->lock_);
  g_top_manager->stack_.push_back(std::move(task));
}

// static
void AtExitManager::ProcessCallbacksNow() {
  AtExitManager* manager;
  {
    std::lock_guard<std::mutex> guard(ChainLock());
    manager = g_top_manager;
  }
  if (!manager) {
    LOG(ERROR) << "AtExitManager::ProcessCallbacksNow without a manager";
    return;
  }
  manager->RunCallbacks();
}

void AtExitManager::RunCallbacks() {
  // Tasks registered by a running task land in `stack_` again and are
  // picked up by the next round.
  for (;;) {
    std::vector<OnceClosure> tasks;
    {
      std::lock_guard<std::mutex> guard(lock_);
      tasks.swap(stack_);
    }
    if (tasks.empty())
      return;
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
      std::move(*it).Run();
  }
}

}  // namespace base
