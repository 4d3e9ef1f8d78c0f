#ifndef SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_H_
#define SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_H_

#include <stdint.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/render_widget_host_view.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/browser/web_contents_observer.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/api/kestrune_api_ipc_handler.h"
#include "shell/browser/api/web_contents_fullscreen.h"
#include "shell/browser/native_window.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/constructible.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace content {
class WebContents;
}

namespace base {
class FilePath;
}

namespace gin {
class Arguments;
}

namespace kestrune {
class KestruneJavaScriptDialogManager;
}

namespace gin_helper {
class Arguments;
class Dictionary;
class ErrorThrower;
}  // namespace gin_helper

namespace kestrune {
class WebContentsZoomController;
class InspectableWebContents;
class WebViewGuestDelegate;
class OsrRenderWidgetHostView;
class OsrWebContentsView;
}

namespace gfx {
class ImageSkiaRep;
class Rect;
}

namespace kestrune::api {

class FrameSubscriber;
class WebFrameMain;

// The script object of one page ("WebContents", binding module
// "kestrune_browser_web_contents"). Attached one to one to its engine
// contents, which it owns unless it adopted one the engine made; numbered
// by a process-wide id from 1 that is never reused. It turns the page's
// engine callbacks and framework messages into events on its JavaScript
// object. Once the page is gone the JavaScript object reads as destroyed:
// every method but isDestroyed() throws "Object has been destroyed".
// UI thread only.
// Defines `name` on `target` as an accessor whose getter answers the
// WebFrameMain of the frame (process id, routing id) when read, or null
// once that frame is gone.
bool SetFrameAccessor(v8::Isolate* isolate,
                      v8::Local<v8::Object> target,
                      const char* name,
                      int process_id,
                      int routing_id);

class WebContents : public gin::Wrappable<WebContents>,
                    public gin_helper::EventEmitterMixin<WebContents>,
                    public gin_helper::Constructible<WebContents>,
                    public gin_helper::Pinnable<WebContents>,
                    public gin_helper::CleanedUpAtExit,
                    public content::WebContentsObserver,
                    public content::WebContentsDelegate,
                    public BackgroundThrottlingSource,
                    public FrameMessageDelegate,
                    public content::RenderWidgetHostView::InputEventObserver {
 public:
  enum class Type : int32_t {
    kBackgroundPage = 0,
    kBrowserWindow = 1,
    kBrowserView = 2,
    kRemote = 3,
    kWebView = 4,
    kOffScreen = 5,
  };

  static gin::WrapperInfo kWrapperInfo;

  WebContents(const WebContents&) = delete;
  WebContents& operator=(const WebContents&) = delete;

  // The constructor's native half: a page made from `options` (its
  // webPreferences-style object), then its `_init` run.
  static gin::Handle<WebContents> New(gin::Arguments* args);
  static gin::Handle<WebContents> New(v8::Isolate* isolate,
                                      const gin_helper::Dictionary& options);
  // What windows and views call for their page: the hidden `webContents`
  // of `web_preferences` when it holds one (its preferences merged with
  // these, no `_init`), else a new page made from them.
  static gin::Handle<WebContents> CreateFromWebPreferences(
      v8::Isolate* isolate,
      const gin_helper::Dictionary& web_preferences);
  // The object of `web_contents`; for a page the framework did not make, a
  // new "remote" one (its `_init` run). Empty for null.
  static gin::Handle<WebContents> FromOrCreate(
      v8::Isolate* isolate,
      content::WebContents* web_contents);
  // Takes `web_contents` (a page the engine made for a page's window.open)
  // as a page of kind `type`.
  static gin::Handle<WebContents> CreateAndTake(
      v8::Isolate* isolate,
      std::unique_ptr<content::WebContents> web_contents,
      Type type);

  // The object attached to `web_contents`, or null.
  static WebContents* From(content::WebContents* web_contents);
  base::WeakPtr<WebContents> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }
  // The object registered under `id`, or null.
  static WebContents* FromID(int32_t id);

  // Emits a navigation event with the navigation's properties set on the
  // event object; answers whether a listener prevented its default.
  bool EmitNavigationEvent(const char* name,
                           content::NavigationHandle* handle);
  // Every registered object, in no defined order.
  static std::vector<WebContents*> GetAll();

