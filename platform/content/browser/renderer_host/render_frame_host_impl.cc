/*
 * Stands in the browser for one frame that a renderer runs: it sends the frame navigations,
 * scripts and window messages, and checks the renderer's requests before passing them to the
 * page's WebContentsImpl. The constructor registers the route and the interface binders; storage
 * and cookie hosts are made when first needed. Traffic runs over frame_ and host_receiver_, which
 * are bound and reset together, while render_frame_live_ tells the page whether the renderer's end
 * exists. Pending script and beforeunload callbacks are dealt with before those ends are dropped.
 * Requests that break the protocol are answered with mojo::ReportBadMessage.
 */
#include "content/public/browser/browser_context.h"
#include "content/public/browser/permission_controller_delegate.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"

#include "content/public/browser/storage_partition.h"
#include "services/network/cookie_manager.h"
#include "content/browser/indexed_db/indexed_db_context.h"
#include "content/browser/loader/blob_navigation_loader_factory.h"
#include "content/browser/storage/cache_storage_host.h"
#include "content/browser/service_worker/service_worker_container_host.h"
#include "content/browser/worker/shared_worker_service.h"
#include "content/browser/storage/dom_storage_context.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/common/renderer.mojom.h"
#include "content/common/routing_ids.h"
#include "content/common/script_value.h"
#include "content/public/browser/content_browser_client.h"
#include "content/browser/notifications/blink_notification_service_impl.h"
#include "content/browser/bluetooth/web_bluetooth_service_impl.h"
#include "content/browser/hid/hid_service.h"
#include "content/browser/usb/web_usb_service_impl.h"
#include "content/browser/serial/serial_service.h"
#include "content/public/browser/javascript_dialog_manager.h"
#include "content/public/browser/web_contents_delegate.h"
#include "mojo/public/cpp/bindings/message.h"
#include "net/base/net_errors.h"

namespace content {

namespace {

// Longer titles are cut here: nothing shows more, and a page must not make
// the browser hold (and hand on) an unbounded string.
constexpr size_t kMaxTitleChars = 4096;

// A page's frames, at most; a renderer asking for more is misbehaving (its
// own documents stop making frames at this number).
constexpr int kMaxFramesPerPage = 1000;

// How long a page's beforeunload handlers may run before the browser
// closes the page regardless.
constexpr base::TimeDelta kBeforeUnloadTimeout = base::Milliseconds(1000);

// Later, so that no caller's code runs inside the frame's own calls or
// teardown.
void PostFrameGone(RenderFrameHost::JavaScriptResultCallback callback) {
  // The callback becomes a task of its own on the current sequence, so this must be called where a
  // default task runner is set.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(std::move(callback),
                     RenderFrameHost::JavaScriptResultType::kFrameGone,
                     base::Value()));
}

// Counts the node itself and its whole subtree: a root with two children, one of which has a child
// of its own, gives 1 + 2 + 1 = 4.
int CountFrames(FrameTreeNode* node) {
  int count = 1;
  for (const std::unique_ptr<FrameTreeNode>& child : node->children())
    count += CountFrames(child.get());
  return count;
}

}  // namespace

// The base class is initialised first, so site_instance may still be read for the process id there
// before it is moved into the member.
RenderFrameHostImpl::RenderFrameHostImpl(
    FrameTreeNode* frame_tree_node,
    scoped_refptr<SiteInstanceImpl> site_instance,
    int routing_id)
    : RenderFrameHost(site_instance->process()->GetID(), routing_id),
      frame_tree_node_(frame_tree_node),
      site_instance_(std::move(site_instance)) {
  // process() goes through site_instance_, which the initialiser list has set by now. The
  // destructor takes the route out again.
  process()->AddRoute(routing_id, this);
  // The binders may be called after the frame is gone. They hold either a weak pointer or the
  // frame's global id, and when that leads nowhere the receiver is dropped, which closes the
  // renderer's end.
  associated_registry_.AddInterface<network::mojom::RestrictedCookieManager>(
      base::BindRepeating(
          [](base::WeakPtr<RenderFrameHostImpl> frame,
             mojo::PendingAssociatedReceiver<network::mojom::RestrictedCookieManager>
                 receiver) {
            if (frame)
              frame->BindRestrictedCookieManager(std::move(receiver));
          },
          weak_factory_.GetWeakPtr()));
  associated_registry_.AddInterface<blink::mojom::DomStorage>(
      base::BindRepeating(
          [](base::WeakPtr<RenderFrameHostImpl> frame,
             mojo::PendingAssociatedReceiver<blink::mojom::DomStorage> receiver) {
            if (frame) frame->BindDomStorage(std::move(receiver));
          },
          weak_factory_.GetWeakPtr()));
  associated_registry_.AddInterface<blink::mojom::CacheStorage>(
      base::BindRepeating(
          [](base::WeakPtr<RenderFrameHostImpl> frame,
             mojo::PendingAssociatedReceiver<blink::mojom::CacheStorage> receiver) {
            if (frame) frame->BindCacheStorage(std::move(receiver));
          },
          weak_factory_.GetWeakPtr()));
  associated_registry_.AddInterface<blink::mojom::ServiceWorkerContainerHost>(
      base::BindRepeating(
          [](base::WeakPtr<RenderFrameHostImpl> frame,
             mojo::PendingAssociatedReceiver<blink::mojom::ServiceWorkerContainerHost>
                 receiver) {
            if (!frame) return;
            // CommitNavigation may have made the host already for a navigation that went through a
            // service worker; the same one is then bound here.
            if (!frame->service_worker_host_)
              frame->service_worker_host_ =
                  std::make_unique<ServiceWorkerContainerHost>(frame.get());
            frame->service_worker_host_->Bind(std::move(receiver));
          },
          weak_factory_.GetWeakPtr()));
  associated_registry_.AddInterface<blink::mojom::SharedWorkerConnector>(
      base::BindRepeating(
          [](base::WeakPtr<RenderFrameHostImpl> frame,
             mojo::PendingAssociatedReceiver<blink::mojom::SharedWorkerConnector>
                 receiver) {
            if (!frame) return;
            // Without a browser context there is no partition and so no shared worker service; the
            // receiver is dropped.
            StoragePartition* partition =
                frame->GetProcess()->GetBrowserContext()
                    ? frame->GetProcess()->GetBrowserContext()->GetDefaultStoragePartition()
                    : nullptr;
            if (!partition) return;
            // One connector serves repeated requests. It gets a weak pointer to the service, which
            // belongs to the partition and not to the frame.
            if (!frame->shared_worker_connector_)
              frame->shared_worker_connector_ = std::make_unique<SharedWorkerConnectorImpl>(
                  frame.get(), partition->GetSharedWorkerService()->GetWeakPtr());
            frame->shared_worker_connector_->Bind(std::move(receiver));
          },
          weak_factory_.GetWeakPtr()));
  // The device and notification services are created outside this class, so their binders look the
  // frame up by id at the moment of the request instead of reaching into its members.
  associated_registry_.AddInterface<blink::mojom::SerialService>(
      base::BindRepeating(
          [](GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::SerialService> receiver) {
            if (RenderFrameHost* frame = RenderFrameHost::FromID(frame_id))
              SerialService::Create(frame, std::move(receiver));
          },
          GetGlobalId()));
  associated_registry_.AddInterface<blink::mojom::WebBluetoothService>(
      base::BindRepeating(
          [](GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::WebBluetoothService> receiver) {
            if (RenderFrameHost* frame = RenderFrameHost::FromID(frame_id))
              WebBluetoothServiceImpl::Create(frame, std::move(receiver));
          },
          GetGlobalId()));
  associated_registry_.AddInterface<blink::mojom::WebUsbService>(
      base::BindRepeating(
          [](GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::WebUsbService> receiver) {
            if (RenderFrameHost* frame = RenderFrameHost::FromID(frame_id))
              WebUsbServiceImpl::Create(frame, std::move(receiver));
          },
          GetGlobalId()));
  associated_registry_.AddInterface<blink::mojom::HidService>(
      base::BindRepeating(
          [](GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::HidService> receiver) {
            if (RenderFrameHost* frame = RenderFrameHost::FromID(frame_id))
              HidService::Create(frame, std::move(receiver));
          },
          GetGlobalId()));
  associated_registry_.AddInterface<blink::mojom::NotificationService>(
      base::BindRepeating(
          [](GlobalRenderFrameHostId frame_id,
             mojo::PendingAssociatedReceiver<blink::mojom::NotificationService>
                 receiver) {
            if (RenderFrameHost* frame = RenderFrameHost::FromID(frame_id))
              BlinkNotificationServiceImpl::Create(frame, std::move(receiver));
          },
          GetGlobalId()));
  associated_registry_.AddInterface<blink::mojom::IDBFactory>(
      base::BindRepeating(
          [](base::WeakPtr<RenderFrameHostImpl> frame,
             mojo::PendingAssociatedReceiver<blink::mojom::IDBFactory> receiver) {
            if (frame) frame->BindIndexedDB(std::move(receiver));
          },
          weak_factory_.GetWeakPtr()));
  // This runs inside the constructor: a child frame made by CreateChildFrame is not yet its node's
  // current frame host when the embedder sees it here.
  GetBrowserClient()->RegisterAssociatedInterfaceBindersForRenderFrameHost(
      *this, associated_registry_);
}

