#ifndef SHELL_BROWSER_API_WEB_CONTENTS_FULLSCREEN_H_
#define SHELL_BROWSER_API_WEB_CONTENTS_FULLSCREEN_H_

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "shell/browser/native_window.h"
#include "shell/browser/native_window_observer.h"

namespace kestrune::api {

// Watches the window a page went HTML full screen in: when the window
// leaves full screen by other means (the application, the window
// manager), the page is told it left too; the window's HTML transition
// ends once the window reports its new state.
class WebContentsFullscreenWatcher : public NativeWindowObserver {
 public:
  WebContentsFullscreenWatcher(NativeWindow* window,
                               base::RepeatingClosure window_left);
  ~WebContentsFullscreenWatcher() override;
  WebContentsFullscreenWatcher(const WebContentsFullscreenWatcher&) = delete;
  WebContentsFullscreenWatcher& operator=(const WebContentsFullscreenWatcher&) =
      delete;

  NativeWindow* window() const { return window_.get(); }

  // NativeWindowObserver:
  void OnWindowEnterFullScreen() override;
  void OnWindowLeaveFullScreen() override;
  void OnWindowClosed() override;

 private:
  base::WeakPtr<NativeWindow> window_;
  base::RepeatingClosure window_left_;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_WEB_CONTENTS_FULLSCREEN_H_
