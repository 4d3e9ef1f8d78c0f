#ifndef SHELL_BROWSER_API_KESTRUNE_API_APP_H_
#define SHELL_BROWSER_API_KESTRUNE_API_APP_H_

#include <string>

#include "base/files/file_path.h"
#include "base/values.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/browser_observer.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune::api {

// The native half of the `app` module (binding "kestrune_browser_app"): one
// object per process that observes the lifecycle singleton and turns its
// notifications into events ("before-quit" and "will-quit" can be
// prevented), and forwards quit, exit, name and version to it.
class App : public gin::Wrappable<App>,
            public gin_helper::EventEmitterMixin<App>,
            public BrowserObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The process's App, made (and registered with Browser::Get(), when there
  // is one) on the first call.
  static gin::Handle<App> Create(v8::Isolate* isolate);
  // The live instance, or null.
  static App* Get();

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  const base::FilePath& app_path() const { return app_path_; }
  // The exit code that "quit" carries: the one last given to exit(), else 0.
  int exit_code() const { return exit_code_; }

  // BrowserObserver:
  void OnBeforeQuit(bool* prevent_default) override;
  void OnWillQuit(bool* prevent_default) override;
  void OnWindowAllClosed() override;
  void OnQuit() override;
  void OnWillFinishLaunching() override;
  void OnFinishLaunching(base::Value::Dict launch_info) override;
  void OnAccessibilitySupportChanged() override;

 private:
  explicit App(v8::Isolate* isolate);
  ~App() override;

  // Emits on the wrapper inside its own context, so notifications that come
  // from native tasks (a signal's quit) reach JavaScript too.
  template <typename... Args>
  bool EmitEvent(std::string_view name, Args&&... args);

  void Quit();
  void Exit(gin::Arguments* args);
  std::string GetName();
  void SetName(const std::string& name);
  std::string GetVersion();
  void SetVersion(const std::string& version);
  bool IsReady();
  v8::Local<v8::Promise> WhenReady(v8::Isolate* isolate);
  void SetDesktopName(const std::string& desktop_name);
  bool SetBadgeCount(gin::Arguments* args);
  int GetBadgeCount();
  bool IsUnityRunning();
  base::FilePath GetAppPath();
  void SetAppPath(gin::Arguments* args);

  v8::Isolate* const isolate_;
  base::FilePath app_path_;
  int exit_code_ = 0;
  v8::Global<v8::Promise::Resolver> ready_resolver_;
  v8::Global<v8::Context> ready_context_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_APP_H_
