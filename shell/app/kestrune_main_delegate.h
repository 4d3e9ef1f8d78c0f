/*
 * Declares the object that content main calls back while a process starts. BasicStartupComplete
 * may add "no-sandbox" to the command line, which later decides the choice of renderer client, so
 * it has to run before that factory. The factories keep their clients in members and return raw
 * pointers, so the delegate must outlive their users.
 */
#ifndef SHELL_APP_KESTRUNE_MAIN_DELEGATE_H_
#define SHELL_APP_KESTRUNE_MAIN_DELEGATE_H_

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "content/public/app/content_main_delegate.h"

namespace kestrune {

// The framework's content-main delegate: creates the clients of every
// process kind and does the framework's start-up at the content main's
// hooks.
class KestruneMainDelegate : public content::ContentMainDelegate {
 public:
  KestruneMainDelegate();
  KestruneMainDelegate(const KestruneMainDelegate&) = delete;
  KestruneMainDelegate& operator=(const KestruneMainDelegate&) = delete;
  ~KestruneMainDelegate() override;

  // content::ContentMainDelegate:
  std::optional<int> BasicStartupComplete() override;
  void PreSandboxStartup() override;
  // An int means the process kind was run here and this is its exit code; otherwise the parameters
  // come back for content main to go on with.
  std::variant<int, content::MainFunctionParams> RunProcess(
      const std::string& process_type,
      content::MainFunctionParams main_function_params) override;
  // Starts crash reporting in the forked child, which PreSandboxStartup skips for the zygote.
  void ZygoteForked() override;
  bool ShouldLockSchemeRegistry() override;
  std::optional<int> PreBrowserMain() override;
  bool ShouldCreateFeatureList(InvokedIn invoked_in) override;
  bool ShouldInitializeMojo(InvokedIn invoked_in) override;
  std::string GetBrowserV8SnapshotFilename() override;
  // As with the other factories, a second call destroys the client made by the first.
  content::ContentClient* CreateContentClient() override;
  content::ContentBrowserClient* CreateContentBrowserClient() override;
  content::ContentGpuClient* CreateContentGpuClient() override;
  content::ContentRendererClient* CreateContentRendererClient() override;
  content::ContentUtilityClient* CreateContentUtilityClient() override;

 private:
  // Destroyed in the reverse of this order.
  std::unique_ptr<content::ContentBrowserClient> browser_client_;
  std::unique_ptr<content::ContentClient> content_client_;
  std::unique_ptr<content::ContentGpuClient> gpu_client_;
  std::unique_ptr<content::ContentRendererClient> renderer_client_;
  std::unique_ptr<content::ContentUtilityClient> utility_client_;
};

}  // namespace kestrune

#endif  // SHELL_APP_KESTRUNE_MAIN_DELEGATE_H_
