#ifndef CONTENT_RENDERER_RENDER_FRAME_IMPL_H_
#define CONTENT_RENDERER_RENDER_FRAME_IMPL_H_

#include <stdint.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "blink/public/mojom/badging/badging.mojom.h"
#include "blink/public/mojom/clipboard/clipboard.mojom.h"
#include "blink/public/mojom/widget/frame_widget.mojom.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/page_shape.h"
#include "components/network_hints/common/network_hints.mojom.h"
#include "content/common/frame.mojom.h"
#include "services/network/public/mojom/cookie_manager.mojom.h"
#include "content/common/renderer.mojom.h"
#include "content/public/renderer/render_frame.h"
#include "blink/renderer/core/indexeddb/idb_dispatcher.h"
#include "content/renderer/cache_storage_client_impl.h"
#include "content/renderer/service_worker_container_client_impl.h"
#include "content/renderer/notification_client_impl.h"
#include "content/renderer/bluetooth_host_impl.h"
#include "content/renderer/hid_host_impl.h"
#include "content/renderer/usb_host_impl.h"
#include "content/renderer/serial_host_impl.h"
#include "content/renderer/dom_storage_client.h"
#include "content/renderer/javascript_executor.h"
#include "content/renderer/resource_loading.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"

namespace blink {
class HTMLIFrameElement;
class LocalFrame;
class WebLocalFrame;
}  // namespace blink