// document.cookie of a frame: the browser checks that the renderer asks
// for its own committed document, then passes the call on to the cookie
// store of the partition's network context, for the document the browser
// names. The renderer's sync call is answered when the service answers.
class FrameCookieManager : public network::mojom::RestrictedCookieManager {
 public:
  // The raw pointer holds because the frame owns this object through cookie_manager_.
  explicit FrameCookieManager(RenderFrameHostImpl* frame) : frame_(frame) {}

  // ForUrl decides whether the question may be asked at all. When it returns null, the message has
  // already been reported and the renderer gets an empty string.
  void GetCookiesString(const std::string& url,
                        GetCookiesStringCallback callback) override {
    network::mojom::RestrictedCookieManager* service = ForUrl(url);
    if (!service)
      return std::move(callback).Run(std::string());
    // The bound callback owns the Reply. If the service's pipe closes before it answers, the
    // callback is destroyed unrun, and the Reply's destructor then sends the empty string.
    service->GetCookiesString(
        url, base::BindOnce(
                 [](std::unique_ptr<Reply<std::string>> reply,
                    const std::string& cookies) { reply->Run(cookies); },
                 std::make_unique<Reply<std::string>>(
                     weak_factory_.GetWeakPtr(), std::move(callback),
                     std::string())));
  }

  // Setting a cookie has no result to hand back. The bool is a placeholder that lets this call use
  // the same Reply and so also be answered when the service goes away.
  void SetCookieFromString(const std::string& url, const std::string& cookie,
                           SetCookieFromStringCallback callback) override {
    network::mojom::RestrictedCookieManager* service = ForUrl(url);
    if (!service)
      return std::move(callback).Run();
    service->SetCookieFromString(
        url, cookie,
        base::BindOnce(
            [](std::unique_ptr<Reply<bool>> reply) { reply->Run(true); },
            std::make_unique<Reply<bool>>(
                weak_factory_.GetWeakPtr(),
                base::BindOnce(
                    [](SetCookieFromStringCallback done, const bool&) {
                      std::move(done).Run();
                    },
                    std::move(callback)),
                true)));
  }

 private:
  // Answers the renderer once: with the service's reply, or, when the
  // service goes away first, with nothing, so that a renderer waiting on
  // its sync call is not left hanging.
  template <typename T>
  class Reply {
   public:
    Reply(base::WeakPtr<FrameCookieManager> owner,
          base::OnceCallback<void(const T&)> callback, T fallback)
        : owner_(std::move(owner)),
          callback_(std::move(callback)),
          fallback_(std::move(fallback)) {}
    // After Run the callback is null and nothing happens here. When the manager itself is gone,
    // owner_ is null and no fallback is sent.
    ~Reply() {
      if (owner_ && callback_)
        std::move(callback_).Run(fallback_);
    }
    // Moving the callback out makes it null, which is what keeps the destructor from answering a
    // second time.
    void Run(const T& value) {
      if (callback_)
        std::move(callback_).Run(value);
    }

   private:
    base::WeakPtr<FrameCookieManager> owner_;
    base::OnceCallback<void(const T&)> callback_;
    T fallback_;
  };

  // The service's manager of the committed document when `url` is of it;
  // otherwise reports the message as bad and returns null.
  network::mojom::RestrictedCookieManager* ForUrl(const std::string& url) {
    // The browser's record of the documents, never the renderer's.
    const GURL& document = frame_->GetLastCommittedURL();
    // The main frame's URL is the top-level site handed to the service; for the main frame itself
    // it equals the document's URL.
    RenderFrameHost* main = frame_->GetMainFrame();
    const GURL top = main ? main->GetLastCommittedURL() : document;
    // Checked before a service is looked up or bound, so a refused URL causes no traffic to the
    // cookie store.
    if (!network::IsUrlOfDocument(document, url)) {
      // A renderer asking for another origin's cookies is compromised.
      mojo::ReportBadMessage(
          "cookies asked for a URL that is not the frame's document");
      return nullptr;
    }
    StoragePartition* partition =
        frame_->web_contents()->GetBrowserContext()->GetDefaultStoragePartition();
    network::mojom::NetworkContext* context = partition->GetNetworkContext();
    // The bound service stands for one document under one top-level page in one network context.
    // Whole URLs are compared, so a move from /one to /two on the same site binds anew, as does a
    // changed context serial or a lost connection.
    if (!service_.is_bound() || !service_.is_connected() ||
        document != document_ || top != top_level_ ||
        serial_ != partition->network_context_serial()) {
      // A remote must be unbound before it can be bound again. Dropping the old pipe also destroys
      // its waiting callbacks, and their Replies send the fallback.
      service_.reset();
      // These three record what the new binding was made for, and must change together with it, or
      // the test above would keep a service of another document.
      document_ = document;
      top_level_ = top;
      serial_ = partition->network_context_serial();
      context->GetRestrictedCookieManager(service_.BindNewPipeAndPassReceiver(),
                                          document.spec(), top.spec());
    }
    // Valid until the next rebinding, so callers use it at once and do not keep it.
    return service_.get();
  }

  // Not owned; see the constructor.
  RenderFrameHostImpl* const frame_;
  mojo::Remote<network::mojom::RestrictedCookieManager> service_;
  GURL document_;
  GURL top_level_;
  int serial_ = 0;
  // Declared last so that it is destroyed first: when service_ then goes and drops its waiting
  // callbacks, their Replies find owner_ null and run nothing during the teardown.
  base::WeakPtrFactory<FrameCookieManager> weak_factory_{this};
};

