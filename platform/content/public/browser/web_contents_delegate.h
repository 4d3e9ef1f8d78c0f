#ifndef CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_DELEGATE_H_
#define CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_DELEGATE_H_

#include <string>
#include <utility>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "content/public/browser/file_select_listener.h"
#include "content/public/browser/media_stream_request.h"
#include "content/public/common/referrer.h"
#include "content/public/common/input/native_web_keyboard_event.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "ui/gfx/geometry/rect.h"
#include "url/gurl.h"

namespace content {

class JavaScriptDialogManager;
struct ContextMenuParams;
class RenderFrameHost;
class RenderProcessHost;
class WebContents;

enum class KeyboardEventProcessingResult { NOT_HANDLED, HANDLED };

// Where a page asks a new page to show (the engine's numbers).
enum class WindowOpenDisposition {
  UNKNOWN = 0,
  CURRENT_TAB = 1,
  SINGLETON_TAB = 2,
  NEW_FOREGROUND_TAB = 3,
  NEW_BACKGROUND_TAB = 4,
  NEW_POPUP = 5,
  NEW_WINDOW = 6,
  SAVE_TO_DISK = 7,
  OFF_THE_RECORD = 8,
  IGNORE_ACTION = 9,
};

// A page's request to show a URL elsewhere than where it is (the user's
// modified click on a link).
struct OpenURLParams {
  OpenURLParams();
  OpenURLParams(const OpenURLParams&);
  OpenURLParams& operator=(const OpenURLParams&);
  ~OpenURLParams();

  GURL url;
  Referrer referrer;
  WindowOpenDisposition disposition = WindowOpenDisposition::NEW_BACKGROUND_TAB;
  // Null for GET.
  scoped_refptr<network::ResourceRequestBody> post_data;
  bool user_gesture = false;
};

// A page's request for a new window (window.open, a link or form with a
// target of its own).
struct NewWindowParams {
  NewWindowParams();
  NewWindowParams(const NewWindowParams&);
  NewWindowParams& operator=(const NewWindowParams&);
  ~NewWindowParams();

