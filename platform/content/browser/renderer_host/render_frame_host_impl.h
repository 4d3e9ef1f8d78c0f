#ifndef CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_IMPL_H_
#define CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_IMPL_H_

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "content/common/frame.mojom.h"
#include "content/public/browser/render_frame_host.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "services/network/public/mojom/cookie_manager.mojom.h"
#include "blink/public/mojom/indexeddb/indexed_db.mojom.h"
#include "ui/gfx/geometry/rect.h"
#include "blink/public/mojom/storage/cache_storage.mojom.h"
#include "blink/public/mojom/storage/dom_storage.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace blink::web_pref {
struct WebPreferences;
}

namespace network {
class RestrictedCookieManager;
}

namespace content {

class CacheStorageHost;
class IndexedDBHost;
class DomStorageHost;
class FrameCookieManager;

class FrameTreeNode;
class NavigationRequest;
class RenderProcessHostImpl;
class SiteInstanceImpl;
class WebContentsImpl;

class RenderFrameHostImpl : public RenderFrameHost,
                            public mojom::FrameHost,
                            public blink::AssociatedInterfaceProvider {
 public:
  // Registers under (the site instance's process, `routing_id`) and asks
  // the browser client for the frame's associated-interface binders.
  RenderFrameHostImpl(FrameTreeNode* frame_tree_node,
                      scoped_refptr<SiteInstanceImpl> site_instance,
                      int routing_id);
  RenderFrameHostImpl(const RenderFrameHostImpl&) = delete;
  RenderFrameHostImpl& operator=(const RenderFrameHostImpl&) = delete;
  ~RenderFrameHostImpl() override;

  FrameTreeNode* frame_tree_node() const { return frame_tree_node_; }
  WebContentsImpl* web_contents() const;
  RenderProcessHostImpl* process() const;
  SiteInstanceImpl* site_instance() const { return site_instance_.get(); }

  // Makes the renderer end of a main frame (launching the process first
  // when it does not run).
  void CreateRenderFrame(const blink::web_pref::WebPreferences& prefs);
  // The same for a window opened by a frame of this process, whose
  // renderer makes the frame itself when window.open answers: the
  // parameters to answer with (null when the frame is live already or the
  // process is gone).
  mojom::CreateFrameParamsPtr CreateRenderFrameForOpener(
      const blink::web_pref::WebPreferences& prefs);
  // The renderer made this (sub-)frame with these ends.
  void BindRendererEnds(
      mojo::PendingAssociatedReceiver<mojom::FrameHost> host,
      mojo::PendingAssociatedRemote<mojom::Frame> frame);
  // The frame's renderer end goes (its page moved elsewhere).
  void DeleteRenderFrame();
  // The frame's process ended: no renderer end any more.
  void RenderProcessGone();

  // Sends the committing navigation's document.
  // The document a service worker is giving this frame, until it commits.
  const GURL& service_worker_navigation_url() const {
    return service_worker_navigation_url_;
  }
  void CommitNavigation(
      NavigationRequest* request,
      network::mojom::URLResponseHeadPtr head,
      mojo::ScopedDataPipeConsumerHandle body,
      mojo::PendingRemote<network::mojom::URLLoaderFactory> subresources);
  void SetLastCommitted(const GURL& url);
  // The document moved within itself: a new URL, the same document (and
  // title).
  void SetLastCommittedWithinDocument(const GURL& url);
  // Has the renderer move its document within itself (see
  // mojom::Frame::NavigateWithinDocument).
  void NavigateWithinDocument(const GURL& url, int history_offset);
  // A navigation the renderer asked for ended without a document.
  void NavigationFailed(int net_error);

  // Asks the renderer to run the frame's beforeunload handlers; `done`
  // gets whether the page may go. A frame without a renderer, a renderer
  // that dies, and one that does not answer in time let it go.
  void DispatchBeforeUnload(bool is_reload,
                            base::OnceCallback<void(bool proceed)> done);

  // Main frames: tells the renderer whether the page is hidden.
  void SetPageHidden(bool hidden);
  void SetPageFocus(bool focused);
  void InnerPageFocused();
  // render_frame_host_page_ops.cc: finding text and editing commands in
  // the frame's renderer. `done` is dropped when the renderer goes.
  using FindCallback = base::OnceCallback<
      void(int matches, int active_match_ordinal, const gfx::Rect& rect)>;
  void Find(const std::u16string& text, bool forward, bool match_case,
            bool new_session, FindCallback done);
  void StopFinding(int action);
  void ExecuteEditCommand(const std::string& command,
                          const std::u16string& value);

  // render_frame_host_page_events.cc: tells the renderer its page left
  // full screen; asks a main frame for its preferred size from now on.
  void FullscreenExited();
  void PointerLockLost(bool by_page);
  void EnablePreferredSizeMode();

  // An associated interface the renderer asked this frame for.
  void BindAssociatedInterface(const std::string& name,
                               mojo::ScopedInterfaceEndpointHandle* handle);

  const std::u16string& title() const { return title_; }
  // A document was sent and its load event has not fired yet.
  bool IsDocumentLoading() const;

  // RenderFrameHost:
  int GetFrameTreeNodeId() const override;
  RenderProcessHost* GetProcess() const override;
  SiteInstance* GetSiteInstance() const override;
  RenderFrameHost* GetParent() const override;
  RenderFrameHost* GetMainFrame() override;
  std::vector<RenderFrameHost*> GetChildren() const override;
  bool IsInPrimaryMainFrame() const override;
  const std::string& GetFrameName() const override;
  const GURL& GetLastCommittedURL() const override;
  const url::Origin& GetLastCommittedOrigin() const override;
  bool IsRenderFrameLive() const override;
  blink::AssociatedInterfaceProvider* GetRemoteAssociatedInterfaces() override;
  void ExecuteJavaScript(const std::u16string& code,
                         bool has_user_gesture,
                         JavaScriptResultCallback callback) override;
  bool Reload() override;
  PageVisibilityState GetVisibilityState() override;

  // blink::AssociatedInterfaceProvider:
  void GetInterface(const std::string& name,
                    mojo::ScopedInterfaceEndpointHandle handle) override;
  void CreateEndpointPair(mojo::ScopedInterfaceEndpointHandle* local,
                          mojo::ScopedInterfaceEndpointHandle* remote) override;
  using blink::AssociatedInterfaceProvider::GetInterface;

  // mojom::FrameHost:
  void DidCommitNavigation(int64_t navigation_id,
                           const std::string& url) override;
  void DidFinishDocumentLoad() override;
  void DidFinishLoad(const std::string& url) override;
  void UpdateTitle(const std::string& title) override;
  void DidAddMessageToConsole(mojom::ConsoleMessageLevel level,
                              const std::string& message,
                              int32_t line_number,
                              const std::string& source_id) override;
  void BeginNavigation(const std::string& url, bool replace) override;
  void BeginBlobNavigation(const std::string& url, bool replace,
                           const std::vector<uint8_t>& data,
                           const std::string& mime_type) override;
  // render_frame_host_download.cc
  // The document as it is now, for saving (an empty answer when the
  // renderer's end is gone).
  void SerializeDocument(mojom::SaveForm form,
                         const std::string& resource_folder,
                         mojom::Frame::SerializeDocumentCallback callback);
  void DownloadURL(const std::string& url,
                   const std::string& suggested_name,
                   const std::optional<std::vector<uint8_t>>& data,
                   const std::string& mime_type) override;
  void ShowContextMenu(mojom::ContextMenuParamsPtr params) override;
  void UpdateTargetURL(const std::string& url) override;
  void UpdatePageFacts(bool has_theme_color,
                       uint32_t theme_color,
                       const std::vector<std::string>& favicon_urls) override;
  void EnterFullscreen(EnterFullscreenCallback callback) override;
  void ExitFullscreen() override;
  void RequestPointerLock(bool user_gesture,
                          RequestPointerLockCallback callback) override;
  void ExitPointerLock() override;
  void RequestMediaStream(mojom::MediaStreamRequestParamsPtr params,
                          RequestMediaStreamCallback callback) override;
  void EnumerateMediaDevices(EnumerateMediaDevicesCallback callback) override;
  void RequestWindowRect(int32_t kind, int32_t x, int32_t y) override;
  void SetCursor(int32_t type, mojom::CustomCursorPtr custom) override;
  void PreferredSizeChanged(int32_t width, int32_t height) override;
  void BeginFormSubmission(const std::string& url,
                           const std::string& content_type,
                           const std::vector<uint8_t>& body) override;
  void DidNavigateWithinDocument(const std::string& url,
                                 bool replace,
                                 int32_t history_offset) override;
  void GoToHistoryOffset(int32_t offset) override;
  void RequestClose() override;
  void CreateNewWindow(mojom::CreateNewWindowParamsPtr params,
                       CreateNewWindowCallback callback) override;
  void PostMessageToWindow(int32_t window_id,
                           const std::vector<uint8_t>& data,
                           const std::string& target_origin) override;
  void CloseWindow(int32_t window_id) override;
  void FocusWindow(int32_t window_id) override;
  void NavigateWindow(int32_t window_id, const std::string& url) override;
  void OpenURL(const std::string& url, int32_t disposition) override;
  // To the renderer end (dropped while there is none).
  void SendRemoteWindowClosed(int window_id);
  void SendWindowMessage(int source_window_id,
                         std::vector<uint8_t> data,
                         const std::string& source_origin,
                         const std::string& target_origin);
  // Whether a page of this frame's document may go to `target` in another
  // window (the rules of its own navigations, without answering the frame).
  bool MayOpen(const GURL& target) const;
  void BindRestrictedCookieManager(
      mojo::PendingAssociatedReceiver<network::mojom::RestrictedCookieManager> receiver);
  void BindDomStorage(
      mojo::PendingAssociatedReceiver<blink::mojom::DomStorage> receiver);
  void BindCacheStorage(
      mojo::PendingAssociatedReceiver<blink::mojom::CacheStorage> receiver);
  void BindIndexedDB(
      mojo::PendingAssociatedReceiver<blink::mojom::IDBFactory> receiver);
  void QueryPermission(int32_t permission,
                       QueryPermissionCallback callback) override;
  void RequestPermission(int32_t permission,
                         bool user_gesture,
                         RequestPermissionCallback callback) override;
  void RunJavaScriptDialog(mojom::JavaScriptDialogType type,
                           const std::string& message,
                           const std::string& default_prompt,
                           RunJavaScriptDialogCallback callback) override;
  void RunFileChooser(blink::mojom::FileChooserParamsPtr params,
                      RunFileChooserCallback callback) override;
  void ReadChosenFile(const std::string& path,
                      ReadChosenFileCallback callback) override;
  void OpenColorChooser(uint32_t color,
                        OpenColorChooserCallback callback) override;
  void OpenDateChooser(const std::string& value,
                       OpenDateChooserCallback callback) override;
  void OpenDateTimeChooser(const std::string& type, const std::string& value,
                           OpenDateTimeChooserCallback callback) override;
  // The user chose these files for this frame: it may read them.
  void GrantChosenFiles(const std::vector<base::FilePath>& paths);
  void FileChooserClosed() { file_chooser_open_ = false; }
  void CreateChildFrame(
      int32_t child_routing_id,
      const std::string& name,
      mojo::PendingAssociatedReceiver<mojom::FrameHost> host,
      mojo::PendingAssociatedRemote<mojom::Frame> frame) override;
  void Detach() override;
  void SetEmbeddedRect(int32_t x, int32_t y, int32_t width,
                       int32_t height) override;
  // The last place its renderer gave for this sub-frame's element.
  const gfx::Rect& embedded_rect() const { return embedded_rect_; }

 private:
  // Whether this frame's page may go to `target` (file: and data: URLs are
  // refused as the renderer may not ask for them); answers the frame when
  // not.
  bool MayNavigateTo(const GURL& target, bool replace);
  void SetRenderFrameLive(bool live);
  // The two halves of making the renderer end of a main frame: its ends
  // and parameters, then what follows once it is sent.
  mojom::CreateFrameParamsPtr PrepareRenderFrame(
      const blink::web_pref::WebPreferences& prefs);
  void FinishRenderFrame();
  void BeforeUnloadAnswered(bool proceed);
  void AbandonBeforeUnload();
  void JavaScriptAnswered(int request_id,
                          mojom::JavaScriptExecutionResultType type,
                          mojom::ScriptValuePtr value);
  // The scripts in flight end as kFrameGone (their document or renderer
  // went).
  void AbandonJavaScript();

  // The files the user chose in this frame's choosers: the only ones its
  // renderer may read.
  std::set<base::FilePath> chosen_files_;
  // A frame asks for one chooser at a time.
  bool file_chooser_open_ = false;
  bool color_chooser_open_ = false;
  bool date_chooser_open_ = false;
  base::OnceCallback<void(bool)> pending_before_unload_;
  // ExecuteJavaScript calls waiting for their renderer, by request id.
  std::map<int, JavaScriptResultCallback> pending_javascript_;
  int next_javascript_request_id_ = 1;

  FrameTreeNode* const frame_tree_node_;
  gfx::Rect embedded_rect_;
  const scoped_refptr<SiteInstanceImpl> site_instance_;
  GURL last_committed_url_;
  url::Origin last_committed_origin_;
  std::u16string title_;
  bool render_frame_live_ = false;
  // From a commit being sent until the document's load event.
  bool document_loading_ = false;
  // Navigation ids grow, so every commit sent has an id up to this.
  int64_t last_commit_sent_ = 0;

  blink::AssociatedInterfaceRegistry associated_registry_;
  mojo::AssociatedRemote<mojom::Frame> frame_;
  mojo::AssociatedReceiver<mojom::FrameHost> host_receiver_{this};
  // document.cookie of the frame's documents.
  std::unique_ptr<FrameCookieManager> cookie_manager_;
  std::unique_ptr<mojo::AssociatedReceiver<network::mojom::RestrictedCookieManager>>
      cookie_receiver_;
  // localStorage and sessionStorage of the frame's documents.
  std::unique_ptr<DomStorageHost> dom_storage_;
  // The Cache API of the frame's documents (after dom_storage_, which it
  // asks for the documents' origin).
  std::unique_ptr<CacheStorageHost> cache_storage_;
  std::unique_ptr<class ServiceWorkerContainerHost> service_worker_host_;
  std::unique_ptr<class SharedWorkerConnectorImpl> shared_worker_connector_;
  GURL service_worker_navigation_url_;
  // IndexedDB of the frame's documents (after dom_storage_, as above).
  std::unique_ptr<IndexedDBHost> indexed_db_;

  // Answers and time-outs of the beforeunload in flight.
  base::WeakPtrFactory<RenderFrameHostImpl> before_unload_weak_factory_{this};
  base::WeakPtrFactory<RenderFrameHostImpl> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_RENDER_FRAME_HOST_IMPL_H_