// Cache storage is built on the frame's DomStorageHost, which is therefore made here if the page
// has not asked for DOM storage yet. BindDomStorage later finds and uses the same one.
void RenderFrameHostImpl::BindCacheStorage(
    mojo::PendingAssociatedReceiver<blink::mojom::CacheStorage> receiver) {
  if (!cache_storage_) {
    DOMStorageContext* context = web_contents()
                                     ->GetBrowserContext()
                                     ->GetDefaultStoragePartition()
                                     ->GetDOMStorageContext();
    // Without a storage context nothing is created and the receiver is dropped, so a later request
    // tries again from the start.
    if (!context) return;
    if (!dom_storage_)
      dom_storage_ = std::make_unique<DomStorageHost>(this, context->GetWeakPtr());
    // Gets a bare pointer to the DomStorageHost, so dom_storage_ must not be replaced while
    // cache_storage_ exists.
    cache_storage_ =
        std::make_unique<CacheStorageHost>(dom_storage_.get(), context->GetWeakPtr());
  }
  cache_storage_->Bind(std::move(receiver));
}

// Works like BindCacheStorage but needs two contexts: the DOM storage one for the shared host and
// the IndexedDB one for its own.
void RenderFrameHostImpl::BindIndexedDB(
    mojo::PendingAssociatedReceiver<blink::mojom::IDBFactory> receiver) {
  if (!indexed_db_) {
    StoragePartition* partition =
        web_contents()->GetBrowserContext()->GetDefaultStoragePartition();
    DOMStorageContext* storage = partition->GetDOMStorageContext();
    IndexedDBContext* context = partition->GetIndexedDBContext();
    // Both are tested before either host is made, so a missing IndexedDB context leaves no
    // half-built state.
    if (!storage || !context) return;
    if (!dom_storage_)
      dom_storage_ = std::make_unique<DomStorageHost>(this, storage->GetWeakPtr());
    indexed_db_ =
        std::make_unique<IndexedDBHost>(dom_storage_.get(), context->GetWeakPtr());
  }
  indexed_db_->Bind(std::move(receiver));
}

// The host may exist already because cache storage or IndexedDB was asked for first; then it is
// just bound.
void RenderFrameHostImpl::BindDomStorage(
    mojo::PendingAssociatedReceiver<blink::mojom::DomStorage> receiver) {
  if (!dom_storage_) {
    DOMStorageContext* context = web_contents()
                                     ->GetBrowserContext()
                                     ->GetDefaultStoragePartition()
                                     ->GetDOMStorageContext();
    if (!context) return;
    dom_storage_ = std::make_unique<DomStorageHost>(this, context->GetWeakPtr());
  }
  dom_storage_->Bind(std::move(receiver));
}

// The manager is kept over repeated requests with its cached service, while the receiver is
// replaced, which closes an earlier pipe.
void RenderFrameHostImpl::BindRestrictedCookieManager(
    mojo::PendingAssociatedReceiver<network::mojom::RestrictedCookieManager> receiver) {
  if (!cookie_manager_)
    cookie_manager_ = std::make_unique<FrameCookieManager>(this);
  // The receiver holds a bare pointer to the manager, so cookie_manager_ has to exist first and
  // outlive it.
  cookie_receiver_ = std::make_unique<
      mojo::AssociatedReceiver<network::mojom::RestrictedCookieManager>>(
      cookie_manager_.get());
  cookie_receiver_->Bind(std::move(receiver));
}

// AbandonJavaScript only posts the callbacks, so they run after the frame is gone and find no
// half-destroyed object. The route is removed while site_instance_, which process() needs, is
// still alive.
RenderFrameHostImpl::~RenderFrameHostImpl() {
  AbandonJavaScript();
  process()->RemoveRoute(GetRoutingID());
}

WebContentsImpl* RenderFrameHostImpl::web_contents() const {
  return frame_tree_node_->web_contents();
}

RenderProcessHostImpl* RenderFrameHostImpl::process() const {
  return site_instance_->process();
}

// Makes the renderer's end by a message from the browser and does nothing when it is live.
// CreateFrame goes out before FinishRenderFrame may send SetOpener, because SetOpener travels on
// the endpoint that CreateFrame carries.
void RenderFrameHostImpl::CreateRenderFrame(
    const blink::web_pref::WebPreferences& prefs) {
  if (render_frame_live_)
    return;
  mojom::CreateFrameParamsPtr params = PrepareRenderFrame(prefs);
  process()->GetRendererInterface()->CreateFrame(std::move(params));
  FinishRenderFrame();
}

// Does the same work but returns the parameters for the caller to deliver instead of sending
// CreateFrame. Null means the frame is live already or its process is not running; unlike
// CreateRenderFrame, it starts no process for it.
mojom::CreateFrameParamsPtr RenderFrameHostImpl::CreateRenderFrameForOpener(
    const blink::web_pref::WebPreferences& prefs) {
  if (render_frame_live_ || !process()->IsInitializedAndNotDead())
    return nullptr;
  mojom::CreateFrameParamsPtr params = PrepareRenderFrame(prefs);
  FinishRenderFrame();
  return params;
}

// Binds the browser's two ends and packs the renderer's two into the parameters. The caller has to
// deliver them, or the messages sent on frame_ reach nobody.
mojom::CreateFrameParamsPtr RenderFrameHostImpl::PrepareRenderFrame(
    const blink::web_pref::WebPreferences& prefs) {
  RenderProcessHostImpl* host = process();
  // The embedder is told of the frame and its site before the process is initialised.
  GetBrowserClient()->RegisterPendingRenderer(this, site_instance_.get());
  host->Init();
  // Ends left from an earlier renderer are dropped first, since neither the remote nor the
  // receiver can be bound twice.
  frame_.reset();
  host_receiver_.reset();

  auto params = std::make_unique<mojom::CreateFrameParams>();
  params->routing_id = GetRoutingID();
  // Both pairs are made on the process's own router, so messages on them keep their order with
  // those on the renderer interface.
  mojo::ScopedInterfaceEndpointHandle frame_here;
  mojo::ScopedInterfaceEndpointHandle frame_there;
  host->router()->CreateEndpointHandlePair(&frame_here, &frame_there);
  frame_.Bind(
      mojo::PendingAssociatedRemote<mojom::Frame>(std::move(frame_here), 0));
  params->frame =
      mojo::PendingAssociatedReceiver<mojom::Frame>(std::move(frame_there));
  // The other direction: here the browser keeps the receiving end and the renderer gets the
  // remote.
  mojo::ScopedInterfaceEndpointHandle host_here;
  mojo::ScopedInterfaceEndpointHandle host_there;
  host->router()->CreateEndpointHandlePair(&host_here, &host_there);
  host_receiver_.Bind(
      mojo::PendingAssociatedReceiver<mojom::FrameHost>(std::move(host_here)));
  params->frame_host =
      mojo::PendingAssociatedRemote<mojom::FrameHost>(std::move(host_there), 0);
  params->web_preferences = blink::web_pref::ToMojom(prefs);
  params->devtools_frame_token = frame_tree_node_->devtools_frame_token();
  return params;
}