namespace content {

class FrameProducer;
class RenderThreadImpl;

// The renderer's end of one frame: its page-engine frame, the document
// loading (the body the browser streams, the subresources through the
// factory it gives), and the frame's interfaces. A main frame belongs to
// the render thread; a sub-frame to its parent frame, for as long as its
// <iframe> is in the parent's document.
class RenderFrameImpl : public RenderFrame,
                        public mojom::Frame,
                        public blink::FrameClient,
                        public blink::AssociatedInterfaceProvider,
                        public blink::mojom::FrameWidgetConnector,
                        public mojo::DataPipeDrainer::Client {
 public:
  // A main frame the browser made.
  static std::unique_ptr<RenderFrameImpl> CreateMainFrame(
      RenderThreadImpl* thread,
      mojom::CreateFrameParamsPtr params);

  RenderFrameImpl(const RenderFrameImpl&) = delete;
  RenderFrameImpl& operator=(const RenderFrameImpl&) = delete;
  // Tells the observers (OnDestruct) and takes the page-engine frame down,
  // sub-frames first.
  ~RenderFrameImpl() override;

  static RenderFrameImpl* FromRoutingID(int routing_id);

  blink::LocalFrame* local_frame() const { return local_frame_.get(); }
  JavaScriptExecutor& javascript_executor() { return javascript_executor_; }

  // The browser asks this frame for an associated interface by name.
  void BindAssociatedInterface(const std::string& name,
                               mojo::ScopedInterfaceEndpointHandle handle);

  // The frame's id in the DevTools protocol (empty for sub-frames).
  const std::string& devtools_frame_token() const {
    return devtools_frame_token_;
  }

  // RenderFrame:
  int GetRoutingID() override;
  bool IsMainFrame() override;
  blink::WebLocalFrame* GetWebFrame() override;
  const blink::web_pref::WebPreferences& GetBlinkPreferences() override;
  bool MayNeedEmbedderSetup() override { return embedder_setup_; }
  blink::AssociatedInterfaceRegistry* GetAssociatedInterfaceRegistry() override;
  blink::AssociatedInterfaceProvider* GetRemoteAssociatedInterfaces() override;

  // mojom::Frame:
  void CommitNavigation(
      mojom::CommitNavigationParamsPtr params,
      mojo::ScopedDataPipeConsumerHandle body,
      mojo::PendingRemote<network::mojom::URLLoaderFactory> subresources)
      override;
  void Delete() override;
  void NavigationFailed(int32_t net_error) override;
  void NavigateWithinDocument(const std::string& url,
                              int32_t history_offset) override;
  void BeforeUnload(bool is_reload, BeforeUnloadCallback callback) override;
  void ExecuteJavaScript(const std::u16string& code,
                         bool has_user_gesture,
                         ExecuteJavaScriptCallback callback) override;
  void SetPageHidden(bool hidden) override;
  void SerializeDocument(mojom::SaveForm form,
                         const std::string& resource_folder,
                         SerializeDocumentCallback callback) override;
  // render_frame_page_ops.cc:
  void Find(const std::u16string& text,
            bool forward,
            bool match_case,
            bool new_session,
            FindCallback callback) override;
  void StopFinding(int32_t action) override;
  void ExecuteEditCommand(const std::string& command,
                          const std::u16string& value) override;
  // render_frame_page_events.cc:
  void FullscreenExited() override;
  void EnablePreferredSizeMode() override;
  void EnterFullscreen(base::OnceCallback<void(bool granted)> done) override;
  void ExitFullscreen() override;
  void RequestPointerLock(bool user_gesture,
                          base::OnceCallback<void(int32_t)> done) override;
  void ExitPointerLock() override;
  void PointerLockLost(bool by_page) override;
  void SetPageFocus(bool focused) override;
  void InnerPageFocused() override;
  void RequestWindowRect(int kind, int x, int y) override;
  void RequestMediaStream(
      const MediaRequest& request,
      base::OnceCallback<void(int, std::vector<MediaDevice>)> done) override;
  void EnumerateMediaDevices(
      base::OnceCallback<void(std::vector<MediaDevice>)> done) override;
  void RemoteWindowClosed(int32_t window_id) override;
  void DeliverWindowMessage(int32_t source_window_id,
                            const std::vector<uint8_t>& data,
                            const std::string& source_origin,
                            const std::string& target_origin) override;
  void SetOpener(int32_t opener_window_id, const std::string& name) override;

  // blink::FrameClient:
  void AddConsoleMessage(blink::ConsoleLevel level,
                         const std::string& message,
                         int line,
                         const std::string& source) override;
  void RunAlert(const std::string& message) override;
  void PreconnectHinted(const GURL& url, bool allow_credentials) override;
  void DnsPrefetchHinted(const GURL& url) override;
  void SetAppBadge(std::optional<uint64_t> value) override;
  void QueryPermission(int permission,
                       std::function<void(int status)> done) override;
  void ClipboardRead(
      const std::string& type,
      std::function<void(bool allowed, const std::string& data)> done) override;
  void ClipboardWrite(const std::string& type, const std::string& data,
                      std::function<void(bool allowed)> done) override;
  void ClearAppBadge() override;
  bool OpenStorageArea(
      bool session,
      std::vector<std::pair<std::string, std::string>>* items) override;
  void StoragePut(bool session, const std::string& key,
                  const std::string& value) override;
  void StorageRemove(bool session, const std::string& key) override;
  void StorageClear(bool session) override;
  void EstimateStorage(
      base::OnceCallback<void(bool ok, uint64_t usage, uint64_t quota)>
          callback) override;
  void IsStoragePersisted(base::OnceCallback<void(bool)> callback) override;
  void ListenForStorageChanges() override;
  blink::CacheStorageClient* GetCacheStorageClient() override;
  blink::ServiceWorkerContainerClient* GetServiceWorkerContainerClient() override;
  blink::mojom::SharedWorkerConnector* GetSharedWorkerConnector() override;
  blink::NotificationClient* GetNotificationClient() override;
  blink::SerialHost* GetSerialHost() override;
  blink::BluetoothHost* GetBluetoothHost() override;
  blink::HidHost* GetHidHost() override;
  blink::UsbHost* GetUsbHost() override;
  blink::IDBDispatcher* GetIndexedDB() override;
  void WriteTextToClipboard(const std::string& text) override;
  // render_frame_context_menu.cc:
  void ContextMenuRequested(blink::Element& target, int x, int y) override;
  void TargetURLChanged(const GURL& url) override;
  // The theme colour and icons of a main frame's parsed document.
  void ReportPageFacts();
  bool RunConfirm(const std::string& message) override;
  std::optional<std::string> RunPrompt(const std::string& message,
                                       const std::string& default_value) override;
  void RunFileChooser(blink::mojom::FileChooserParamsPtr params,
                      FileChooserCallback done) override;
  void OpenColorChooser(
      uint32_t color,
      base::OnceCallback<void(std::optional<uint32_t>)> done) override;
  void OpenDateChooser(
      const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done) override;
  void OpenDateTimeChooser(
      const std::string& type, const std::string& value,
      base::OnceCallback<void(std::optional<std::string>)> done) override;
  void NavigationRequested(const GURL& url, bool replace) override;
  void DownloadRequested(const GURL& url,
                         const std::string& suggested_name) override;
  void FormSubmitted(blink::HTMLFormElement& form,
                     blink::HTMLElement* submitter) override;
  void ReloadRequested() override;
  void DidNavigateWithinDocument(const GURL& url, bool replace,
                                 int history_offset) override;
  void GoToHistoryOffset(int offset) override;
  void TitleChanged(const std::string& title) override;
  std::string GetCookies(const GURL& url) override;
  void SetCookie(const GURL& url, const std::string& line) override;
  void CloseWindow() override;
  int OpenWindow(const blink::WindowOpenRequest& request) override;
  void PostMessageToRemoteWindow(int window_id, std::vector<uint8_t> data,
                                 const std::string& target_origin) override;
  void CloseRemoteWindow(int window_id) override;
  void FocusRemoteWindow(int window_id) override;
  void NavigateRemoteWindow(int window_id, const GURL& url) override;
  void OpenURLElsewhere(const GURL& url, int disposition) override;
  blink::ResourceFetcher* GetResourceFetcher() override;
  void DidClearWindowObject() override;
  void DidDispatchDOMContentLoadedEvent() override;
  void DidFinishLoad() override;
  void DidFailLoad(int net_error) override;
  bool RunBeforeUnloadConfirm(bool is_reload) override;
  bool CreatesChildFrames() const override;
  void IFrameConnected(blink::HTMLIFrameElement& iframe) override;
  void IFrameDisconnected(blink::HTMLIFrameElement& iframe) override;
  void ScheduleAnimationFrame() override;
  void LayoutInvalidated() override;
  void DidCreateScriptContext(v8::Local<v8::Context> context,
                              int world_id) override;
  void WillReleaseScriptContext(v8::Local<v8::Context> context,
                                int world_id) override;

  // blink::AssociatedInterfaceProvider:
  void GetInterface(const std::string& name,
                    mojo::ScopedInterfaceEndpointHandle handle) override;
  void CreateEndpointPair(mojo::ScopedInterfaceEndpointHandle* local,
                          mojo::ScopedInterfaceEndpointHandle* remote) override;
  using blink::AssociatedInterfaceProvider::GetInterface;

  // blink::mojom::FrameWidgetConnector (main frames): the page's pixels
  // and input go over these from now on.
  void Connect(mojo::PendingReceiver<blink::mojom::FrameWidget> widget,
               mojo::PendingRemote<blink::mojom::FrameWidgetHost> host)
      override;
  // A frame of the page reached the browser.
  void DidSendFrame();
  // After each run of the frame: its shape (ReportPageShape), and where
  // the elements of the webview frames among its children are now (those
  // that moved).
  void AfterFrameRan();
  void ReportWebViewSlots();

 protected:
  // RenderFrame:
  void AddObserver(RenderFrameObserver* observer) override;
  void RemoveObserver(RenderFrameObserver* observer) override;

 private:
  // The test suite's stand-in for a compromised renderer (an addon that
  // only tests load) sends on the frame's own pipes.
  friend class RenderFrameImplForgery;
  RenderFrameImpl(RenderThreadImpl* thread,
                  int routing_id,
                  RenderFrameImpl* parent,
                  blink::HTMLIFrameElement* owner,
                  const blink::web_pref::WebPreferences& prefs);

  // Once the frame is reachable: tells the embedder.
  void DidCreate();
  // mojo::DataPipeDrainer::Client (the committed document's body):
  void OnDataAvailable(const void* data, size_t num_bytes) override;
  void OnDataComplete() override;
  void LoadDocument(std::string body);
  // A sub-frame's navigation ended (loaded, or failed): the parent's load
  // stops waiting for it.
  void SubFrameFinished(RenderFrameImpl* child);
  void ServiceAnimationFrame();
  int CountFramesOfPage();

  RenderThreadImpl* const thread_;
  const int routing_id_;
  std::string devtools_frame_token_;
  RenderFrameImpl* const parent_;
  blink::HTMLIFrameElement* const owner_;
  blink::web_pref::WebPreferences prefs_;
  std::unique_ptr<blink::LocalFrame> local_frame_;
  std::unique_ptr<blink::WebLocalFrame> web_frame_;
  // A main frame's painter, once the browser shows the page.
  std::unique_ptr<FrameProducer> producer_;
  mojo::AssociatedReceiver<blink::mojom::FrameWidgetConnector>
      widget_connector_receiver_{this};

  mojo::AssociatedReceiver<mojom::Frame> frame_receiver_{this};
  mojo::AssociatedRemote<mojom::FrameHost> frame_host_;
  // Main frames: whether the page's view has the keyboard focus.
  bool page_focused_ = false;
  // Bound on the frame's first hint.
  mojo::AssociatedRemote<network_hints::mojom::NetworkHintsHandler>
      network_hints_;
  // Bound on the page's first badge.
  mojo::AssociatedRemote<blink::mojom::BadgeService> badge_service_;
  mojo::AssociatedRemote<blink::mojom::SharedWorkerConnector> shared_worker_connector_;
  // Bound on the page's first use of navigator.clipboard.
  mojo::AssociatedRemote<blink::mojom::ClipboardHost> clipboard_host_;
  // Bound on first use of document.cookie.
  mojo::AssociatedRemote<network::mojom::RestrictedCookieManager> cookie_manager_;
  // Made on the first use of the document's storage.
  DomStorageClient* GetDomStorage();
  std::unique_ptr<DomStorageClient> dom_storage_;
  std::unique_ptr<CacheStorageClientImpl> cache_storage_;
  std::unique_ptr<ServiceWorkerContainerClientImpl> service_worker_client_;
  std::unique_ptr<NotificationClientImpl> notifications_;
  std::unique_ptr<SerialHostImpl> serial_host_;
  std::unique_ptr<BluetoothHostImpl> bluetooth_host_;
  std::unique_ptr<HidHostImpl> hid_host_;
  std::unique_ptr<UsbHostImpl> usb_host_;
  // IndexedDB: the browser's end, the frame's dispatcher and where the
  // browser's events reach it.
  mojo::AssociatedRemote<blink::mojom::IDBFactory> indexed_db_factory_;
  std::unique_ptr<blink::IDBDispatcher> indexed_db_;
  std::unique_ptr<mojo::AssociatedReceiver<blink::mojom::IDBClient>>
      indexed_db_client_;
  blink::AssociatedInterfaceRegistry associated_registry_;
  base::ObserverList<RenderFrameObserver> observers_;
  JavaScriptExecutor javascript_executor_;

  FrameResourceFetcher fetcher_;
  // The commit whose body is being read.
  struct PendingCommit {
    int64_t navigation_id = 0;
    GURL url;
    std::string mime_type;
    std::string charset;
    std::string user_agent;
    bool embedder_setup = true;
    std::string markup;
  };
  // Of the document last committed: see MayNeedEmbedderSetup().
  bool embedder_setup_ = true;
  // The user agent of the document being installed.
  std::string committed_user_agent_;
  std::optional<PendingCommit> pending_commit_;
  // A document that an active service worker gives (or leaves to the
  // network).
  void LoadDocumentFromServiceWorker(const blink::mojom::ServiceWorkerScript& script);
  void OnServiceWorkerDocument(int64_t navigation_id, blink::ResourceRequest request,
                               std::optional<blink::FetchResult> result);
  std::unique_ptr<blink::BufferedResourceLoader> navigation_loader_;
  scoped_refptr<blink::ServiceWorkerContainer> navigation_worker_;
  // While the browser's BeforeUnload runs: its answer, not ours, decides
  // whether a page that asked to stay leaves.
  bool answering_before_unload_ = false;
  std::unique_ptr<mojo::DataPipeDrainer> body_drainer_;
  int64_t committed_navigation_id_ = 0;
  // The document being committed is being installed: the next
  // DidClearWindowObject is its.
  bool installing_committed_document_ = false;
  // A navigation committed (the initial empty document reports nothing).
  bool has_committed_ = false;
  // From each commit until that document's first frame reached the browser.
  bool awaiting_first_paint_ = false;
  // What was last told of the page's shape (render_frame_page_events.cc),
  // for the document it was told of.
  void ReportPageShape();
  const void* shape_document_ = nullptr;
  uint64_t shape_layout_count_ = 0;
  std::optional<std::vector<blink::AppRegion>> shape_regions_;
  std::optional<blink::PageCursor> shape_cursor_;
  bool preferred_size_mode_ = false;
  std::optional<std::pair<int, int>> shape_preferred_size_;
  // A sub-frame whose parent's load waits for its navigation.
  bool parent_waits_ = false;
  bool animation_frame_scheduled_ = false;
  // A webview frame's element box last told the browser (x, y, width,
  // height in CSS pixels).
  std::optional<std::array<int, 4>> reported_slot_rect_;

  std::map<blink::HTMLIFrameElement*, std::unique_ptr<RenderFrameImpl>>
      children_;

  base::WeakPtrFactory<RenderFrameImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_RENDERER_RENDER_FRAME_IMPL_H_
