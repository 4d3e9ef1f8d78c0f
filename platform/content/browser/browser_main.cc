/*
 * Takes the browser main runner through initialise, run and shutdown; an exit code from
 * Initialize() is returned at once, without Run() or Shutdown().
 */
#include "content/browser/browser_main.h"

#include <memory>
#include <optional>
#include <utility>

#include "content/public/browser/browser_main_runner.h"

namespace content {

int BrowserMain(MainFunctionParams parameters) {
  std::unique_ptr<BrowserMainRunner> runner = BrowserMainRunner::Create();
  if (std::optional<int> exit_code = runner->Initialize(std::move(parameters)))
    return *exit_code;
  const int exit_code = runner->Run();
  runner->Shutdown();
  return exit_code;
}

}  // namespace content