// Needs frame_ bound, as PrepareRenderFrame leaves it.
void RenderFrameHostImpl::FinishRenderFrame() {
  // A page another page opened knows its opener and name before its first
  // document (what is sent waits for the renderer to make the frame).
  if (web_contents()->opener_window_id() ||
      !web_contents()->opened_name().empty()) {
    frame_->SetOpener(web_contents()->opener_window_id(),
                      web_contents()->opened_name());
  }
  // Comes last, so whatever the page's observers send to the new frame arrives after its opener
  // and name.
  SetRenderFrameLive(true);
}

// For a child frame the renderer has already made: it supplies both ends itself, and no
// CreateFrame is sent. The host must already be its node's current one, since going live notifies
// the page.
void RenderFrameHostImpl::BindRendererEnds(
    mojo::PendingAssociatedReceiver<mojom::FrameHost> host,
    mojo::PendingAssociatedRemote<mojom::Frame> frame) {
  host_receiver_.Bind(std::move(host));
  frame_.Bind(std::move(frame));
  SetRenderFrameLive(true);
}

// Ends the frame in a renderer that is still there. Waiting callers are dealt with first, and
// Delete must be sent before the reset, after which frame_ can send nothing.
void RenderFrameHostImpl::DeleteRenderFrame() {
  if (!render_frame_live_)
    return;
  AbandonBeforeUnload();
  AbandonJavaScript();
  if (frame_.is_bound())
    frame_->Delete();
  frame_.reset();
  host_receiver_.reset();
  document_loading_ = false;
  SetRenderFrameLive(false);
}

// Like DeleteRenderFrame, but with nobody left to receive a Delete. There is no early return here;
// SetRenderFrameLive itself leaves out the notice when the frame was not live.
void RenderFrameHostImpl::RenderProcessGone() {
  AbandonBeforeUnload();
  AbandonJavaScript();
  // The service workers the renderer ran are gone with it; they were left
  // reported as running.
  service_worker_host_.reset();
  frame_.reset();
  host_receiver_.reset();
  document_loading_ = false;
  SetRenderFrameLive(false);
}

// The page hears of changes only, and the flag is set first, so an observer that asks
// IsRenderFrameLive during the notice gets the new state.
void RenderFrameHostImpl::SetRenderFrameLive(bool live) {
  if (render_frame_live_ == live)
    return;
  render_frame_live_ = live;
  if (live)
    web_contents()->RenderFrameCreated(this);
  else
    web_contents()->RenderFrameDeleted(this);
}

// Hands the response to the renderer. The committed URL and origin stay as they are until
// DidCommitNavigation reports back and the request completes the commit. The frame must have its
// renderer end, since frame_ is used unchecked.
void RenderFrameHostImpl::CommitNavigation(
    NavigationRequest* request,
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body,
    mojo::PendingRemote<network::mojom::URLLoaderFactory> subresources) {
  auto params = std::make_unique<mojom::CommitNavigationParams>();
  params->navigation_id = request->GetNavigationId();
  params->url = request->DocumentURL().spec();
  params->response_head = std::move(head);
  const std::string user_agent = web_contents()->GetUserAgentOverride();
  // An empty override leaves the field unset, so the renderer can tell "no override" from a value.
  if (!user_agent.empty()) params->user_agent = user_agent;
  params->embedder_setup = GetBrowserClient()->MayNeedEmbedderSetup(this);
  if (request->via_service_worker()) {
    if (!service_worker_host_)
      service_worker_host_ = std::make_unique<ServiceWorkerContainerHost>(this);
    // ForNavigation may give nothing; then no URL is remembered for the service worker.
    params->service_worker = service_worker_host_->ForNavigation(request->GetURL());
    if (params->service_worker) service_worker_navigation_url_ = request->GetURL();
  }
  document_loading_ = true;
  // Remembered so that DidCommitNavigation can tell a commit that was overtaken from one that was
  // never sent.
  last_commit_sent_ = request->GetNavigationId();
  frame_->CommitNavigation(std::move(params), std::move(body),
                           std::move(subresources));
}

// Takes over a new document: the origin is worked out from its URL, and the title is cleared
// because it belonged to the document before.
void RenderFrameHostImpl::SetLastCommitted(const GURL& url) {
  service_worker_navigation_url_ = GURL();
  last_committed_url_ = url;
  last_committed_origin_ = url::Origin::Create(url);
  title_.clear();
}

// The document stays, so its origin and title stay too. Deriving the origin again would be wrong
// for a data: document, as Origin::Create makes a fresh opaque origin each time.
void RenderFrameHostImpl::SetLastCommittedWithinDocument(const GURL& url) {
  last_committed_url_ = url;
}

void RenderFrameHostImpl::NavigateWithinDocument(const GURL& url,
                                                 int history_offset) {
  if (frame_.is_bound())
    frame_->NavigateWithinDocument(url.spec(), history_offset);
}

void RenderFrameHostImpl::NavigationFailed(int net_error) {
  if (frame_.is_bound())
    frame_->NavigationFailed(net_error);
}

// The answer reaches done later and not inside this call: it comes from the renderer, from the
// timeout, or as a posted "proceed" when there is no renderer to ask.
void RenderFrameHostImpl::DispatchBeforeUnload(
    bool is_reload,
    base::OnceCallback<void(bool proceed)> done) {
  auto* task_runner = base::SingleThreadTaskRunner::GetCurrentDefault().get();
  if (!frame_.is_bound() || !render_frame_live_) {
    task_runner->PostTask(FROM_HERE, base::BindOnce(std::move(done), true));
    return;
  }
  // One request in flight: a second close joins it (the first caller's
  // answer is dropped in favour of the later one).
  before_unload_weak_factory_.InvalidateWeakPtrs();
  pending_before_unload_ = std::move(done);
  // The renderer's answer and the timeout both hold weak pointers of this factory, so the first to
  // arrive cancels the other. Invalidating the old pointers above also stops the earlier request's
  // timer: for a second request made after 900 ms, it would otherwise fire 100 ms later.
  frame_->BeforeUnload(
      is_reload, base::BindOnce(&RenderFrameHostImpl::BeforeUnloadAnswered,
                                before_unload_weak_factory_.GetWeakPtr()));
  // A page that hangs in its handler does not keep its window for ever.
  task_runner->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&RenderFrameHostImpl::BeforeUnloadAnswered,
                     before_unload_weak_factory_.GetWeakPtr(), true),
      kBeforeUnloadTimeout);
}

void RenderFrameHostImpl::AbandonBeforeUnload() {
  // A renderer that is gone asks nobody to stay.
  if (!pending_before_unload_)
    return;
  // Posted, so the closing code does not run in the middle of the frame's teardown. The weak
  // pointer lets a later request or an earlier answer cancel it.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&RenderFrameHostImpl::BeforeUnloadAnswered,
                     before_unload_weak_factory_.GetWeakPtr(), true));
}

// The pointers are invalidated before the callback runs. The callback may ask again, and the new
// request's pointers must not be cut off. Nothing of the frame is touched after Run, as the
// callback may close the page.
void RenderFrameHostImpl::BeforeUnloadAnswered(bool proceed) {
  before_unload_weak_factory_.InvalidateWeakPtrs();
  if (pending_before_unload_)
    std::move(pending_before_unload_).Run(proceed);
}

void RenderFrameHostImpl::SetPageFocus(bool focused) {
  if (frame_.is_bound()) frame_->SetPageFocus(focused);
}

void RenderFrameHostImpl::InnerPageFocused() {
  if (frame_.is_bound()) frame_->InnerPageFocused();
}

void RenderFrameHostImpl::SetPageHidden(bool hidden) {
  if (frame_.is_bound())
    frame_->SetPageHidden(hidden);
}

