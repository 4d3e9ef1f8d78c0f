#ifndef CONTENT_PUBLIC_APP_CONTENT_MAIN_DELEGATE_H_
#define CONTENT_PUBLIC_APP_CONTENT_MAIN_DELEGATE_H_

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "content/public/common/main_function_params.h"

namespace content {

class ContentBrowserClient;
class ContentClient;
class ContentGpuClient;
class ContentRendererClient;
class ContentUtilityClient;

// Lets the zygote prepare helpers before it forks. Nothing implements it yet.
class ZygoteForkDelegate {
 public:
  virtual ~ZygoteForkDelegate() = default;
};

// The embedder's side of the content main: it creates the clients and acts
// at fixed points of start-up. The content main calls, in this order:
//   CreateContentClient
//   BasicStartupComplete         (an exit code ends the process here)
//   ShouldLockSchemeRegistry     (the scheme registry is filled here)
//   PreSandboxStartup
//   SandboxInitialized
//   PreBrowserMain               (browser only; an exit code skips the run)
//   ShouldCreateFeatureList, ShouldInitializeMojo, PostEarlyInitialization
//   RunProcess                   (an exit code replaces the kind's main)
//   the kind's main: Create*Client for its kind (ZygoteStarting in the
//   zygote); the browser's then runs the browser client's BrowserMainParts
//   ProcessExiting
class ContentMainDelegate {
 public:
  // Where a hook is called from: the browser's own start-up, or a child's.
  enum class InvokedIn { kBrowserProcess, kChildProcess };

  ContentMainDelegate();
  ContentMainDelegate(const ContentMainDelegate&) = delete;
  ContentMainDelegate& operator=(const ContentMainDelegate&) = delete;
  virtual ~ContentMainDelegate();

  // First hook after the content client exists. A value ends the process
  // with that exit code before anything else runs.
  virtual std::optional<int> BasicStartupComplete();
  // Before any sandbox is engaged.
  virtual void PreSandboxStartup();
  virtual void SandboxInitialized(const std::string& process_type);

  // Either runs the process itself and returns its exit code, or hands
  // `main_function_params` back so that the content main runs the kind's
  // own main.
  virtual std::variant<int, MainFunctionParams> RunProcess(
      const std::string& process_type,
      MainFunctionParams main_function_params);
  // Last hook, once the process's main has returned.
  virtual void ProcessExiting(const std::string& process_type);

  // In the zygote, before it starts forking.
  virtual void ZygoteStarting(
      std::vector<std::unique_ptr<ZygoteForkDelegate>>* delegates);
  // In each child right after the zygote forked it.
  virtual void ZygoteForked();

  // Called when start-up cannot continue (missing platform data). The
  // default ends the process with a failure status; an override that
  // returns is followed by the same.
  virtual void TerminateForFatalInitializationError();

  // Whether the scheme registry refuses additions once the content client's
  // schemes are in. Default: true.
  virtual bool ShouldLockSchemeRegistry();

  // Browser only, before its main runs. A value skips the browser's main
  // and becomes the exit code.
  virtual std::optional<int> PreBrowserMain();
  // Whether the content main builds the feature list (from the
  // "enable-features" and "disable-features" switches) itself. Default:
  // true.
  virtual bool ShouldCreateFeatureList(InvokedIn invoked_in);
  // Whether the content main initialises the IPC core itself. Default:
  // true.
  virtual bool ShouldInitializeMojo(InvokedIn invoked_in);
  // After the feature list and the IPC core exist. A value ends the
  // process with that exit code.
  virtual std::optional<int> PostEarlyInitialization(InvokedIn invoked_in);

  // The V8 start-up snapshot for the browser process; empty for the
  // platform's default snapshot.
  virtual std::string GetBrowserV8SnapshotFilename();

  // Client factories. The delegate keeps ownership; null means the kind
  // runs without an embedder client.
  virtual ContentClient* CreateContentClient();
  virtual ContentBrowserClient* CreateContentBrowserClient();
  virtual ContentGpuClient* CreateContentGpuClient();
  virtual ContentRendererClient* CreateContentRendererClient();
  virtual ContentUtilityClient* CreateContentUtilityClient();
};

}  // namespace content

#endif  // CONTENT_PUBLIC_APP_CONTENT_MAIN_DELEGATE_H_
