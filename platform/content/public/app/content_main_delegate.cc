/*
 * Holds the behaviour of an embedder that overrides nothing. The hooks that could end start-up
 * return no exit code, the yes-or-no hooks answer yes and the client factories return null, so the
 * content main runs its full sequence with its own main for the process kind.
 */
#include "content/public/app/content_main_delegate.h"

#include <cstdlib>
#include <utility>

#include "base/logging.h"

namespace content {

ContentMainDelegate::ContentMainDelegate() = default;
ContentMainDelegate::~ContentMainDelegate() = default;

std::optional<int> ContentMainDelegate::BasicStartupComplete() {
  // Empty is not the same as 0: a 0 would count as an exit code and end the process successfully.
  return std::nullopt;
}

void ContentMainDelegate::PreSandboxStartup() {}

void ContentMainDelegate::SandboxInitialized(const std::string& process_type) {}

std::variant<int, MainFunctionParams> ContentMainDelegate::RunProcess(
    const std::string& process_type,
    MainFunctionParams main_function_params) {
  return main_function_params;
}

void ContentMainDelegate::ProcessExiting(const std::string& process_type) {}

void ContentMainDelegate::ZygoteStarting(
    std::vector<std::unique_ptr<ZygoteForkDelegate>>* delegates) {}

void ContentMainDelegate::ZygoteForked() {}

void ContentMainDelegate::TerminateForFatalInitializationError() {
  LOG(ERROR) << "Fatal initialization error";
  // _Exit runs no exit handlers or static destructors, so the message has to be logged first.
  std::_Exit(EXIT_FAILURE);
}

bool ContentMainDelegate::ShouldLockSchemeRegistry() {
  return true;
}

std::optional<int> ContentMainDelegate::PreBrowserMain() {
  return std::nullopt;
}

bool ContentMainDelegate::ShouldCreateFeatureList(InvokedIn invoked_in) {
  // On false the content main skips InitializeInstance and does not read the two feature switches.
  return true;
}

bool ContentMainDelegate::ShouldInitializeMojo(InvokedIn invoked_in) {
  return true;
}

std::optional<int> ContentMainDelegate::PostEarlyInitialization(
    InvokedIn invoked_in) {
  return std::nullopt;
}

std::string ContentMainDelegate::GetBrowserV8SnapshotFilename() {
  return std::string();
}

ContentClient* ContentMainDelegate::CreateContentClient() {
  // The content main replaces this null with a plain ContentClient; a null from the factories
  // below is passed on as it is.
  return nullptr;
}

ContentBrowserClient* ContentMainDelegate::CreateContentBrowserClient() {
  return nullptr;
}

ContentGpuClient* ContentMainDelegate::CreateContentGpuClient() {
  return nullptr;
}

ContentRendererClient* ContentMainDelegate::CreateContentRendererClient() {
  return nullptr;
}

ContentUtilityClient* ContentMainDelegate::CreateContentUtilityClient() {
  return nullptr;
}

}  // namespace content