// The callback waits in pending_javascript_ under a number until JavaScriptAnswered finds it there
// or AbandonJavaScript empties the map; in both cases the entry is removed.
void RenderFrameHostImpl::ExecuteJavaScript(const std::u16string& code,
                                            bool has_user_gesture,
                                            JavaScriptResultCallback callback) {
  // The caller gets kFrameGone from a posted task, after this call has returned.
  if (!frame_.is_bound() || !render_frame_live_) {
    PostFrameGone(std::move(callback));
    return;
  }
  // The caller vouches for the user: the page may ask for what needs the
  // user (full screen) as if it had the user's input.
  if (has_user_gesture && web_contents()) web_contents()->NotifyUserActivation();
  // A number of its own for each script lets answers come back in any order, and a late answer to
  // an abandoned script finds no entry.
  const int request_id = next_javascript_request_id_++;
  pending_javascript_.emplace(request_id, std::move(callback));
  frame_->ExecuteJavaScript(
      code, has_user_gesture,
      base::BindOnce(&RenderFrameHostImpl::JavaScriptAnswered,
                     weak_factory_.GetWeakPtr(), request_id));
}

void RenderFrameHostImpl::JavaScriptAnswered(
    int request_id,
    mojom::JavaScriptExecutionResultType type,
    mojom::ScriptValuePtr value) {
  auto it = pending_javascript_.find(request_id);
  // Abandoned meanwhile (the renderer end was replaced).
  if (it == pending_javascript_.end())
    return;
  // Taken out of the map before it is run: the callback may start another script or delete the
  // frame, and either would make the iterator useless.
  JavaScriptResultCallback callback = std::move(it->second);
  pending_javascript_.erase(it);
  // The renderer's value is converted before its type is looked at, so a malformed one is refused
  // for exceptions as well as for successes.
  std::optional<base::Value> result = FromScriptValue(*value);
  if (!result) {
    // Ends the renderer; the call ends with it.
    mojo::ReportBadMessage("a script result that is no value");
    PostFrameGone(std::move(callback));
    return;
  }
  switch (type) {
    case mojom::JavaScriptExecutionResultType::kSuccess:
      std::move(callback).Run(JavaScriptResultType::kSuccess,
                              std::move(*result));
      return;
    case mojom::JavaScriptExecutionResultType::kException:
      std::move(callback).Run(JavaScriptResultType::kException,
                              std::move(*result));
      return;
    // The frame may still exist here, but the document that ran the script does not. The caller
    // sees the same result as for a lost frame, and the value is dropped.
    case mojom::JavaScriptExecutionResultType::kDocumentGone:
      std::move(callback).Run(JavaScriptResultType::kFrameGone, base::Value());
      return;
  }
}

// Since PostFrameGone posts instead of running, no caller's code can add to the map while the loop
// walks it.
void RenderFrameHostImpl::AbandonJavaScript() {
  for (auto& [request_id, callback] : pending_javascript_)
    PostFrameGone(std::move(callback));
  pending_javascript_.clear();
}

// The main frame is reloaded through the controller and its current entry; a subframe navigates to
// its own committed URL again. Returns false when there is nothing to reload.
bool RenderFrameHostImpl::Reload() {
  if (frame_tree_node_->IsMainFrame()) {
    NavigationControllerImpl& controller = web_contents()->controller();
    if (!controller.GetLastCommittedEntry())
      return false;
    controller.Reload(NavigationController::ReloadType::NORMAL, true);
    return true;
  }
  // A frame still on its initial empty document has nothing to reload.
  if (!last_committed_url_.is_valid())
    return false;
  NavigationRequest::Params params;
  params.url = last_committed_url_;
  // Marks the load as a replacement, so that reloading a subframe is not treated as a new step.
  params.replace = true;
  web_contents()->Navigate(frame_tree_node_, std::move(params));
  return true;
}

PageVisibilityState RenderFrameHostImpl::GetVisibilityState() {
  switch (web_contents()->GetVisibility()) {
    case Visibility::VISIBLE:
      return PageVisibilityState::kVisible;
    case Visibility::OCCLUDED:
      return PageVisibilityState::kHiddenButPainting;
    case Visibility::HIDDEN:
      return PageVisibilityState::kHidden;
  }
  // The switch has no default, so this covers a value outside the enumerators.
  return PageVisibilityState::kHidden;
}

void RenderFrameHostImpl::BindAssociatedInterface(
    const std::string& name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  associated_registry_.TryBindInterface(name, handle);
}

int RenderFrameHostImpl::GetFrameTreeNodeId() const {
  return frame_tree_node_->frame_tree_node_id();
}

RenderProcessHost* RenderFrameHostImpl::GetProcess() const {
  return process();
}

SiteInstance* RenderFrameHostImpl::GetSiteInstance() const {
  return site_instance_.get();
}

// Null for a main frame. The parent's current host is looked up on each call, so the result should
// not be kept across a navigation of the parent.
RenderFrameHost* RenderFrameHostImpl::GetParent() const {
  FrameTreeNode* parent = frame_tree_node_->parent();
  return parent ? parent->current_frame_host() : nullptr;
}

RenderFrameHost* RenderFrameHostImpl::GetMainFrame() {
  return web_contents()->GetPrimaryMainFrame();
}

// Direct children only, not the whole subtree; the pointers are borrowed from the tree nodes.
std::vector<RenderFrameHost*> RenderFrameHostImpl::GetChildren() const {
  std::vector<RenderFrameHost*> children;
  for (const std::unique_ptr<FrameTreeNode>& child :
       frame_tree_node_->children()) {
    children.push_back(child->current_frame_host());
  }
  return children;
}

bool RenderFrameHostImpl::IsInPrimaryMainFrame() const {
  return frame_tree_node_->IsMainFrame();
}

const std::string& RenderFrameHostImpl::GetFrameName() const {
  return frame_tree_node_->frame_name();
}

const GURL& RenderFrameHostImpl::GetLastCommittedURL() const {
  return last_committed_url_;
}

const url::Origin& RenderFrameHostImpl::GetLastCommittedOrigin() const {
  return last_committed_origin_;
}

bool RenderFrameHostImpl::IsRenderFrameLive() const {
  return render_frame_live_;
}

// The frame is its own provider: a caller makes a pair with CreateEndpointPair and passes one end
// to GetInterface.
blink::AssociatedInterfaceProvider*
RenderFrameHostImpl::GetRemoteAssociatedInterfaces() {
  return this;
}

// The handle must belong to the router of the process's current channel. One made over a pipe of
// its own, or on a channel that has since been replaced, fails the test and is closed.
void RenderFrameHostImpl::GetInterface(
    const std::string& name,
    mojo::ScopedInterfaceEndpointHandle handle) {
  RenderProcessHostImpl* host = process();
  // Without a channel the end just closes, and the caller's remote sees a
  // disconnect.
  if (!host->IsInitializedAndNotDead() || !host->router() ||
      handle.router() != host->router()) {
    return;
  }
  // The request goes over the interface of the whole process, so the routing id has to say which
  // frame is meant.
  host->GetRendererInterface()->GetAssociatedInterface(
      GetRoutingID(), name,
      mojo::PendingAssociatedReceiver<blink::mojom::AssociatedInterface>(
          std::move(handle)));
}

