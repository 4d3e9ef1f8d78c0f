#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_TASK_TRAITS_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_TASK_TRAITS_H_

#include <cstdint>

#include "base/task/task_traits.h"

namespace content {

// Kinds of browser-thread work. The UI and IO threads each run one queue, so
// the kind only documents intent here.
enum class BrowserTaskType : uint8_t {
  kDefault,
  kUserInput,
  kNavigationNetworkResponse,
  kServiceWorkerStorageControlResponse,
  kBeforeUnloadBrowserResponse,
};

// Traits of a task posted to a browser thread: GetUIThreadTaskRunner({}),
// GetIOThreadTaskRunner({base::TaskPriority::USER_BLOCKING}). Each thread
// runs its tasks in post order whatever the traits say; they are accepted so
// that callers state what the task is.
class BrowserTaskTraits {
 public:
  constexpr BrowserTaskTraits() = default;
  constexpr BrowserTaskTraits(base::TaskPriority priority)  // NOLINT
      : priority_(priority) {}
  constexpr BrowserTaskTraits(BrowserTaskType type)  // NOLINT
      : type_(type) {}
  constexpr BrowserTaskTraits(BrowserTaskType type, base::TaskPriority priority)
      : priority_(priority), type_(type) {}

  constexpr base::TaskPriority priority() const { return priority_; }
  constexpr BrowserTaskType task_type() const { return type_; }

 private:
  base::TaskPriority priority_ = base::TaskPriority::USER_VISIBLE;
  BrowserTaskType type_ = BrowserTaskType::kDefault;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_TASK_TRAITS_H_