  // The prototype of the JavaScript class.
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  static const char* GetClassName() { return "WebContents"; }

  int32_t ID() const { return id_; }
  // What tabs of extensions report (and set) of the page.
  bool IsFocused();
  void SetAudioMuted(bool muted) { audio_muted_ = muted; }
  bool IsAudioMuted() const { return audio_muted_; }
  // The engine plays no sound yet: nothing is ever audible.
  bool IsCurrentlyAudible() const { return false; }
  Type type() const { return type_; }
  bool IsOffScreen() const { return type_ == Type::kOffScreen; }
  // The view that draws an offscreen page; null for other pages.
  OsrRenderWidgetHostView* offscreen_view() const { return GetOffScreenView(); }

  // The page's DevTools host; null for remote and offscreen pages.
  InspectableWebContents* inspectable_web_contents() const {
    return inspectable_web_contents_.get();
  }
  // What a window shows for this page: the page with its docked DevTools.
  views::View* GetViewForWindow();

  // The window that shows this page (its effects: focus, throttling).
  void SetOwnerWindow(NativeWindow* owner_window);
  NativeWindow* owner_window() const { return owner_window_.get(); }

  // Deletes this object (and the page it owns): now during shutdown and
  // for webview guests, else from a posted task, so that destroying from
  // inside one of the object's own event handlers is safe.
  void Destroy();

  // gin::Wrappable:
  const char* GetTypeName() override;

  // BackgroundThrottlingSource:
  bool GetBackgroundThrottling() const override;

 protected:
  // content::WebContentsObserver:
  void WebContentsDestroyed() override;
  void DidStartLoading() override;
  void DidStopLoading() override;
  void DidStartNavigation(content::NavigationHandle* handle) override;
  void DidRedirectNavigation(content::NavigationHandle* handle) override;
  void DidFinishNavigation(content::NavigationHandle* handle) override;
  void DOMContentLoaded(content::RenderFrameHost* frame) override;
  void DidFinishLoad(content::RenderFrameHost* frame,
                     const GURL& validated_url) override;

  // Page events (kestrune_api_web_contents_events.cc): from the page's
  // delegate, new frames and titles.
  void TitleWasSet(content::NavigationEntry* entry) override;
  void RenderFrameCreated(content::RenderFrameHost* frame) override;
  // content::WebContentsDelegate:
  void RendererUnresponsive(
      content::WebContents* source,
      content::RenderProcessHost* process,
      base::RepeatingClosure hang_monitor_restarter) override;
  void RendererResponsive(content::WebContents* source,
                          content::RenderProcessHost* process) override;
  bool DidAddMessageToConsole(content::WebContents* source,
                              int level,
                              const std::u16string& message,
                              int line_number,
                              const std::u16string& source_id) override;
  void ContentsZoomChange(bool zoom_in) override;
  // Keys the page left go to its window (application commands, the menu
  // bar's Alt key).
  bool HandleKeyboardEvent(
      content::WebContents* source,
      const content::NativeWebKeyboardEvent& event) override;
  void BeforeUnloadFired(content::WebContents* source,
                         bool proceed,
                         bool* proceed_to_fire_unload) override;
  void RunBeforeUnloadDialog(
      content::WebContents* source,
      base::OnceCallback<void(bool leave)> callback) override;
  void CloseContents(content::WebContents* source) override;
  void RunFileChooser(content::RenderFrameHost* frame,
                      scoped_refptr<content::FileSelectListener> listener,
                      const blink::mojom::FileChooserParams& params) override;
  void OpenColorChooser(
      content::RenderFrameHost* frame, uint32_t color,
      base::OnceCallback<void(std::optional<uint32_t>)> done) override;
  void OpenDateChooser(
      content::RenderFrameHost* frame, const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done) override;
  void OpenDateTimeChooser(
      content::RenderFrameHost* frame, const std::string& type,
      const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done) override;
  void EnumerateDirectory(content::WebContents* source,
                          scoped_refptr<content::FileSelectListener> listener,
                          const base::FilePath& path) override;
  content::JavaScriptDialogManager* GetJavaScriptDialogManager(
      content::WebContents* source) override;
  void RequestMediaAccessPermission(
      content::WebContents* source,
      const content::MediaStreamRequest& request,
      content::MediaResponseCallback callback) override;
  bool CheckMediaAccessPermission(content::RenderFrameHost* frame,
                                  const GURL& security_origin,
                                  blink::mojom::MediaStreamType type) override;
  // Window opening (shell/browser/window_open): the engine's questions
  // when this page opens a page.
  bool IsWebContentsCreationOverridden(
      content::RenderFrameHost* opener,
      const content::NewWindowParams& params) override;
  void WebContentsCreatedWithFullParams(
      content::RenderFrameHost* opener,
      const content::NewWindowParams& params,
      content::WebContents* new_contents) override;
  void AddNewContents(content::WebContents* source,
                      std::unique_ptr<content::WebContents> new_contents,
                      const GURL& target_url,
                      content::WindowOpenDisposition disposition,
                      const gfx::Rect& initial_bounds,
                      bool user_gesture,
                      bool* was_blocked) override;
  void ActivateContents(content::WebContents* contents) override;
  content::WebContents* OpenURLFromTab(
      content::WebContents* source,
      const content::OpenURLParams& params) override;
  // Becomes the page's delegate when it has none; stops being it.
  void InitEvents();
  void ResetEvents();