void RenderFrameHostImpl::CreateEndpointPair(
    mojo::ScopedInterfaceEndpointHandle* local,
    mojo::ScopedInterfaceEndpointHandle* remote) {
  RenderProcessHostImpl* host = process();
  if (host->IsInitializedAndNotDead() && host->router()) {
    host->router()->CreateEndpointHandlePair(local, remote);
    return;
  }
  // With no channel the caller still gets two working ends, over a pipe of their own. GetInterface
  // then drops the one it is given, and the other sees a disconnect.
  mojo::ScopedInterfaceEndpointHandle::CreatePairOverNewPipe(local, remote);
}

// Accepted when the node's present request has this id and is committing in this very frame host;
// the request then does the rest.
void RenderFrameHostImpl::DidCommitNavigation(int64_t navigation_id,
                                              const std::string& url) {
  NavigationRequest* request = frame_tree_node_->navigation_request();
  // With last_commit_sent_ at 7, a commit of 5 whose request is gone is ignored as late, while 9
  // or 0 is reported, because this frame was not sent either.
  if (!request || request->GetNavigationId() != navigation_id ||
      request->committing_frame_host() != this) {
    // A commit the browser took back meanwhile (a later navigation replaced
    // it) keeps what the frame shows; one it never sent is a lie.
    if (navigation_id <= 0 || navigation_id > last_commit_sent_) {
      mojo::ReportBadMessage("commit of a navigation the frame was not sent");
    }
    return;
  }
  request->DidCommit(this);
}

void RenderFrameHostImpl::DidFinishDocumentLoad() {
  web_contents()->DOMContentLoaded(this);
}

// The page is given the URL the browser recorded, not the one in the message.
void RenderFrameHostImpl::DidFinishLoad(const std::string& url) {
  // Cleared before UpdateLoadingState, which would otherwise still find this document loading.
  document_loading_ = false;
  web_contents()->DidFinishLoad(this, last_committed_url_);
  web_contents()->UpdateLoadingState();
}

bool RenderFrameHostImpl::IsDocumentLoading() const {
  return document_loading_;
}

// The limit counts UTF-16 units after the conversion: a title of 5000 units keeps its first 4096.
void RenderFrameHostImpl::UpdateTitle(const std::string& title) {
  std::u16string text = base::UTF8ToUTF16(title);
  if (text.size() > kMaxTitleChars)
    text.resize(kMaxTitleChars);
  title_ = std::move(text);
  web_contents()->TitleChanged(this, title_);
}

void RenderFrameHostImpl::RequestClose() {
  web_contents()->RequestClose(this);
}

namespace {

// The engine's permission types a page may ask about (not the retired
// numbers, not the embedder's own).
bool IsPagePermission(int32_t permission) {
  // The number comes from the renderer and the callers cast it to the enum, so it is checked
  // first: 11 is refused by the list, 0 and NUM by the bounds, while 1 passes.
  switch (permission) {
    case 2: case 11: case 14: case 15: case 32:
      return false;
    default:
      return permission >= 1 &&
             permission < static_cast<int32_t>(blink::PermissionType::NUM);
  }
}

}  // namespace

// Reads the present status and answers at once, inside the call. Without a browser context or a
// delegate the answer is DENIED.
void RenderFrameHostImpl::QueryPermission(int32_t permission,
                                          QueryPermissionCallback callback) {
  if (!IsPagePermission(permission)) {
    mojo::ReportBadMessage("a question about no permission of a page");
    return;
  }
  PermissionControllerDelegate* delegate =
      web_contents()->GetBrowserContext()
          ? web_contents()->GetBrowserContext()->GetPermissionControllerDelegate()
          : nullptr;
  blink::mojom::PermissionStatus status =
      delegate ? delegate->GetPermissionStatusForCurrentDocument(
                     static_cast<blink::PermissionType>(permission), this)
               : blink::mojom::PermissionStatus::DENIED;
  std::move(callback).Run(static_cast<int32_t>(status));
}

// Unlike QueryPermission, the delegate answers through a callback and may take its time. The
// origin it is given is the browser's record of the document.
void RenderFrameHostImpl::RequestPermission(
    int32_t permission,
    bool user_gesture,
    RequestPermissionCallback callback) {
  if (!IsPagePermission(permission)) {
    mojo::ReportBadMessage("a request for no permission of a page");
    return;
  }
  PermissionControllerDelegate* delegate =
      web_contents()->GetBrowserContext()
          ? web_contents()->GetBrowserContext()->GetPermissionControllerDelegate()
          : nullptr;
  if (!delegate) {
    std::move(callback).Run(
        static_cast<int32_t>(blink::mojom::PermissionStatus::DENIED));
    return;
  }
  // One permission is asked for, so the first status is the answer; an empty list counts as
  // DENIED.
  delegate->RequestPermissions(
      {static_cast<blink::PermissionType>(permission)}, this,
      GetLastCommittedOrigin().GetURL(), user_gesture,
      base::BindOnce(
          [](RequestPermissionCallback callback,
             const std::vector<blink::mojom::PermissionStatus>& statuses) {
            std::move(callback).Run(static_cast<int32_t>(
                statuses.empty() ? blink::mojom::PermissionStatus::DENIED
                                 : statuses[0]));
          },
          std::move(callback)));
}

void RenderFrameHostImpl::RunJavaScriptDialog(
    mojom::JavaScriptDialogType type,
    const std::string& message,
    const std::string& default_prompt,
    RunJavaScriptDialogCallback callback) {
  WebContentsDelegate* delegate = web_contents()->GetDelegate();
  JavaScriptDialogManager* manager =
      delegate ? delegate->GetJavaScriptDialogManager(web_contents()) : nullptr;
  // With nobody to show the dialog, the page is told at once that it was dismissed, so that it
  // does not wait on it.
  if (!manager) {
    std::move(callback).Run(false, std::string());
    return;
  }
  // The cast needs the mojom enum and JavaScriptDialogType to number their types alike; a change
  // to one must be made in the other.
  manager->RunJavaScriptDialog(
      web_contents(), this, static_cast<JavaScriptDialogType>(type),
      base::UTF8ToUTF16(message), base::UTF8ToUTF16(default_prompt),
      base::BindOnce(
          [](RunJavaScriptDialogCallback callback, bool success,
             const std::u16string& input) {
            std::move(callback).Run(success, base::UTF16ToUTF8(input));
          },
          std::move(callback)));
}

void RenderFrameHostImpl::DidAddMessageToConsole(
    mojom::ConsoleMessageLevel level,
    const std::string& message,
    int32_t line_number,
    const std::string& source_id) {
  web_contents()->DidAddMessageToConsole(this, static_cast<int>(level),
                                         base::UTF8ToUTF16(message),
                                         line_number,
                                         base::UTF8ToUTF16(source_id));
}

