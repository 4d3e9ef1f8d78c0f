/*
 * Gives the embedder's stages neutral defaults, so a subclass overrides just those it needs: the
 * void stages do nothing, and the int stages return 0, which lets start-up go on.
 */
#include "content/public/browser/browser_main_parts.h"

#include "base/run_loop.h"

namespace content {

BrowserMainParts::BrowserMainParts() = default;
BrowserMainParts::~BrowserMainParts() = default;

int BrowserMainParts::PreEarlyInitialization() {
  return RESULT_CODE_NORMAL_EXIT;
}

void BrowserMainParts::PostEarlyInitialization() {}

void BrowserMainParts::ToolkitInitialized() {}

void BrowserMainParts::PreCreateMainMessageLoop() {}

void BrowserMainParts::PostCreateMainMessageLoop() {}

int BrowserMainParts::PreCreateThreads() {
  return RESULT_CODE_NORMAL_EXIT;
}

void BrowserMainParts::PostCreateThreads() {}

int BrowserMainParts::PreMainMessageLoopRun() {
  return RESULT_CODE_NORMAL_EXIT;
}

bool BrowserMainParts::ShouldInterceptMainMessageLoopRun() {
  // False here would send an embedder that does not override this straight to teardown.
  return true;
}

void BrowserMainParts::WillRunMainMessageLoop(
    std::unique_ptr<base::RunLoop>& run_loop) {}

void BrowserMainParts::OnFirstIdle() {}

void BrowserMainParts::PostMainMessageLoopRun() {}

void BrowserMainParts::PostDestroyThreads() {}

}  // namespace content
