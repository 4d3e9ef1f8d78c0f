#ifndef BLINK_RENDERER_CORE_FRAME_FRAME_CLIENT_H_
#define BLINK_RENDERER_CORE_FRAME_FRAME_CLIENT_H_

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/callback.h"
#include "blink/public/mojom/choosers/file_chooser.mojom.h"
#include "blink/public/mojom/worker/shared_worker.mojom.h"
#include "blink/renderer/core/fileapi/file.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

class CacheStorageClient;
class ServiceWorkerContainerClient;
class NotificationClient;
class IDBDispatcher;
class Element;
class HTMLElement;
class HTMLFormElement;
class HTMLIFrameElement;
class LocalFrame;
class ResourceFetcher;

enum class ConsoleLevel { kDebug, kInfo, kWarning, kError };

// A page's request for a window of its own (window.open, a link or form
// with a target no frame of the page has).
struct WindowOpenRequest {
  GURL url;
  // The target name ("" for a window of no name).
  std::string frame_name;
  std::string features;
  // The engine's WindowOpenDisposition: 3 tab, 4 background tab, 5 popup,
  // 6 window.
  int disposition = 3;
  bool user_gesture = false;
  bool opener_suppressed = false;
  bool no_referrer = false;
  // A form's POST.
  bool is_post = false;
  std::string content_type;
  std::string body;
};

class BluetoothHost;
class HidHost;
class UsbHost;
class SerialHost;

// What a frame asks of whoever hosts it (the renderer, or a test). Every
// method has a do-nothing default; dialogs answer as if dismissed.
class FrameClient {
 public:
  virtual ~FrameClient() = default;