  void PrimaryMainFrameRenderProcessGone(
      base::TerminationStatus status) override;
  // Page operations (kestrune_api_web_contents_page_ops.cc).
  content::KeyboardEventProcessingResult PreHandleKeyboardEvent(
      content::WebContents* source,
      const content::NativeWebKeyboardEvent& event) override;
  void DidChangeThemeColor() override;
  void DidUpdateFaviconURL(content::RenderFrameHost* render_frame_host,
                           const std::vector<GURL>& candidates) override;
  bool HandleContextMenu(content::RenderFrameHost& render_frame_host,
                         const content::ContextMenuParams& params) override;
  void UpdateTargetURL(content::WebContents* source, const GURL& url) override;
  // kestrune_api_web_contents_guest.cc
  void UpdatePreferredSize(content::WebContents* source, int width,
                           int height) override;
  void FindReply(content::WebContents* source,
                 int request_id,
                 int number_of_matches,
                 const gfx::Rect& selection_rect,
                 int active_match_ordinal,
                 bool final_update) override;

  // HTML full screen, the cursor, the preferred size, the bounds a page
  // asks for and committed entries (kestrune_api_web_contents_fullscreen.cc).
  void EnterFullscreenModeForTab(
      content::RenderFrameHost* requesting_frame,
      base::OnceCallback<void(bool granted)> done) override;
  void ExitFullscreenModeForTab(content::WebContents* source) override;
  bool IsFullscreenForTabOrPending(const content::WebContents* source) override;
  void DidChangeCursor(const content::WebCursor& cursor) override;
  void OnWebContentsFocused() override;
  void OnWebContentsLostFocus() override;
  void RenderFrameDeleted(content::RenderFrameHost* frame) override;
  // "render-view-deleted" and "current-render-view-deleted" for the main
  // frame's renderer, once, as the page goes.
  void EmitCurrentRenderViewDeleted();
  // content::RenderWidgetHostView::InputEventObserver:
  void OnInputEvent(const blink::WebInputEvent& event) override;
  void PreferredSizeChanged(const gfx::Size& pref_size) override;
  void NavigationEntryCommitted(
      const content::LoadCommittedDetails& load_details) override;
  // The bounds a page asks its window for (kestrune_api_web_contents_bounds.cc).
  void SetContentsBounds(content::WebContents* source,
                         const gfx::Rect& bounds) override;
  // Pointer lock (kestrune_api_web_contents_pointer_lock.cc).
  void RequestToLockMouse(content::WebContents* web_contents,
                          bool user_gesture,
                          bool last_unlocked_by_target) override;
  void LostMouseLock() override;