// Shared by links, blob loads and forms. On a refusal it has already told the renderer through
// NavigationFailed, so callers simply return.
bool RenderFrameHostImpl::MayNavigateTo(const GURL& target, bool replace) {
  if (!target.is_valid()) {
    NavigationFailed(net::ERR_INVALID_URL);
    return false;
  }
  // A page may not open local files unless it is one itself, nor put a
  // data: URL in the page's top frame. A new iframe's first navigation is
  // its parent document's asking.
  RenderFrameHost* parent = GetParent();
  // A frame with no document yet takes its parent's URL as the source, so a new iframe in a file:
  // page may load a file: URL.
  const GURL& source = !last_committed_url_.is_valid() && parent
                           ? parent->GetLastCommittedURL()
                           : last_committed_url_;
  // Refused with an error and not as a bad message: a page's script can ask for this in a
  // well-behaved renderer.
  if (target.SchemeIsFile() && !source.SchemeIsFile()) {
    LOG(WARNING) << "Not allowed to load local resource: " << target.spec();
    NavigationFailed(net::ERR_BLOCKED_BY_CLIENT);
    return false;
  }
  // Reloading the data: document the frame already shows is no navigation
  // to a data: URL.
  const bool reload = replace && target == last_committed_url_;
  // A top frame showing a data: document may load the same URL with replace set, but not without
  // it, and not another data: URL. Subframes are not held to this.
  if (frame_tree_node_->IsMainFrame() && target.SchemeIs("data") && !reload) {
    LOG(WARNING) << "Not allowed to navigate the top frame to a data URL";
    NavigationFailed(net::ERR_BLOCKED_BY_CLIENT);
    return false;
  }
  return true;
}

// After the checks a main frame goes through the navigation controller, while a subframe's request
// is built here and given to the page.
void RenderFrameHostImpl::BeginNavigation(const std::string& url,
                                          bool replace) {
  const GURL target(url);
  if (!MayNavigateTo(target, replace))
    return;
  // The document that asked: the parent's for a new iframe's first load.
  RenderFrameHost* parent = GetParent();
  // Follows the same rule as the source in MayNavigateTo, so the document whose rights were
  // checked is the one named as initiator.
  const GlobalRenderFrameHostId initiator =
      !last_committed_url_.is_valid() && parent ? parent->GetGlobalId()
                                                : GetGlobalId();
  if (frame_tree_node_->IsMainFrame()) {
    web_contents()->controller().NavigateFromRenderer(target, replace,
                                                      initiator);
    return;
  }
  NavigationRequest::Params params;
  params.url = target;
  params.renderer_initiated = true;
  params.replace = replace;
  params.initiator = initiator;
  web_contents()->Navigate(frame_tree_node_, std::move(params));
}

// The renderer sends the blob's bytes and type along with the URL, and they travel in the
// navigation as its body, so nothing has to be fetched from the blob's owner.
void RenderFrameHostImpl::BeginBlobNavigation(const std::string& url,
                                              bool replace,
                                              const std::vector<uint8_t>& data,
                                              const std::string& mime_type) {
  const GURL target(url);
  // The document that asked: the parent's for a new iframe's first load.
  RenderFrameHost* parent = GetParent();
  RenderFrameHost* asking =
      !last_committed_url_.is_valid() && parent ? parent : this;
  const url::Origin& origin = asking->GetLastCommittedOrigin();
  // The blob must belong to the origin of the asking document as the browser knows it. Line breaks
  // in the type are refused too, because they could split a header line the type is written into.
  if (!IsOwnBlobURL(origin, target) || mime_type.find_first_of("\r\n") != std::string::npos) {
    mojo::ReportBadMessage("a navigation to a blob of another origin");
    return;
  }
  if (!MayNavigateTo(target, replace))
    return;
  // Copied once the navigation is allowed, so a refused one costs no second copy of the data.
  std::string body(data.begin(), data.end());
  if (frame_tree_node_->IsMainFrame()) {
    web_contents()->controller().NavigateToBlobFromRenderer(
        target, replace, asking->GetGlobalId(), std::move(body), mime_type);
    return;
  }
  NavigationRequest::Params params;
  params.url = target;
  params.renderer_initiated = true;
  params.replace = replace;
  params.initiator = asking->GetGlobalId();
  params.blob_body = std::move(body);
  params.blob_mime_type = mime_type;
  web_contents()->Navigate(frame_tree_node_, std::move(params));
}

// The content type ends up in a request header, so it is held to the three form encodings before
// anything is built from it.
void RenderFrameHostImpl::BeginFormSubmission(
    const std::string& url,
    const std::string& content_type,
    const std::vector<uint8_t>& body) {
  const GURL target(url);
  // Forms post only over HTTP, in one of their encodings.
  const bool known_type =
      content_type == "application/x-www-form-urlencoded" ||
      content_type == "text/plain" ||
      content_type.rfind("multipart/form-data; boundary=", 0) == 0;
  // The search from position 0 above is a prefix test, so the boundary itself is free text. The
  // ban on line breaks keeps that text from adding header lines. A type of application/json is
  // reported.
  if (!target.SchemeIsHTTPOrHTTPS() || !known_type ||
      content_type.find_first_of("\r\n") != std::string::npos) {
    mojo::ReportBadMessage("a form submission no form makes");
    return;
  }
  if (!MayNavigateTo(target, false))
    return;
  NavigationRequest::Params params;
  params.url = target;
  params.renderer_initiated = true;
  params.method = "POST";
  // An empty body still sets the field, so the form is posted with no content rather than without
  // a body field.
  params.post_data = std::string(body.begin(), body.end());
  params.extra_headers = "Content-Type: " + content_type;
  // For a main frame the parameters merely hold the pieces: body and header are moved out to the
  // controller and the rest is discarded.
  if (frame_tree_node_->IsMainFrame()) {
    web_contents()->controller().PostFromRenderer(
        target, std::move(*params.post_data), std::move(params.extra_headers));
    return;
  }
  web_contents()->Navigate(frame_tree_node_, std::move(params));
}

// The renderer has already moved, by a fragment or by script, and reports it afterwards. The claim
// is checked against the browser's own record before the page takes it over.
void RenderFrameHostImpl::DidNavigateWithinDocument(const std::string& url,
                                                    bool replace,
                                                    int32_t history_offset) {
  // Before the first document there is no history to move in.
  if (!last_committed_url_.is_valid())
    return;
  const GURL target(url);
  // A document may only move to URLs of its own origin; one with no origin
  // of its own, only to its own URL with another fragment. Claiming more
  // is a lie of a compromised renderer.
  // A file: document with universal access may move among file: URLs.
  const bool among_files =
      target.is_valid() && target.SchemeIsFile() &&
      last_committed_url_.SchemeIsFile() &&
      web_contents()->GetOrCreateWebPreferences()
          .allow_universal_access_from_file_urls;
  // With a normal origin the path may change freely, as from /list to /item/4, but not the scheme,
  // host or port. With an opaque origin, as for a data: document, only the part after # may
  // differ.
  const bool same_origin =
      target.is_valid() &&
      (last_committed_origin_.opaque()
           ? SpecWithoutRef(target) == SpecWithoutRef(last_committed_url_)
           : last_committed_origin_.IsSameOriginWith(
                 url::Origin::Create(target)));
  if (!same_origin && !among_files) {
    mojo::ReportBadMessage("a move within the document to another origin");
    return;
  }
  NavigationRequest::Params params;
  params.url = target;
  params.renderer_initiated = true;
  // A move through history lands on an entry that exists already, so a replace flag sent along
  // with an offset is ignored.
  params.replace = replace && history_offset == 0;
  params.history_offset = history_offset;
  // An offset in the main frame is turned into an entry index by the controller, and a negative
  // index means the offset leaves the document's own entries. Offset 0 is a new or replaced entry
  // and needs no index.
  if (frame_tree_node_->IsMainFrame() && history_offset != 0) {
    params.history_index =
        web_contents()->controller().IndexWithinDocument(history_offset);
    if (params.history_index < 0) {
      mojo::ReportBadMessage("a history move out of the document's entries");
      return;
    }
  }
  web_contents()->NavigateWithinDocument(frame_tree_node_, std::move(params));
}

