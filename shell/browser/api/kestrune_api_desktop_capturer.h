#ifndef SHELL_BROWSER_API_KESTRUNE_API_DESKTOP_CAPTURER_H_
#define SHELL_BROWSER_API_KESTRUNE_API_DESKTOP_CAPTURER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "chrome/browser/media/webrtc/desktop_media_list.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "ui/gfx/geometry/size.h"
#include "v8.h"

namespace kestrune::api {

// One request of desktopCapturer.getSources (binding
// "kestrune_browser_desktop_capturer"): it asks the window and screen media
// lists for their sources and hands them to its JavaScript object's
// _onfinished (or a failure to _onerror). The object keeps itself alive
// until then.
class DesktopCapturer : public gin::Wrappable<DesktopCapturer> {
 public:
  struct Source {
    DesktopMediaList::Source media_list_source;
    // The screen's display id in decimal, as `screen` gives it; empty for
    // windows and unmatched screens.
    std::string display_id;
    bool fetch_icon = false;
  };

  // Follows a media list whose sources the system chooses (a portal's
  // picker): the list is ready once the choice is made and, unless no
  // thumbnail is wanted, its thumbnail has come.
  class DesktopListListener : public DesktopMediaListObserver {
   public:
    DesktopListListener(base::OnceClosure update_callback,
                        base::OnceClosure failure_callback,
                        bool skip_thumbnail);
    ~DesktopListListener() override;

    // DesktopMediaListObserver:
    void OnSourceThumbnailChanged(int index) override;
    void OnDelegatedSourceListSelection() override;
    void OnDelegatedSourceListDismissed() override;

   private:
    base::OnceClosure update_callback_;
    base::OnceClosure failure_callback_;
    bool have_thumbnail_;
    bool have_selection_ = false;
  };

  static gin::WrapperInfo kWrapperInfo;

  static gin::Handle<DesktopCapturer> Create(v8::Isolate* isolate);

  DesktopCapturer(const DesktopCapturer&) = delete;
  DesktopCapturer& operator=(const DesktopCapturer&) = delete;

  void StartHandling(bool capture_window,
                     bool capture_screen,
                     const gfx::Size& thumbnail_size,
                     bool fetch_window_icons);

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

 private:
  explicit DesktopCapturer(v8::Isolate* isolate);
  ~DesktopCapturer() override;

  // Starts `list` (window or screen), remembering it in `slot`.
  void StartList(std::unique_ptr<DesktopMediaList> list,
                 const gfx::Size& thumbnail_size,
                 std::unique_ptr<DesktopMediaList>* slot,
                 std::unique_ptr<DesktopListListener>* listener_slot);
  void UpdateSourcesList(DesktopMediaList* list);
  void HandleSuccess();
  void HandleFailure();
  void Finish(const char* method, v8::Local<v8::Value> value);

  v8::Isolate* const isolate_;
  v8::Global<v8::Object> pinned_;
  std::unique_ptr<DesktopListListener> window_listener_;
  std::unique_ptr<DesktopListListener> screen_listener_;
  std::unique_ptr<DesktopMediaList> window_capturer_;
  std::unique_ptr<DesktopMediaList> screen_capturer_;
  std::vector<Source> captured_sources_;
  bool capture_window_ = false;
  bool capture_screen_ = false;
  bool fetch_window_icons_ = false;
  base::WeakPtrFactory<DesktopCapturer> weak_ptr_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_DESKTOP_CAPTURER_H_