  GURL target_url;
  std::string frame_name;
  // The features string as the page gave it.
  std::string raw_features;
  WindowOpenDisposition disposition = WindowOpenDisposition::NEW_FOREGROUND_TAB;
  Referrer referrer;
  // A form's POST body; null for GET.
  scoped_refptr<network::ResourceRequestBody> body;
  // The Content-Type of `body`.
  std::string content_type;
  bool user_gesture = false;
  bool opener_suppressed = false;
  // What the features asked for (0 where they named nothing).
  gfx::Rect bounds;
};

// What a page asks of whoever shows it. Every method has a default.
class WebContentsDelegate {
 public:
  // A key event before the page gets it; HANDLED keeps it from the page.
  virtual KeyboardEventProcessingResult PreHandleKeyboardEvent(
      WebContents* source,
      const NativeWebKeyboardEvent& event) {
    return KeyboardEventProcessingResult::NOT_HANDLED;
  }
  // The page's renderer stopped answering; `hang_monitor_restarter` starts
  // the wait over (for a "wait" answer to the user).
  virtual void RendererUnresponsive(
      WebContents* source,
      RenderProcessHost* process,
      base::RepeatingClosure hang_monitor_restarter) {}
  virtual void RendererResponsive(WebContents* source,
                                  RenderProcessHost* process) {}
  // The page's beforeunload handlers answered (`proceed` false: they asked
  // to stay); `proceed_to_fire_unload` says whether the page closes.
  virtual void BeforeUnloadFired(WebContents* source,
                                 bool proceed,
                                 bool* proceed_to_fire_unload);
  // A page's handler asked to stay: `callback` gets whether to leave
  // anyway. The page stays unless told otherwise.
  virtual void RunBeforeUnloadDialog(
      WebContents* source,
      base::OnceCallback<void(bool leave)> callback);
  // The page is done and asks whoever shows it to close it.
  virtual void CloseContents(WebContents* source) {}
  // A console message of one of the page's frames; true keeps it from the
  // log.
  virtual bool DidAddMessageToConsole(WebContents* source,
                                      int level,
                                      const std::u16string& message,
                                      int line_number,
                                      const std::u16string& source_id);
  // The user asked to zoom the page in or out (Ctrl with the wheel).
  virtual void ContentsZoomChange(bool zoom_in) {}
  // A key event the page did not use; true when the delegate used it.
  virtual bool HandleKeyboardEvent(WebContents* source,
                                   const NativeWebKeyboardEvent& event);
  // Who shows the page's alert(), confirm() and prompt(); null (the
  // default) refuses them.
  virtual JavaScriptDialogManager* GetJavaScriptDialogManager(
      WebContents* source);
  // A page asks for camera, microphone or screen capture; without a
  // delegate that answers, the request is refused as not supported.
  virtual void RequestMediaAccessPermission(
      WebContents* source,
      const MediaStreamRequest& request,
      MediaResponseCallback callback);
  // Whether a frame may use capture devices of `type` without asking.
  virtual bool CheckMediaAccessPermission(RenderFrameHost* frame,
                                          const GURL& security_origin,
                                          blink::mojom::MediaStreamType type);
  // A page's file input asks for files; the default answers cancelled.
  virtual void RunFileChooser(RenderFrameHost* frame,
                              scoped_refptr<FileSelectListener> listener,
                              const blink::mojom::FileChooserParams& params);
  // A page's colour input asks for a colour (0xRRGGBB); the default
  // answers cancelled (nullopt).
  virtual void OpenColorChooser(
      RenderFrameHost* frame, uint32_t color,
      base::OnceCallback<void(std::optional<uint32_t>)> done);
  // A page's date input asks for a day ("yyyy-mm-dd"), starting from
  // `value` (the input's, perhaps empty); the default answers cancelled.
  virtual void OpenDateChooser(
      RenderFrameHost* frame, const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done);
  // The same for a month ("yyyy-mm"), week ("yyyy-Www") or time ("hh:mm")
  // input; `type` is "month", "week" or "time".
  virtual void OpenDateTimeChooser(
      RenderFrameHost* frame, const std::string& type, const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done);
  // The user asked for a context menu in a frame of the page; true when
  // the delegate showed one (the engine shows none of its own).
  virtual bool HandleContextMenu(RenderFrameHost& render_frame_host,
                                 const ContextMenuParams& params) {
    return false;
  }
  // The pointer went onto a link of the page (its URL) or off one (empty).
  virtual void UpdateTargetURL(WebContents* source, const GURL& url) {}
  // The size in CSS pixels the page's document would like (pages in
  // preferred-size mode).
  virtual void UpdatePreferredSize(WebContents* source, int width,
                                   int height) {}
  // The answer to WebContents::Find `request_id`: the number of matches,
  // the active one (1-based, 0 for none) and its rectangle in the view.
  virtual void FindReply(WebContents* source,
                         int request_id,
                         int number_of_matches,
                         const gfx::Rect& selection_rect,
                         int active_match_ordinal,
                         bool final_update) {}
  // An element of `requesting_frame` asks for full screen: `done` hears
  // whether the page got it (refused unless a delegate says otherwise),
  // and may be run later.
  virtual void EnterFullscreenModeForTab(
      RenderFrameHost* requesting_frame,
      base::OnceCallback<void(bool granted)> done) {
    std::move(done).Run(false);
  }
  // The page left full screen by itself (document.exitFullscreen()).
  virtual void ExitFullscreenModeForTab(WebContents* source) {}
  virtual bool IsFullscreenForTabOrPending(const WebContents* source) {
    return false;
  }
  // A page asks to lock the pointer (`user_gesture`: with the user's
  // activation; `last_unlocked_by_target`: the page itself let its last
  // lock go). The answer goes to WebContents::GotResponseToLockMouseRequest;
  // without a delegate that answers, the lock is refused.
  virtual void RequestToLockMouse(WebContents* web_contents,
                                  bool user_gesture,
                                  bool last_unlocked_by_target);
  // The page's pointer lock ended (Escape, the page, the window).
  virtual void LostMouseLock() {}
  // Window opening. The engine asks first whether the delegate makes the
  // new page itself (true: the engine makes none, and the page's
  // window.open answers null).
  virtual bool IsWebContentsCreationOverridden(RenderFrameHost* opener,
                                               const NewWindowParams& params) {
    return false;
  }
  // The engine made the new page (not shown anywhere yet).
  virtual void WebContentsCreatedWithFullParams(RenderFrameHost* opener,
                                                const NewWindowParams& params,
                                                WebContents* new_contents) {}
  // The new page is handed over to be shown; dropping it closes it.
  // `was_blocked` set to true: it will not be shown (and goes).
  virtual void AddNewContents(WebContents* source,
                              std::unique_ptr<WebContents> new_contents,
                              const GURL& target_url,
                              WindowOpenDisposition disposition,
                              const gfx::Rect& initial_bounds,
                              bool user_gesture,
                              bool* was_blocked) {}
  // The page asks for a URL elsewhere: the page that shows it, or null
  // (the default: nothing is shown).
  virtual WebContents* OpenURLFromTab(WebContents* source,
                                      const OpenURLParams& params) {
    return nullptr;
  }
  // A script asked for other bounds of the page's window (on the screen,
  // frame included).
  virtual void SetContentsBounds(WebContents* source, const gfx::Rect& bounds) {}
  // A script asked for the page's window to come to the front.
  virtual void ActivateContents(WebContents* contents) {}
  // Every file below `path`, for a folder the page already has.
  virtual void EnumerateDirectory(WebContents* source,
                                  scoped_refptr<FileSelectListener> listener,
                                  const base::FilePath& path);

 protected:
  virtual ~WebContentsDelegate() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WEB_CONTENTS_DELEGATE_H_
