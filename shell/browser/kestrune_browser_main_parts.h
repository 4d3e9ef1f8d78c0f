#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "content/public/browser/browser_main_parts.h"
#include "shell/common/node_bindings.h"
#include "shell/common/node_environment_host.h"

namespace base {
class Environment;
class RunLoop;
}  // namespace base

namespace content {
class ChildProcessHandle;
using ServiceProcessHandle = ChildProcessHandle;
}  // namespace content

class IconManager;

namespace kestrune {

class Browser;
class BrowserProcessImpl;
class KestruneViewsDelegate;

// The locale name the browser process reports as the system's, from a POSIX
// locale name such as "fr_FR.UTF-8": the language ("und" when there is
// none), then a hyphen and the territory when there is one. "C" and "POSIX"
// are American English, as for the rest of the system.
std::string SystemLocaleNameFromPosix(std::string_view posix_locale);

// The system locale of the process's environment: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG, through SystemLocaleNameFromPosix().
std::string SystemLocaleName(base::Environment* env);

// Makes LC_ALL `lang` while alive, so that the resource bundle and the
// locale resolution see the language the "lang" switch asked for; restores
// the earlier value (or its absence) afterwards. An empty `lang` changes
// nothing.
class ScopedLcAllOverride {
 public:
  ScopedLcAllOverride(base::Environment* env, const std::string& lang);
  ScopedLcAllOverride(const ScopedLcAllOverride&) = delete;
  ScopedLcAllOverride& operator=(const ScopedLcAllOverride&) = delete;
  ~ScopedLcAllOverride();

 private:
  base::Environment* const env_;
  bool active_ = false;
  std::optional<std::string> previous_;
};

// The browser process's stages: owns what lives exactly as long as the
// browser process (the browser-process state, Node and the JavaScript
// environment of the main thread, the lifecycle singleton) and the process
// exit code. The application's main script runs in PostEarlyInitialization;
// `ready` comes from PreMainMessageLoopRun; PostMainMessageLoopRun takes
// Node down. One per browser process, UI thread only.
class KestruneBrowserMainParts : public content::BrowserMainParts {
 public:
  KestruneBrowserMainParts();
  KestruneBrowserMainParts(const KestruneBrowserMainParts&) = delete;
  KestruneBrowserMainParts& operator=(const KestruneBrowserMainParts&) = delete;
  ~KestruneBrowserMainParts() override;

  // The instance, or null when none was made.
  static KestruneBrowserMainParts* Get();

  // The exit code when set, else 0.
  int GetExitCode() const;
  // False (and nothing changes) before WillRunMainMessageLoop(); afterwards
  // stores `code` as the exit code and as the browser main loop's result
  // code, and returns true.
  bool SetExitCode(int code);

  // content::BrowserMainParts:
  int PreEarlyInitialization() override;
  void PostEarlyInitialization() override;
  void ToolkitInitialized() override;
  void PreCreateMainMessageLoop() override;
  void PostCreateMainMessageLoop() override;
  int PreCreateThreads() override;
  void PostCreateThreads() override;
  int PreMainMessageLoopRun() override;
  bool ShouldInterceptMainMessageLoopRun() override;
  void WillRunMainMessageLoop(
      std::unique_ptr<base::RunLoop>& run_loop) override;
  void PostMainMessageLoopRun() override;
  void PostDestroyThreads() override;

  // The file-icon manager, made on first use.
  IconManager* GetIconManager();

  BrowserProcessImpl* browser_process() const { return browser_process_.get(); }
  NodeBindings* node_bindings() const { return node_host_->node_bindings(); }
  Browser* browser() const { return browser_.get(); }

 private:
  // The remote-debugging server or pipe, as the switches ask.
  void StartRemoteDebugging();
  // Made when the toolkit starts, destroyed last.
  std::unique_ptr<KestruneViewsDelegate> views_delegate_;
  std::unique_ptr<BrowserProcessImpl> browser_process_;
  // Unset until the main loop is about to run.
  std::optional<int> exit_code_;
  std::unique_ptr<NodeEnvironmentHost> node_host_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<IconManager> icon_manager_;
  // The Node children still running at shutdown; they are made to end
  // before the browser does.
  std::vector<scoped_refptr<content::ServiceProcessHandle>> ending_children_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_H_
