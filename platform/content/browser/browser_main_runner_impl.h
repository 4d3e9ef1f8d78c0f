/*
 * Holds what one run of the browser main owns: the UI thread's task executor and the main loop
 * that works on it. An object serves a single run, tracked by two flags, and cannot be copied.
 */
#ifndef CONTENT_BROWSER_BROWSER_MAIN_RUNNER_IMPL_H_
#define CONTENT_BROWSER_BROWSER_MAIN_RUNNER_IMPL_H_

#include <memory>
#include <optional>

#include "content/public/browser/browser_main_runner.h"

namespace base {
class SingleThreadTaskExecutor;
}

namespace content {

class BrowserMainLoop;

class BrowserMainRunnerImpl : public BrowserMainRunner {
 public:
  BrowserMainRunnerImpl();
  BrowserMainRunnerImpl(const BrowserMainRunnerImpl&) = delete;
  BrowserMainRunnerImpl& operator=(const BrowserMainRunnerImpl&) = delete;
  ~BrowserMainRunnerImpl() override;

  // BrowserMainRunner:
  std::optional<int> Initialize(MainFunctionParams parameters) override;
  int Run() override;
  void Shutdown() override;

 private:
  bool initialization_started_ = false;
  bool is_shutdown_ = false;
  // Has to outlive `main_loop_`, whose cleanup still needs the UI thread to take tasks.
  std::unique_ptr<base::SingleThreadTaskExecutor> ui_executor_;
  std::unique_ptr<BrowserMainLoop> main_loop_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_BROWSER_MAIN_RUNNER_IMPL_H_
