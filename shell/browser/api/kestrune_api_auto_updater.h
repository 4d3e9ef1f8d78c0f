#ifndef SHELL_BROWSER_API_KESTRUNE_API_AUTO_UPDATER_H_
#define SHELL_BROWSER_API_KESTRUNE_API_AUTO_UPDATER_H_

#include <string>

#include "base/memory/weak_ptr.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/auto_updater.h"
#include "shell/browser/window_list_observer.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune::api {

// The `autoUpdater` object: the updater's methods and events. It is the
// updater back end's delegate while it lives, and watches the window list
// while a quitAndInstall() waits for the windows to close.
class AutoUpdater : public gin::Wrappable<AutoUpdater>,
                    public gin_helper::EventEmitterMixin<AutoUpdater>,
                    public auto_updater::Delegate,
                    public WindowListObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<AutoUpdater> Create(v8::Isolate* isolate);

  AutoUpdater(const AutoUpdater&) = delete;
  AutoUpdater& operator=(const AutoUpdater&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // Announces the restart and closes every window; once the last one has
  // closed it announces it again and hands over to the back end.
  void QuitAndInstall();

 protected:
  AutoUpdater();
  ~AutoUpdater() override;

  // auto_updater::Delegate:
  void OnError(const std::string& message) override;
  void OnError(const std::string& message,
               int code,
               const std::string& domain) override;
  void OnCheckingForUpdate() override;
  void OnUpdateAvailable() override;
  void OnUpdateNotAvailable() override;
  void OnUpdateDownloaded(const std::string& release_notes,
                          const std::string& release_name,
                          const base::Time& release_date,
                          const std::string& update_url) override;

  // WindowListObserver:
  void OnWindowAllClosed() override;

 private:
  void EmitError(v8::Local<v8::Value> error, const std::string& message);
  std::string GetFeedURL();
  void SetFeedURL(gin::Arguments* args);
  void CheckForUpdates();

  bool observing_windows_ = false;
  base::WeakPtrFactory<AutoUpdater> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_AUTO_UPDATER_H_