  // FrameMessageDelegate:
  void Message(bool internal,
               const std::string& channel,
               mojo::CloneableMessage arguments,
               content::RenderFrameHost* sender) override;
  void Invoke(bool internal,
              const std::string& channel,
              mojo::CloneableMessage arguments,
              InvokeCallback callback,
              content::RenderFrameHost* sender) override;
  void ReceivePostMessage(const std::string& channel,
                          mojo::TransferableMessage message,
                          content::RenderFrameHost* sender) override;
  void MessageSync(bool internal,
                   const std::string& channel,
                   mojo::CloneableMessage arguments,
                   MessageSyncCallback callback,
                   content::RenderFrameHost* sender) override;
  void MessageHost(const std::string& channel,
                   mojo::CloneableMessage arguments,
                   content::RenderFrameHost* sender) override;

 private:
  class UserDataLink;

  // A page of `type` around `web_contents`: owned unless `type` is remote.
  WebContents(v8::Isolate* isolate,
              std::unique_ptr<content::WebContents> owned,
              content::WebContents* web_contents,
              Type type);
  ~WebContents() override;

  static gin::Handle<WebContents> Wrap(v8::Isolate* isolate,
                                       WebContents* object,
                                       bool run_init);
  void InitWithOptions(v8::Isolate* isolate,
                       const gin_helper::Dictionary& options);
  void DeleteThisIfAlive();
  // Whether the script object has listeners for event `name`.
  bool HasListeners(v8::Local<v8::Context> context, const char* name);
  // Emits a framework message event (`-ipc-message`, `-ipc-invoke`,
  // `-ipc-message-sync`, `-ipc-ports`, `ipc-message-host`): `args` after an
  // event object carrying the sender frame's `frameId` and `processId`
  // (when the frame is known) and, given a reply callback, a
  // `_replyChannel`. Without a JavaScript object any more the reply is
  // answered at once with the error "WebContents was destroyed" and nothing
  // is emitted. Returns whether a handler called preventDefault().
  bool EmitWithSender(std::string_view name,
                      content::RenderFrameHost* frame,
                      InvokeCallback callback,
                      std::initializer_list<v8::Local<v8::Value>> args);
  v8::Local<v8::Object> MakeEventWithReply(v8::Isolate* isolate,
                                           content::RenderFrameHost* frame,
                                           InvokeCallback callback);

  // Script methods.
  void Close(gin_helper::Arguments* args);
  void SetBackgroundThrottling(bool allowed);
  int32_t GetProcessID() const;
  int32_t GetOSProcessID() const;
  bool Equal(WebContents* other) const;
  void LoadURL(const GURL& url, const gin_helper::Dictionary& options);
  // kestrune_api_web_contents_downloads.cc
  void DownloadURL(const GURL& url, gin_helper::Arguments* args);
  // (fullPath, saveType) -> Promise of undefined.
  v8::Local<v8::Value> SavePage(gin_helper::Arguments* args);
  void Reload();
  void ReloadIgnoringCache();
  std::string GetURL();
  std::u16string GetTitle();
  bool IsLoading();
  bool IsLoadingMainFrame();
  bool IsWaitingForResponse();
  void Stop();
  bool CanGoBack();
  void GoBack();
  bool CanGoForward();
  void GoForward();
  bool CanGoToOffset(int32_t offset);
  void GoToOffset(int32_t offset);
  bool CanGoToIndex(int32_t index);
  void GoToIndex(int32_t index);
  int32_t GetActiveIndex();
  void ClearHistory();
  int32_t GetHistoryLength();
  bool IsCrashed();
  void ForcefullyCrashRenderer();
  void SetIgnoreMenuShortcuts(bool ignore);
  void Focus();
  bool IsOffScreenMethod() const { return IsOffScreen(); }
  // There is no dictionary panel on this platform.
  void ShowDefinition() {}
  std::string GetTypeString() const;
  std::vector<std::string> GetPreloadPaths() const;
  v8::Local<v8::Value> GetLastWebPreferences(v8::Isolate* isolate) const;
  v8::Local<v8::Value> GetOwnerBrowserWindow(v8::Isolate* isolate) const;
  void SetImageAnimationPolicy(const std::string& policy);
  v8::Local<v8::Promise> GetProcessMemoryInfo(v8::Isolate* isolate);
  int32_t GetID() const { return id_; }
  content::RenderFrameHost* MainFrame();
  // The frame whose script opened this page, while it lives, else null.
  content::RenderFrameHost* Opener();
  void SetNextChildWebPreferences(v8::Isolate* isolate,
                                  v8::Local<v8::Value> preferences);
  v8::Local<v8::Value> GetSession(v8::Isolate* isolate);
  // webContents.debugger, made on first read (kestrune_api_debugger.cc).
  v8::Local<v8::Value> GetDebugger(v8::Isolate* isolate);