  // console.* and uncaught exceptions, with the script's line and source.
  virtual void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                                 int line, const std::string& source) {}
  virtual void RunAlert(const std::string& message) {}
  // The page's links suggest connecting to, or resolving the host of, an
  // http or https `url` ahead of time.
  virtual void PreconnectHinted(const GURL& url, bool allow_credentials) {}
  virtual void DnsPrefetchHinted(const GURL& url) {}
  // The page sets its application badge: a number, or a flag (no value);
  // or clears it.
  virtual void SetAppBadge(std::optional<uint64_t> value) {}
  virtual void ClearAppBadge() {}
  // A right click the page did not cancel asks for a context menu over
  // `target`, at (x, y) of the frame's viewport.
  virtual void ContextMenuRequested(Element& target, int x, int y) {}
  // The pointer went onto a link (its URL) or off one (empty).
  virtual void TargetURLChanged(const GURL& url) {}
  // An element asks for full screen: `done` hears whether the browser
  // let the page have it. With no browser to ask: refused. ExitFullscreen:
  // the page left it by itself.
  virtual void EnterFullscreen(base::OnceCallback<void(bool granted)> done) {
    std::move(done).Run(false);
  }
  virtual void ExitFullscreen() {}
  // An element asks to lock the pointer: `done` hears the browser's
  // blink::PointerLockResult (0: locked). With no browser to ask: not
  // supported. ExitPointerLock: the page lets it go.
  virtual void RequestPointerLock(bool user_gesture,
                                  base::OnceCallback<void(int32_t)> done) {
    std::move(done).Run(1);
  }
  virtual void ExitPointerLock() {}
  // window.moveTo (kind 0), moveBy (1), resizeTo (2), resizeBy (3) of a
  // main frame.
  virtual void RequestWindowRect(int kind, int x, int y) {}
  // A capture source asked for by getUserMedia() or getDisplayMedia():
  // `done` hears the browser's blink::mojom::MediaStreamRequestResult and
  // the devices of the stream. With no browser to ask: not supported (12).
  struct MediaDevice {
    int type = 0;
    std::string id;
    std::string name;
  };
  struct MediaRequest {
    int audio_type = 0;
    int video_type = 0;
    std::string audio_device_id;
    std::string video_device_id;
    bool user_gesture = false;
  };
  virtual void RequestMediaStream(
      const MediaRequest& request,
      base::OnceCallback<void(int, std::vector<MediaDevice>)> done) {
    std::move(done).Run(12, {});
  }
  virtual void EnumerateMediaDevices(
      base::OnceCallback<void(std::vector<MediaDevice>)> done) {
    std::move(done).Run({});
  }
  // The user copied the page's selected text.
  virtual void WriteTextToClipboard(const std::string& text) {}
  virtual bool RunConfirm(const std::string& message) { return false; }
  virtual std::optional<std::string> RunPrompt(
      const std::string& message, const std::string& default_value) {
    return std::nullopt;
  }
  // window.close() from script.
  virtual void CloseWindow() {}
  // The browser opens a window for `request`: the id through which the
  // frame reaches it, 0 when none opened or there is no handle to it.
  virtual int OpenWindow(const WindowOpenRequest& request) { return 0; }
  // What scripts do with a window of another renderer (see RemoteWindow).
  virtual void PostMessageToRemoteWindow(int window_id,
                                         std::vector<uint8_t> data,
                                         const std::string& target_origin) {}
  virtual void CloseRemoteWindow(int window_id) {}
  virtual void FocusRemoteWindow(int window_id) {}
  virtual void NavigateRemoteWindow(int window_id, const GURL& url) {}
  // The user asked for a link elsewhere (see WindowOpenRequest's
  // dispositions: 4 or 6).
  virtual void OpenURLElsewhere(const GURL& url, int disposition) {}
  // location assignments, link clicks, reload(): the loader navigates.
  virtual void NavigationRequested(const GURL& url, bool replace) {}
  // A link's target to save rather than show.
  virtual void DownloadRequested(const GURL& url,
                                 const std::string& suggested_name) {}
  virtual void ReloadRequested() {}
  // The document moved within itself (a fragment, pushState, replaceState,
  // a history move) to `url`: a new history entry, the current one
  // replaced, or `history_offset` entries away.
  virtual void DidNavigateWithinDocument(const GURL& url, bool replace,
                                         int history_offset) {}
  // history.go(offset) reaching past the document's own entries: the
  // host's session history moves (other documents load).
  virtual void GoToHistoryOffset(int offset) {}
  virtual void TitleChanged(const std::string& title) {}
  // document.cookie of the frame's document at `url`: the cookie line
  // scripts see, and one cookie line a script sets. Without a store there
  // are none.
  virtual std::string GetCookies(const GURL& url) { return std::string(); }
  virtual void SetCookie(const GURL& url, const std::string& line) {}
  // The document's localStorage (`session` false) or sessionStorage area,
  // whole, and the changes the document makes to it. Without a host the
  // area lives in the window alone.
  virtual bool OpenStorageArea(
      bool session, std::vector<std::pair<std::string, std::string>>* items) {
    return true;
  }
  virtual void StoragePut(bool session, const std::string& key,
                          const std::string& value) {}
  virtual void StorageRemove(bool session, const std::string& key) {}
  virtual void StorageClear(bool session) {}
  // The Cache API's connection; null: the document has no caches.
  virtual CacheStorageClient* GetCacheStorageClient() { return nullptr; }
  virtual ServiceWorkerContainerClient* GetServiceWorkerContainerClient() {
    return nullptr;
  }
  // The browser's shared workers; null: the renderer's frames share them
  // among themselves only.
  virtual mojom::SharedWorkerConnector* GetSharedWorkerConnector() {
    return nullptr;
  }
  // Desktop notifications; null where the frame cannot show any.
  virtual NotificationClient* GetNotificationClient() { return nullptr; }
  // Null: the frame's pages have no serial ports.
  virtual SerialHost* GetSerialHost() { return nullptr; }
  // Null: the frame's pages find no Bluetooth devices.
  virtual BluetoothHost* GetBluetoothHost() { return nullptr; }
  // Null: the frame's pages have no HID devices.
  virtual HidHost* GetHidHost() { return nullptr; }
  virtual UsbHost* GetUsbHost() { return nullptr; }
  // IndexedDB's connection; null: the document has none.
  virtual IDBDispatcher* GetIndexedDB() { return nullptr; }
  // The document listens for other documents' storage changes.
  virtual void ListenForStorageChanges() {}
  // navigator.storage: the origin's usage and quota in bytes (`ok` false
  // when unknown), and whether its storage is persistent.
  virtual void EstimateStorage(
      base::OnceCallback<void(bool ok, uint64_t usage, uint64_t quota)>
          callback) {
    std::move(callback).Run(false, 0, 0);
  }
  virtual void IsStoragePersisted(base::OnceCallback<void(bool)> callback) {
    std::move(callback).Run(false);
  }
  // A file input asks the user for files: `done` gets them (read whole),
  // or nullopt when the request was cancelled or refused.
  using FileChooserCallback = base::OnceCallback<void(
      std::optional<std::vector<scoped_refptr<File>>> files)>;
  virtual void RunFileChooser(mojom::FileChooserParamsPtr params,
                              FileChooserCallback done) {
    std::move(done).Run(std::nullopt);
  }
  // A colour input asks the user for a colour (0xRRGGBB): `done` gets it,
  // or nullopt when the request was cancelled or refused.
  virtual void OpenColorChooser(
      uint32_t color, base::OnceCallback<void(std::optional<uint32_t>)> done) {
    std::move(done).Run(std::nullopt);
  }
  // A date input asks the user for a day ("yyyy-mm-dd", starting from
  // `value`): `done` gets it, or nullopt when cancelled or refused.
  virtual void OpenDateChooser(
      const std::string& value, base::OnceCallback<void(std::optional<std::string>)> done) {
    std::move(done).Run(std::nullopt);
  }
  // The same for a month, week or time input (`type`), its value
  // "yyyy-mm", "yyyy-Www" or "hh:mm".
  virtual void OpenDateTimeChooser(
      const std::string& type, const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done) {
    std::move(done).Run(std::nullopt);
  }
  // A form's submission, after its submit event was not cancelled.
  virtual void FormSubmitted(HTMLFormElement& form, HTMLElement* submitter) {}
  // The document's style sheets (StyleEngine::ActiveStyleSheets) changed:
  // one was added, removed, finished loading or had its text changed. It
  // may come in the middle of a DOM change: note it, read the sheets later.
  virtual void StyleSheetsChanged() {}
  // The document or its style changed: layout should run before the next
  // paint.
  virtual void LayoutInvalidated() {}
  // requestAnimationFrame was called: call LocalFrame::ServiceAnimationFrame
  // at the next frame.
  virtual void ScheduleAnimationFrame() {}
  virtual void DidCreateScriptContext(v8::Local<v8::Context> context,
                                      int world_id) {}
  virtual void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                        int world_id) {}

  // Loading (see core/loader/frame_loader.h).
  // Where the frame's subresources and child frames come from; null: every
  // load fails with ERR_NOT_IMPLEMENTED. A child frame whose client gives
  // none uses its parent's.
  virtual ResourceFetcher* GetResourceFetcher() { return nullptr; }
  // A new document and window replaced the old ones (before any script of
  // the document ran).
  virtual void DidClearWindowObject() {}
  // The parser inserted the document element: the document's scripts come
  // next (document start).
  virtual void DidCreateDocumentElement() {}
  // After DOMContentLoaded's listeners ran (document end).
  virtual void DidDispatchDOMContentLoadedEvent() {}
  // After the window's load (and pageshow) listeners ran.
  virtual void DidFinishLoad() {}
  // The document's load ended with a net error: the navigation's body
  // broke off, or a child frame's document could not be fetched.
  virtual void DidFailLoad(int net_error) {}
  // beforeunload was cancelled or given a return value: whether to leave
  // anyway (the browser's dialog answers later; leaving is the default).
  virtual bool RunBeforeUnloadConfirm(bool is_reload) { return true; }
  // A child frame is made for `owner`: the client it reports to (kept
  // until ChildFrameDetached with it), or null for one that hands the
  // child's console messages, dialogs and fetches to this client and runs
  // the child's navigations in the frame.
  virtual FrameClient* CreateChildFrameClient(HTMLIFrameElement& owner) {
    return nullptr;
  }
  virtual void ChildFrameDetached(FrameClient* child_client) {}
  // A host that makes the frames of the document's iframes itself (true)
  // hears of each iframe that joins or leaves the document instead, and
  // tells the document's loader of their loads
  // (DocumentLoader::AddPendingSubFrame).
  virtual bool CreatesChildFrames() const { return false; }
  virtual void IFrameConnected(HTMLIFrameElement& iframe) {}
  virtual void IFrameDisconnected(HTMLIFrameElement& iframe) {}
  // What the page may do with a permission (an engine permission type):
  // `done` gets the browser's answer (a permission status: 0 granted, 1
  // denied, 2 ask) from a task of its own. With no browser to ask: denied.
  virtual void QueryPermission(int permission,
                               std::function<void(int status)> done) {
    done(1);
  }
  // The system clipboard ("text/plain" or "text/html"): `done` hears
  // whether the browser allowed it (and what was read) from a task of its
  // own. With no browser to ask: not allowed.
  virtual void ClipboardRead(const std::string& type,
                             std::function<void(bool allowed,
                                                const std::string& data)> done) {
    done(false, std::string());
  }
  virtual void ClipboardWrite(const std::string& type, const std::string& data,
                              std::function<void(bool allowed)> done) {
    done(false);
  }
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_FRAME_CLIENT_H_