// An offset out of range is ignored here instead of reported, unlike in DidNavigateWithinDocument,
// where the renderer claims a move it has already made.
void RenderFrameHostImpl::GoToHistoryOffset(int32_t offset) {
  // A page cannot know how long its history is: an offset past either end
  // does nothing, as for the embedder's goToOffset.
  if (!last_committed_url_.is_valid() || offset == 0) return;
  NavigationControllerImpl& controller = web_contents()->controller();
  if (controller.CanGoToOffset(offset)) controller.GoToOffset(offset);
}

// The renderer has made the child already and sends its two ends. The browser builds its side in
// step: node, host, host into node, then the ends.
void RenderFrameHostImpl::CreateChildFrame(
    int32_t child_routing_id,
    const std::string& name,
    mojo::PendingAssociatedReceiver<mojom::FrameHost> host,
    mojo::PendingAssociatedRemote<mojom::Frame> frame) {
  // Lower ids are outside the renderer's range, and an id in use would make two frames of the
  // process share one route.
  if (child_routing_id < kFirstRendererRoutingId ||
      process()->FrameForRoute(child_routing_id)) {
    mojo::ReportBadMessage("a child frame with a routing id not the "
                           "renderer's to give");
    return;
  }
  // Counts the whole page from its root: with 999 frames one more is allowed, with 1000 it is
  // refused.
  if (CountFrames(web_contents()->root()) >= kMaxFramesPerPage) {
    mojo::ReportBadMessage("more frames than a page may have");
    return;
  }
  FrameTreeNode* node = frame_tree_node_->AddChild(
      std::make_unique<FrameTreeNode>(web_contents(), frame_tree_node_, name));
  // The child shares its parent's site instance and therefore its process, where the renderer made
  // it.
  auto child = std::make_unique<RenderFrameHostImpl>(node, site_instance_,
                                                     child_routing_id);
  // The bare pointer is taken before ownership passes to the node on the next line.
  RenderFrameHostImpl* child_host = child.get();
  node->SetCurrentFrameHost(std::move(child));
  child_host->BindRendererEnds(std::move(host), std::move(frame));
}

// Removing the node destroys this frame host, so the work is posted and the message being handled
// can finish first.
void RenderFrameHostImpl::Detach() {
  FrameTreeNode* parent = frame_tree_node_->parent();
  if (!parent) {
    mojo::ReportBadMessage("a main frame cannot leave its page");
    return;
  }
  // Not from inside this frame's own message.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<RenderFrameHostImpl> frame) {
            // The frame may have gone by another way before the task runs.
            if (!frame)
              return;
            FrameTreeNode* node = frame->frame_tree_node();
            // Taken before the removal, which destroys the frame this pointer is reached through.
            base::WeakPtr<WebContentsImpl> page =
                frame->web_contents()->GetWeakPtr();
            // The node owns its frame host, so neither node nor frame may be used after this.
            node->parent()->RemoveChild(node);
            // Loading may have ended with it.
            if (page)
              page->UpdateLoadingState();
          },
          weak_factory_.GetWeakPtr()));
}

// Records where the parent document places this frame's element, then lets the page know.
void RenderFrameHostImpl::SetEmbeddedRect(int32_t x, int32_t y,
                                          int32_t width, int32_t height) {
  if (!frame_tree_node_->parent()) {
    mojo::ReportBadMessage("a main frame has no element to be placed at");
    return;
  }
  // Far beyond any screen: keeps the sums below within range.
  constexpr int32_t kLimit = 1 << 20;
  // The limit is 1048576, so the largest position plus the largest size is 2097152, far inside
  // int32_t. A size of zero is accepted and a negative one is reported.
  if (width < 0 || height < 0 || width > kLimit || height > kLimit ||
      x < -kLimit || x > kLimit || y < -kLimit || y > kLimit) {
    mojo::ReportBadMessage("an element placed out of any page");
    return;
  }
  // Stored before the page is told, so that it can read the new rectangle during the call.
  embedded_rect_ = gfx::Rect(x, y, width, height);
  web_contents()->EmbeddedRectChanged(this);
}

}  // namespace content

namespace content {

// Window opening: the frame's requests go to its page, which knows the
// windows the frame may reach.
void RenderFrameHostImpl::CreateNewWindow(
    mojom::CreateNewWindowParamsPtr params,
    CreateNewWindowCallback callback) {
  // Opening a window may run code that destroys this frame, so its survival is checked through the
  // weak pointer before the answer is put together.
  base::WeakPtr<RenderFrameHostImpl> self = weak_factory_.GetWeakPtr();
  mojom::CreateFrameParamsPtr opened_frame;
  const int window_id =
      params ? web_contents()->CreateNewWindow(this, *params, &opened_frame)
             : 0;
  // The answer goes even when the opener's page went meanwhile: the
  // renderer waits for it.
  if (!self || !window_id) opened_frame.reset();
  // The callback is a parameter and not a member, so it can still be run when the frame is gone. A
  // window id of 0 says that no window was opened, and then no frame parameters go with it.
  std::move(callback).Run(self ? window_id : 0, std::move(opened_frame));
}

// As in the calls below, the frame passes itself along, so the page can judge the window id by who
// is asking.
void RenderFrameHostImpl::PostMessageToWindow(
    int32_t window_id,
    const std::vector<uint8_t>& data,
    const std::string& target_origin) {
  web_contents()->PostMessageToWindow(this, window_id, data, target_origin);
}

void RenderFrameHostImpl::CloseWindow(int32_t window_id) {
  web_contents()->CloseWindow(this, window_id);
}

void RenderFrameHostImpl::FocusWindow(int32_t window_id) {
  web_contents()->FocusWindow(this, window_id);
}

void RenderFrameHostImpl::NavigateWindow(int32_t window_id,
                                         const std::string& url) {
  web_contents()->NavigateWindow(this, window_id, url);
}

void RenderFrameHostImpl::OpenURL(const std::string& url,
                                  int32_t disposition) {
  web_contents()->OpenURL(this, url, disposition);
}

// From here the traffic goes the other way, from the page to the renderer; a frame without a
// renderer end misses the message.
void RenderFrameHostImpl::SendRemoteWindowClosed(int window_id) {
  if (frame_.is_bound()) frame_->RemoteWindowClosed(window_id);
}

void RenderFrameHostImpl::SendWindowMessage(int source_window_id,
                                            std::vector<uint8_t> data,
                                            const std::string& source_origin,
                                            const std::string& target_origin) {
  if (frame_.is_bound())
    frame_->DeliverWindowMessage(source_window_id, data, source_origin,
                                 target_origin);
}

// Gives a plain yes or no and sends no NavigationFailed, because the asking frame itself is not
// navigating.
bool RenderFrameHostImpl::MayOpen(const GURL& target) const {
  if (!target.is_valid()) return false;
  // The rules of the frame's own navigations: local files only from local
  // files, and no data: document in a window's top frame.
  if (target.SchemeIsFile() && !last_committed_url_.SchemeIsFile()) {
    LOG(WARNING) << "Not allowed to load local resource: " << target.spec();
    return false;
  }
  // No exception for a reload as in MayNavigateTo: the target is for another window, not for the
  // document this frame shows.
  if (target.SchemeIs("data")) {
    LOG(WARNING) << "Not allowed to navigate the top frame to a data URL";
    return false;
  }
  return true;
}

}  // namespace content