  // Page operations (kestrune_api_web_contents_page_ops.cc).
  int32_t FindInPage(gin::Arguments* args);
  void StopFindInPage(content::WebContents::StopFindAction action);
  void EditCommand(const char* command, const std::u16string& value = {});
  void Undo() { EditCommand("undo"); }
  void Redo() { EditCommand("redo"); }
  void Cut() { EditCommand("cut"); }
  void Copy() { EditCommand("copy"); }
  void CenterSelection() { EditCommand("centerSelection"); }
  // The clipboard's text goes with the command: the page itself never
  // reads the clipboard for it.
  void Paste();
  void PasteAndMatchStyle();
  void Delete() { EditCommand("delete"); }
  void SelectAll() { EditCommand("selectAll"); }
  void Unselect() { EditCommand("unselect"); }
  void ScrollToTop() { EditCommand("scrollToTop"); }
  void ScrollToBottom() { EditCommand("scrollToBottom"); }
  void Replace(const std::u16string& text) { EditCommand("replace", text); }
  void ReplaceMisspelling(const std::u16string& text) {
    EditCommand("replaceMisspelling", text);
  }
  v8::Local<v8::Promise> TakeHeapSnapshot(gin::Arguments* args);
  void SetUserAgent(const std::string& user_agent);
  std::string GetUserAgent();
  v8::Local<v8::Value> GetNativeView(v8::Isolate* isolate);
  v8::Local<v8::Value> HostWebContents(v8::Isolate* isolate);
  v8::Local<v8::Value> DevToolsWebContents(v8::Isolate* isolate);
  // DevTools (kestrune_api_web_contents_devtools.cc).
  class DevToolsHooks;
  static void FillDevToolsOperations(v8::Isolate* isolate,
                                     v8::Local<v8::ObjectTemplate> prototype);
  void InitDevTools();
  void ResetDevTools();
  void OpenDevTools(gin::Arguments* args);
  void CloseDevTools();
  bool IsDevToolsOpened();
  bool IsDevToolsFocused();
  void ToggleDevTools();
  void InspectElement(int x, int y);
  void SetDevToolsWebContents(v8::Local<v8::Value> value);
  std::u16string GetDevToolsTitle();
  void SetDevToolsTitle(const std::u16string& title);
  void HandleDevToolsEmbedderMessage(const std::string& message);
  bool audio_muted_ = false;
  static void FillPageOperations(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);
  uint32_t find_request_id_ = 0;

  // Webview guests (kestrune_api_web_contents_guest.cc).
  // kestrune_api_web_contents_media.cc
  static void FillMediaMethods(v8::Isolate* isolate,
                               v8::Local<v8::ObjectTemplate> prototype);
  std::string GetMediaSourceIdFor(gin_helper::Arguments* args);
  static void FillGuestMethods(v8::Isolate* isolate,
                               v8::Local<v8::ObjectTemplate> prototype);
  // For a guest (kind webview): the embedder of `options`, its delegate.
  void InitGuest(v8::Isolate* isolate, const gin_helper::Dictionary& options);
  void AttachToIframe(gin_helper::Arguments* args);
  void SetEmbedder(gin_helper::Arguments* args);
  void DetachFromOuterFrame();
  std::unique_ptr<WebViewGuestDelegate> guest_delegate_;
  base::WeakPtr<WebContents> embedder_;
  bool attached_ = false;

  // Zoom (kestrune_api_web_contents_zoom.cc): the page's zoom controller,
  // its default factor from the options' `zoomFactor`.
  void InitZoomController(const gin_helper::Dictionary& options);
  WebContentsZoomController* ZoomController() const;
  void SetZoomLevel(double level);
  double GetZoomLevel() const;
  void SetZoomFactor(gin_helper::ErrorThrower thrower, double factor);
  double GetZoomFactor() const;

  void OnFullscreenPermission(content::GlobalRenderFrameHostId frame,
                              base::OnceCallback<void(bool granted)> done,
                              bool allowed);
  void SetHtmlFullscreen(bool enter);
  void UpdateHtmlFullscreenState(bool value);
  // Escape while the page is full screen: it leaves, and the key is used.
  bool HandleFullscreenKey(const content::NativeWebKeyboardEvent& event);
  // Escape while the pointer is locked: the user takes it back, and the
  // key is used.
  bool HandlePointerLockKey(const content::NativeWebKeyboardEvent& event);
  void OnPointerLockPermission(bool allowed);
  // The window left full screen by other means than the page.
  void OnWindowLeftFullscreen();
  // Preferred-size reports are asked for when loading stops.
  void MaybeEnablePreferredSizeMode();
  void NotifyUserActivation();
  std::string GetMediaSourceID(WebContents* request_web_contents);
  bool html_fullscreen_ = false;
  // HTML full screen began in a window already full screen: leaving it
  // leaves the window as it is.
  bool native_fullscreen_ = false;
  std::unique_ptr<WebContentsFullscreenWatcher> fullscreen_watcher_;
  static void FillPageEvents(v8::Isolate* isolate,
                             v8::Local<v8::ObjectTemplate> prototype);
  // The page's view as a surface (kestrune_api_web_contents_osr.cc):
  // offscreen painting, frame subscription, capture, input from script.
  void InitOffScreen(const gin_helper::Dictionary& options);
  void OnPaint(const gfx::Rect& dirty_rect, const gfx::ImageSkiaRep& bitmap);
  // The offscreen view, for an offscreen page that has one.
  OsrRenderWidgetHostView* GetOffScreenView() const;
  void OnOwnerWindowChanged();
  void SendInputEvent(v8::Isolate* isolate, v8::Local<v8::Value> input_event);
  v8::Local<v8::Promise> CapturePage(gin_helper::Arguments* args);
  bool IsBeingCaptured() const;
  void StartDrag(gin_helper::Arguments* args);
  void StartPainting();
  void StopPainting();
  bool IsPainting() const;
  void SetFrameRate(int32_t frame_rate);
  int32_t GetFrameRate() const;
  void Invalidate();
  void BeginFrameSubscription(gin_helper::Arguments* args);
  void EndFrameSubscription();
  static void FillSurfaceOperations(v8::Isolate* isolate,
                                    v8::Local<v8::ObjectTemplate> prototype);
  // Printing and PDF (kestrune_api_web_contents_printing.cc).
  void Print(gin_helper::Arguments* args);
  v8::Local<v8::Promise> PrintToPDF(v8::Isolate* isolate,
                                    v8::Local<v8::Value> settings);
  static void FillPrintingOperations(v8::Isolate* isolate,
                                     v8::Local<v8::ObjectTemplate> prototype);
  std::unique_ptr<OsrWebContentsView> osr_view_;
  std::unique_ptr<FrameSubscriber> frame_subscriber_;
  int capturer_count_ = 0;

  v8::Isolate* const isolate_;
  Type type_;
  const int32_t id_;
  bool background_throttling_ = true;
  base::WeakPtr<NativeWindow> owner_window_;
  // Made on the page's first dialog.
  std::unique_ptr<KestruneJavaScriptDialogManager> dialog_manager_;
  // The page, when this object owns it; reset first thing on deletion.
  std::unique_ptr<content::WebContents> owned_contents_;
  // Deletion of this object has begun.
  bool deleting_ = false;
  bool current_render_view_deleted_ = false;
  // The session of the page's browser context.
  v8::Global<v8::Value> session_;
  v8::Global<v8::Value> debugger_;

  // Owned; deleted by ResetDevTools.
  DevToolsHooks* devtools_hooks_ = nullptr;
  std::unique_ptr<InspectableWebContents> inspectable_web_contents_;
  v8::Global<v8::Value> devtools_web_contents_;
  bool devtools_enabled_ = true;

  base::WeakPtrFactory<WebContents> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_H_
