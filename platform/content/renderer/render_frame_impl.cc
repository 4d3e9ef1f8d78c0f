/*
 * Ties one page frame to the browser process: it owns a blink LocalFrame, passes the engine's
 * requests to the browser over frame_host_, and carries out what the browser sends back through
 * frame_receiver_. A navigation arrives at CommitNavigation(), collects its markup in
 * pending_commit_ from a pipe, a service worker or the network, and ends in LoadDocument(), which
 * hands it to the loader. The loader then calls back in order: window object cleared,
 * DOMContentLoaded, load; each step tells the browser first, then the observers, then the
 * embedder's client. Sub-frames live in children_, owned by their parent, and hold back its load
 * through parent_waits_. Further browser services are connected on first use, through the frame
 * acting as its own interface provider.
 */
#include "content/renderer/render_frame_impl.h"

#include <algorithm>
#include <cmath>
#include "net/base/net_errors.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/strings/string_util.h"
#include "base/task/sequenced_task_runner.h"
#include "base/time/time.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/public/web/web_meaningful_layout.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/fileapi/public_url_manager.h"
#include "blink/renderer/core/frame/history.h"
#include "blink/renderer/core/frame/page_serializer.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/form_submission.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "content/common/renderer.mojom.h"
#include "content/common/script_value.h"
#include "content/public/renderer/content_renderer_client.h"
#include "content/public/renderer/render_frame_observer.h"
#include "content/renderer/devtools/devtools_agent_impl.h"
#include "content/renderer/frame_producer.h"
#include "content/renderer/render_thread_impl.h"
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"
#include "net/base/mime_util.h"

namespace content {

namespace {

// A page's frames, at most (the browser refuses more); an <iframe> beyond
// it stays empty.
constexpr int kMaxFramesPerPage = 1000;

// About 60 frames a second. It paces the timer in ScheduleAnimationFrame(), which serves a frame
// that has no producer_.
constexpr base::TimeDelta kAnimationFrameInterval = base::Milliseconds(16);
// A hidden page's frames slow down to this.
constexpr base::TimeDelta kHiddenAnimationFrameInterval = base::Seconds(1);

// Used at both ends of a srcdoc load: IFrameConnected() navigates to this URL, and LoadDocument()
// recognises it and takes the markup from the element.
constexpr char kAboutSrcdoc[] = "about:srcdoc";

// The map holds plain pointers and owns nothing: the constructor enters a frame and the destructor
// takes it out. NoDestructor keeps the map itself from being torn down at process exit, when
// frames might still reach for it.
std::map<int, RenderFrameImpl*>& FramesByRoutingId() {
  static base::NoDestructor<std::map<int, RenderFrameImpl*>> frames;
  return *frames;
}

// Whether a response of `mime_type` is shown as a document of its own
// (markup, text or an image); others show an empty document.
bool IsShownAsDocument(const std::string& mime_type) {
  // Expects lower case, which LoadDocument() sees to beforehand. A response without a type counts
  // as a document, and comparing the first six characters makes "image/png" match; a type shorter
  // than that compares unequal without an error.
  return mime_type.empty() || mime_type == "text/html" ||
         mime_type == "application/xhtml+xml" ||
         mime_type.compare(0, 6, "image/") == 0 ||
         net::MimeTypeIsText(mime_type) || mime_type == "text/javascript" ||
         mime_type == "application/wasm";
}

}  // namespace

// static
std::unique_ptr<RenderFrameImpl> RenderFrameImpl::CreateMainFrame(
    RenderThreadImpl* thread,
    mojom::CreateFrameParamsPtr params) {
  // A main frame has neither parent nor owner element, hence the two nulls. Its preferences come
  // from the browser, while a sub-frame copies its parent's.
  std::unique_ptr<RenderFrameImpl> frame(new RenderFrameImpl(
      thread, params->routing_id, nullptr, nullptr,
      blink::web_pref::FromMojom(*params->web_preferences)));
  // The token and both pipe ends are set before DidCreate(), because that call shows the frame to
  // the DevTools agent and the embedder, who may use them at once.
  frame->devtools_frame_token_ = params->devtools_frame_token;
  frame->frame_receiver_.Bind(std::move(params->frame));
  frame->frame_host_.Bind(std::move(params->frame_host));
  frame->DidCreate();
  return frame;
}

// Builds the engine side of the frame but leaves frame_host_ and frame_receiver_ unbound. Whoever
// constructs a frame binds both and then calls DidCreate(), as CreateMainFrame() and
// IFrameConnected() do.
RenderFrameImpl::RenderFrameImpl(RenderThreadImpl* thread,
                                 int routing_id,
                                 RenderFrameImpl* parent,
                                 blink::HTMLIFrameElement* owner,
                                 const blink::web_pref::WebPreferences& prefs)
    : thread_(thread),
      routing_id_(routing_id),
      parent_(parent),
      owner_(owner),
      prefs_(prefs),
      javascript_executor_(routing_id) {
  // Entered before the LocalFrame is made, so the id already resolves if the engine calls back
  // during construction. Until the constructor is nearly done such a lookup yields a frame whose
  // web_frame_ is null.
  FramesByRoutingId()[routing_id_] = this;
  local_frame_ = std::make_unique<blink::LocalFrame>(
      thread_->GetIsolate(), this, parent ? parent->local_frame() : nullptr,
      owner);
  // The preferences are copied into the engine's settings here and at no later point in this
  // class, so a change to prefs_ afterwards would not reach them.
  blink::Settings& settings = local_frame_->GetSettings();
  settings.allow_universal_access_from_file_urls =
      prefs_.allow_universal_access_from_file_urls;
  settings.allow_file_access_from_file_urls =
      prefs_.allow_file_access_from_file_urls;
  settings.allow_scripts_to_close_windows =
      prefs_.allow_scripts_to_close_windows;
  // Pages' @media rules and matchMedia follow the desktop.
  local_frame_->View()->SetPrefersDarkColorScheme(
      prefs_.prefers_dark_color_scheme);
  local_frame_->View()->SetPrefersReducedMotion(prefs_.prefers_reduced_motion);
  // The WebLocalFrame wraps a plain pointer to local_frame_, so it has to be made after it and
  // destroyed before it.
  web_frame_ = std::make_unique<blink::WebLocalFrame>(local_frame_.get());
  // Sub-frames register no connector and so get no producer_ by this route; the main frame's
  // widget connects for the page.
  if (!parent) {
    // The registry is a member of this frame, which is why the callback can hold a plain pointer
    // to the frame.
    associated_registry_.AddInterface<blink::mojom::FrameWidgetConnector>(
        base::BindRepeating(
            [](RenderFrameImpl* frame,
               mojo::PendingAssociatedReceiver<
                   blink::mojom::FrameWidgetConnector> receiver) {
              // A receiver must be unbound before it can be bound again. With the reset, a second
              // request takes the place of the first instead of failing a check.
              frame->widget_connector_receiver_.reset();
              frame->widget_connector_receiver_.Bind(std::move(receiver));
            },
            this));
  }
}

// The order matters here: whatever points into local_frame_ goes before it does, and observers
// hear of the end while the web frame still exists.
RenderFrameImpl::~RenderFrameImpl() {
  // Sub-frames go first, without telling the browser: it drops its ends of
  // a frame whose parent goes.
  children_.clear();
  // Observers are told while web_frame_, local_frame_ and the routing id are still in place, so
  // they can still look at the frame as they let go of it.
  for (RenderFrameObserver& observer : observers_)
    observer.RenderFrameGone();
  // The drainer calls back into this object with data, so it stops before the parts it would feed
  // are gone.
  body_drainer_.reset();
  // Tearing down the producer and the frames can touch V8 handles, and a destructor run from a
  // plain task has no handle scope around it.
  v8::HandleScope scope(thread_->GetIsolate());
  // The producer was given a reference to *local_frame_, and the web frame a pointer to it. Both
  // therefore go first.
  producer_.reset();
  web_frame_.reset();
  local_frame_.reset();
  // Last of all, so that code running during the teardown still finds the frame by its id.
  FramesByRoutingId().erase(routing_id_);
}

// static
RenderFrameImpl* RenderFrameImpl::FromRoutingID(int routing_id) {
  // An unknown id is an ordinary case, for example a frame deleted while a message to it was under
  // way, and gives null.
  auto it = FramesByRoutingId().find(routing_id);
  return it == FramesByRoutingId().end() ? nullptr : it->second;
}

// static
RenderFrame* RenderFrame::FromRoutingID(int routing_id) {
  return RenderFrameImpl::FromRoutingID(routing_id);
}

// static
RenderFrame* RenderFrame::FromWebFrame(blink::WebLocalFrame* web_frame) {
  // Needed for more than tidiness: a frame in the middle of construction or destruction is in the
  // map with a null web_frame_, and a null argument would match it.
  if (!web_frame)
    return nullptr;
  // There is no index by web frame, so this walks the frames of the whole process. The cost grows
  // with their number.
  for (const auto& [id, frame] : FramesByRoutingId()) {
    if (frame->GetWebFrame() == web_frame)
      return frame;
  }
  return nullptr;
}

// Announces a finished frame. The DevTools agent comes first, so it is there before the embedder's
// client adds its own observers or interfaces.
void RenderFrameImpl::DidCreate() {
  DevToolsAgentImpl::CreateForFrame(this);
  thread_->client()->RenderFrameCreated(this);
}

int RenderFrameImpl::GetRoutingID() {
  return routing_id_;
}

bool RenderFrameImpl::IsMainFrame() {
  return !parent_;
}

blink::WebLocalFrame* RenderFrameImpl::GetWebFrame() {
  return web_frame_.get();
}

const blink::web_pref::WebPreferences& RenderFrameImpl::GetBlinkPreferences() {
  return prefs_;
}

blink::AssociatedInterfaceRegistry*
RenderFrameImpl::GetAssociatedInterfaceRegistry() {
  return &associated_registry_;
}

// The frame is its own provider: callers get back this object, and their requests arrive at
// GetInterface() and CreateEndpointPair() below.
blink::AssociatedInterfaceProvider*
RenderFrameImpl::GetRemoteAssociatedInterfaces() {
  return this;
}

void RenderFrameImpl::AddObserver(RenderFrameObserver* observer) {
  observers_.AddObserver(observer);
}

void RenderFrameImpl::RemoveObserver(RenderFrameObserver* observer) {
  observers_.RemoveObserver(observer);
}

// Offers the endpoint to the registry first, then to the observers in turn until one accepts. The
// handle goes by pointer so that the taker can move it out; a refusal leaves it here for the next
// one.
void RenderFrameImpl::BindAssociatedInterface(
    const std::string& name,
    mojo::ScopedInterfaceEndpointHandle handle) {
  if (associated_registry_.TryBindInterface(name, &handle))
    return;
  for (RenderFrameObserver& observer : observers_) {
    if (observer.OnAssociatedInterfaceRequestForFrame(name, &handle))
      return;
  }
  // Nobody serves it: the end closes, and the browser's remote sees a
  // disconnect.
}

// Asks the browser for a service on behalf of this frame, which the routing id identifies. An
// associated endpoint works only over the message pipe it was created on, so a handle from another
// router, or one that comes when there is no host, is dropped and closes.
void RenderFrameImpl::GetInterface(const std::string& name,
                                   mojo::ScopedInterfaceEndpointHandle handle) {
  if (!thread_->host() || handle.router() != thread_->router())
    return;
  thread_->host()->GetAssociatedInterface(
      routing_id_, name,
      mojo::PendingAssociatedReceiver<blink::mojom::AssociatedInterface>(
          std::move(handle)));
}

// Both ends come from the thread's router, the same one GetInterface() checks for. A pair made
// here therefore passes that check.
void RenderFrameImpl::CreateEndpointPair(
    mojo::ScopedInterfaceEndpointHandle* local,
    mojo::ScopedInterfaceEndpointHandle* remote) {
  thread_->router()->CreateEndpointHandlePair(local, remote);
}

// Starts replacing the document. The markup comes from one of three places: a service worker,
// nowhere (no body, hence an empty document), or the body pipe. The old document stays in the
// frame until LoadDocument() runs.
void RenderFrameImpl::CommitNavigation(
    mojom::CommitNavigationParamsPtr params,
    mojo::ScopedDataPipeConsumerHandle body,
    mojo::PendingRemote<network::mojom::URLLoaderFactory> subresources) {
  // Set before the markup is sought, because a navigation that its service worker declines is
  // fetched through fetcher_.
  fetcher_.SetFactory(std::move(subresources));
  // The drainer of an earlier navigation has to stop before pending_commit_ is replaced; otherwise
  // its remaining bytes would be appended to the new document's markup.
  body_drainer_.reset();
  pending_commit_.emplace();
  pending_commit_->navigation_id = params->navigation_id;
  pending_commit_->url = GURL(params->url);
  pending_commit_->mime_type = params->response_head->mime_type;
  pending_commit_->charset = params->response_head->charset;
  if (params->user_agent) pending_commit_->user_agent = *params->user_agent;
  pending_commit_->embedder_setup = params->embedder_setup;
  // With a worker in charge the body is not read, and its pipe closes when this method returns.
  if (params->service_worker) {
    LoadDocumentFromServiceWorker(*params->service_worker);
    return;
  }
  if (!body.is_valid()) {
    LoadDocument(std::string());
    return;
  }
  // Read as it streams in, so the frame keeps answering meanwhile.
  body_drainer_ = std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
}

// Lets the controlling worker answer the navigation before any network fetch. The browser's
// description of the worker is turned into the engine's own type, and the answer arrives at
// OnServiceWorkerDocument().
void RenderFrameImpl::LoadDocumentFromServiceWorker(
    const blink::mojom::ServiceWorkerScript& given) {
  blink::ServiceWorkerContainerClient::Script script;
  script.version_id = given.version_id;
  script.registration_id = given.registration_id;
  script.scope = GURL(given.scope);
  script.script_url = GURL(given.script_url);
  script.source = given.source;
  script.module = given.module;
  // The request is described as a navigation for a document, with credentials, since that is what
  // the worker's fetch handler gets to see. The same request is reused if the network has to serve
  // it.
  blink::ResourceRequest request;
  request.url = pending_commit_->url;
  request.destination = blink::RequestDestination::kDocument;
  request.mode = blink::RequestMode::kNavigate;
  request.credentials = blink::CredentialsMode::kInclude;
  // The navigation id travels with the callback so that a late answer can be told from one for the
  // current navigation, and the weak pointer drops the answer if the frame has gone.
  navigation_worker_ = blink::ServiceWorkerContainer::FetchForNavigation(
      *local_frame_, script, request,
      base::BindOnce(&RenderFrameImpl::OnServiceWorkerDocument,
                     weak_factory_.GetWeakPtr(), pending_commit_->navigation_id,
                     request));
}

// Tells two outcomes apart: an empty `result` means the worker declined and the network is asked,
// while a result holding a net error means the attempt failed and ends in an empty document.
void RenderFrameImpl::OnServiceWorkerDocument(int64_t navigation_id,
                                              blink::ResourceRequest request,
                                              std::optional<blink::FetchResult> result) {
  // If navigation 8 was committed while the worker still worked on 7, the ids differ and the
  // answer for 7 is ignored.
  if (!pending_commit_ || pending_commit_->navigation_id != navigation_id) return;
  // The worker that answered ends; the document's own container runs its
  // controller anew.
  navigation_worker_.reset();
  // Shared by both ways out. It captures a plain `this`, so the delayed use below checks its weak
  // pointer before calling it.
  auto commit = [this](blink::FetchResult result) {
    if (!pending_commit_) return;
    // The worker's own headers replace those the browser sent. A response without a type is taken
    // as HTML. On failure the earlier type and charset stay, with an empty body.
    if (result.net_error == net::OK) {
      pending_commit_->mime_type =
          result.response.mime_type.empty() ? "text/html" : result.response.mime_type;
      pending_commit_->charset = result.response.charset;
    }
    // A worker (or network) that failed leaves an empty document.
    LoadDocument(result.net_error == net::OK ? std::move(result.body) : std::string());
  };
  if (result) {
    commit(std::move(*result));
    return;
  }
  // The worker left it: the document comes from the network after all.
  navigation_loader_ = std::make_unique<blink::BufferedResourceLoader>();
  // The loader is a member because it has to outlive this call. The fetch takes time, so the frame
  // and the navigation id are checked again when it ends.
  navigation_loader_->Start(
      &fetcher_, request,
      base::BindOnce(
          [](base::WeakPtr<RenderFrameImpl> self, int64_t navigation_id,
             std::function<void(blink::FetchResult)> commit, blink::FetchResult result) {
            if (!self || !self->pending_commit_ ||
                self->pending_commit_->navigation_id != navigation_id)
              return;
            commit(std::move(result));
          },
          weak_factory_.GetWeakPtr(), navigation_id, commit));
}

// Collects the bytes undecoded, since the charset is handed to the loader beside them. It relies
// on pending_commit_ being set: a drainer is created after the commit is filled in and is reset
// together with it.
void RenderFrameImpl::OnDataAvailable(const void* data, size_t num_bytes) {
  pending_commit_->markup.append(static_cast<const char*>(data), num_bytes);
}

// Moves the markup out and leaves the rest of the pending commit for LoadDocument(), which
// destroys the drainer that is calling here. That is why the load waits for a task of its own.
void RenderFrameImpl::OnDataComplete() {
  std::string markup = std::move(pending_commit_->markup);
  // Not from inside the drainer's callback.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&RenderFrameImpl::LoadDocument,
                                weak_factory_.GetWeakPtr(), std::move(markup)));
}

// The point where the ways of getting markup meet. It fixes the response's type and body, drops
// the old sub-frames and gives the result to the loader, which calls back into
// DidClearWindowObject() once the new window stands.
void RenderFrameImpl::LoadDocument(std::string body) {
  if (!pending_commit_)
    return;
  // Moved to a local and cleared before the loader runs, so that a second call for the same
  // navigation finds nothing pending and returns.
  PendingCommit commit = std::move(*pending_commit_);
  pending_commit_.reset();
  body_drainer_.reset();
  // These outlast the local `commit` because DidClearWindowObject() needs them later: the id for
  // its report to the browser, the user agent for the new window.
  committed_navigation_id_ = commit.navigation_id;
  committed_user_agent_ = std::move(commit.user_agent);
  embedder_setup_ = commit.embedder_setup;
  // The old document's frames go with it.
  children_.clear();
  blink::ResourceResponse response;
  response.url = commit.url;
  // Types and charsets are case-insensitive on the wire, while IsShownAsDocument() compares
  // exactly: "Text/HTML" becomes "text/html" here.
  response.mime_type = base::ToLowerASCII(commit.mime_type);
  response.charset = base::ToLowerASCII(commit.charset);
  // The attribute is read now, at commit, so a change made since the navigation began is taken in,
  // and an attribute removed meanwhile gives an empty document. A main frame has no owner element
  // and keeps the body it was sent.
  if (commit.url == GURL(kAboutSrcdoc) && owner_) {
    const std::string* srcdoc = owner_->FastGetAttribute("srcdoc");
    body = srcdoc ? *srcdoc : std::string();
    response.mime_type = "text/html";
    // The attribute's value is not the response's bytes, so the response's charset must not be
    // applied to it.
    response.charset.clear();
  } else if (!IsShownAsDocument(response.mime_type)) {
    // A response of type "application/zip", for instance, is relabelled as HTML with nothing in
    // it, so its bytes are not parsed as markup.
    response.mime_type = "text/html";
    body.clear();
  }
  // Marks the next window as belonging to a real commit. Without it DidClearWindowObject() would
  // take the call for one about the initial empty document and return.
  installing_committed_document_ = true;
  local_frame_->Loader().CommitNavigation(response, body);
}

blink::ResourceFetcher* RenderFrameImpl::GetResourceFetcher() {
  return &fetcher_;
}

void RenderFrameImpl::DidClearWindowObject() {
  // The committed document and its window are in place; its markup comes
  // next.
  if (!installing_committed_document_)
    return;
  // Lowered at once, so a later call for the same document does not report the commit a second
  // time.
  installing_committed_document_ = false;
  // Set before observers and document-start scripts run, so the first script already reads the
  // right user agent.
  if (blink::LocalDOMWindow* window = local_frame_->DomWindow())
    window->set_user_agent(std::move(committed_user_agent_));
  // From here on the DOMContentLoaded and load callbacks are passed on; for the initial empty
  // document they were held back.
  has_committed_ = true;
  // DidSendFrame() waits for this to report the first paint of the new document.
  awaiting_first_paint_ = true;
  web_frame_->SetOnInitialEmptyDocument(false);
  // Sent ahead of the observers' calls, so whatever they send over frame_host_ reaches the browser
  // after the commit it belongs to.
  frame_host_->DidCommitNavigation(committed_navigation_id_,
                                   local_frame_->url().spec());
  // An observer may cause this frame to be deleted. The weak pointer turns null in that case, and
  // the client is not called with a dead frame.
  base::WeakPtr<RenderFrameImpl> self = weak_factory_.GetWeakPtr();
  for (RenderFrameObserver& observer : observers_)
    observer.DidCommitProvisionalLoad();
  for (RenderFrameObserver& observer : observers_)
    observer.DidClearWindowObject();
  for (RenderFrameObserver& observer : observers_)
    observer.DidCreateDocumentElement();
  if (self)
    thread_->client()->RunScriptsAtDocumentStart(this);
}

// The initial empty document also fires this event. Without a commit the browser has nothing to
// match it to, so it is ignored.
void RenderFrameImpl::DidDispatchDOMContentLoadedEvent() {
  if (!has_committed_)
    return;
  frame_host_->DidFinishDocumentLoad();
  // The facts are about the page as a whole, so its main frame reports them and sub-frames do not.
  if (!parent_) ReportPageFacts();
  // Taken before the observers run, as in DidClearWindowObject(), to learn afterwards whether the
  // frame survived them.
  base::WeakPtr<RenderFrameImpl> self = weak_factory_.GetWeakPtr();
  for (RenderFrameObserver& observer : observers_)
    observer.DidFinishDocumentLoad();
  if (self)
    thread_->client()->RunScriptsAtDocumentEnd(this);
}

// Ends a load: browser, observers, document-idle scripts, and last the parent, whose own load may
// have been waiting for this frame.
void RenderFrameImpl::DidFinishLoad() {
  if (!has_committed_)
    return;
  frame_host_->DidFinishLoad(local_frame_->url().spec());
  base::WeakPtr<RenderFrameImpl> self = weak_factory_.GetWeakPtr();
  for (RenderFrameObserver& observer : observers_)
    observer.DidFinishLoad();
  if (!self)
    return;
  thread_->client()->RunScriptsAtDocumentIdle(this);
  // Asked again because the idle scripts have just run, and they too may have removed the frame,
  // for example by taking its <iframe> out of the document.
  if (self && parent_)
    parent_->SubFrameFinished(this);
}

// The engine's error code goes no further. A parent waiting for this frame is released just as
// after a complete load.
void RenderFrameImpl::DidFailLoad(int net_error) {
  // What came of the body is shown; the load ends all the same.
  DidFinishLoad();
}

// The frame keeps the document it has. The parent must still be released, or its load event would
// wait for a document that is not coming.
void RenderFrameImpl::NavigationFailed(int32_t net_error) {
  if (parent_)
    parent_->SubFrameFinished(this);
}

// Settles the parent's wait for `child`, at most once per AddPendingSubFrame(). If the <iframe>
// navigates again later, parent_waits_ is already false, and that load neither fires this event
// nor lowers the loader's count again.
void RenderFrameImpl::SubFrameFinished(RenderFrameImpl* child) {
  if (!child->parent_waits_)
    return;
  // Cleared before the event is dispatched. A load handler may remove the <iframe>, and
  // IFrameDisconnected() would otherwise see the flag still up and count the same frame as done
  // twice.
  child->parent_waits_ = false;
  // The <iframe> tells its document first.
  v8::HandleScope scope(thread_->GetIsolate());
  // A load event neither bubbles nor can be cancelled, hence the two false values.
  scoped_refptr<blink::Event> event = blink::Event::Create("load", false, false);
  event->SetTrusted(true);
  // The handler may destroy `child`, so nothing after this line uses it.
  child->owner_->DispatchEvent(*event);
  if (blink::DocumentLoader* loader = local_frame_->Loader().GetDocumentLoader())
    loader->SubFrameDone();
}

// Asks the page whether it can be left and returns the answer to the browser. While the flag is
// up, RunBeforeUnloadConfirm() answers false without showing a dialog; the flag spans just the
// dispatch.
void RenderFrameImpl::BeforeUnload(bool is_reload,
                                   BeforeUnloadCallback callback) {
  answering_before_unload_ = true;
  const bool proceed = local_frame_->Loader().DispatchBeforeUnload(is_reload);
  answering_before_unload_ = false;
  std::move(callback).Run(proceed);
}

// Hints share one connection, made by whichever kind comes first, so a page without hints does not
// open it.
void RenderFrameImpl::PreconnectHinted(const GURL& url,
                                       bool allow_credentials) {
  if (!network_hints_) GetRemoteAssociatedInterfaces()->GetInterface(&network_hints_);
  network_hints_->Preconnect(url.spec(), allow_credentials);
}

void RenderFrameImpl::DnsPrefetchHinted(const GURL& url) {
  if (!network_hints_) GetRemoteAssociatedInterfaces()->GetInterface(&network_hints_);
  // The interface takes a list of URLs; a hint from the engine makes a list of one.
  network_hints_->PrefetchDNS({url.spec()});
}

// No value means a plain mark without a number. So no value gives is_flag true and number 0, while
// 5 gives is_flag false and number 5, and an explicit 0 is still sent as a number.
void RenderFrameImpl::SetAppBadge(std::optional<uint64_t> value) {
  if (!badge_service_) GetRemoteAssociatedInterfaces()->GetInterface(&badge_service_);
  auto badge = std::make_unique<blink::mojom::BadgeValue>();
  badge->is_flag = !value;
  badge->number = value.value_or(0);
  badge_service_->SetBadge(std::move(badge));
}

void RenderFrameImpl::WriteTextToClipboard(const std::string& text) {
  if (!clipboard_host_)
    GetRemoteAssociatedInterfaces()->GetInterface(&clipboard_host_);
  clipboard_host_->WriteText(text);
}

// The reply callback is a move-only OnceCallback, while the engine hands over a std::function, so
// a small lambda carries the one inside the other. Mojo drops a pending reply when the connection
// breaks, and `done` is then not called.
void RenderFrameImpl::QueryPermission(int permission,
                                      std::function<void(int status)> done) {
  frame_host_->QueryPermission(
      permission, base::BindOnce([](std::function<void(int)> done,
                                    int32_t status) { done(status); },
                                 std::move(done)));
}

// Asynchronous, unlike the cookie calls. `allowed` is passed on beside the data, so the caller can
// tell a refusal from an empty clipboard.
void RenderFrameImpl::ClipboardRead(
    const std::string& type,
    std::function<void(bool allowed, const std::string& data)> done) {
  if (!clipboard_host_)
    GetRemoteAssociatedInterfaces()->GetInterface(&clipboard_host_);
  clipboard_host_->Read(
      type, base::BindOnce(
                [](std::function<void(bool, const std::string&)> done,
                   bool allowed, const std::string& data) { done(allowed, data); },
                std::move(done)));
}

void RenderFrameImpl::ClipboardWrite(const std::string& type,
                                     const std::string& data,
                                     std::function<void(bool allowed)> done) {
  if (!clipboard_host_)
    GetRemoteAssociatedInterfaces()->GetInterface(&clipboard_host_);
  clipboard_host_->Write(
      type, data,
      base::BindOnce([](std::function<void(bool)> done,
                        bool allowed) { done(allowed); },
                     std::move(done)));
}

void RenderFrameImpl::ClearAppBadge() {
  if (!badge_service_) GetRemoteAssociatedInterfaces()->GetInterface(&badge_service_);
  badge_service_->ClearBadge();
}

// The call is synchronous, so the page's script stands still until the dialog is closed. An alert
// has no answer: the two results are required by the interface and then ignored.
void RenderFrameImpl::RunAlert(const std::string& message) {
  bool success = false;
  std::string input;
  frame_host_->RunJavaScriptDialog(mojom::JavaScriptDialogType::kAlert,
                                   message, std::string(), &success, &input);
}

bool RenderFrameImpl::RunConfirm(const std::string& message) {
  bool success = false;
  std::string input;
  // A browser that went away answers nothing: the page reads "cancel".
  if (!frame_host_->RunJavaScriptDialog(mojom::JavaScriptDialogType::kConfirm,
                                        message, std::string(), &success,
                                        &input)) {
    return false;
  }
  return success;
}

// Keeps an empty answer apart from none: accepting an empty field gives "", while cancelling, or a
// browser that cannot be reached, gives nullopt.
std::optional<std::string> RenderFrameImpl::RunPrompt(
    const std::string& message,
    const std::string& default_value) {
  bool success = false;
  std::string input;
  if (!frame_host_->RunJavaScriptDialog(mojom::JavaScriptDialogType::kPrompt,
                                        message, default_value, &success,
                                        &input) ||
      !success) {
    return std::nullopt;
  }
  return input;
}

// Shows no dialog in either case. Outside BeforeUnload() the answer is true, inside it is false,
// which leaves the question to the browser.
bool RenderFrameImpl::RunBeforeUnloadConfirm(bool is_reload) {
  return !answering_before_unload_;
}

// The task carries the routing id instead of this frame, so it holds no stale pointer if the frame
// is gone by the time it runs.
void RenderFrameImpl::Delete() {
  // The browser took the frame away (its page moved to another process, or
  // closed); not from inside this frame's own message.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&RenderThreadImpl::DeleteMainFrame,
                     base::Unretained(thread_), routing_id_));
}

void RenderFrameImpl::AddConsoleMessage(blink::ConsoleLevel level,
                                        const std::string& message,
                                        int line,
                                        const std::string& source) {
  // The starting value stands in for a level that the switch does not list.
  mojom::ConsoleMessageLevel mojo_level = mojom::ConsoleMessageLevel::kInfo;
  switch (level) {
    case blink::ConsoleLevel::kDebug:
      mojo_level = mojom::ConsoleMessageLevel::kVerbose;
      break;
    case blink::ConsoleLevel::kInfo:
      mojo_level = mojom::ConsoleMessageLevel::kInfo;
      break;
    case blink::ConsoleLevel::kWarning:
      mojo_level = mojom::ConsoleMessageLevel::kWarning;
      break;
    case blink::ConsoleLevel::kError:
      mojo_level = mojom::ConsoleMessageLevel::kError;
      break;
  }
  frame_host_->DidAddMessageToConsole(mojo_level, message, line, source);
}

namespace {

// Navigates `host`'s frame to `url`; one of `origin`'s blobs goes with its
// bytes (the browser cannot see this renderer's blobs). Another origin's
// blob goes without them, and the browser finds no document there.
void BeginNavigationOf(mojom::FrameHost* host, const GURL& url, bool replace,
                       const url::Origin& origin) {
  // The origin decides whether the blob can be read. NavigationRequested() passes the frame's own,
  // while IFrameConnected() passes the parent's, since the new frame has no document of its own
  // yet.
  if (url.SchemeIs("blob")) {
    if (scoped_refptr<blink::Blob> blob =
            blink::PublicURLManager::Resolve(url, origin)) {
      // A view into the blob's memory, valid while `blob` is held. The message gets its own copy
      // of the bytes.
      const std::string_view bytes = blob->bytes();
      host->BeginBlobNavigation(url.spec(), replace,
                                std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                blob->type());
      return;
    }
  }
  // A blob URL that did not resolve for this origin also ends here, as a navigation by URL alone.
  host->BeginNavigation(url.spec(), replace);
}

}  // namespace

void RenderFrameImpl::NavigationRequested(const GURL& url, bool replace) {
  BeginNavigationOf(frame_host_.get(), url, replace, local_frame_->origin());
}

// Answers the callback on both ways out, since the browser waits for the reply. Without a document
// it gets empty markup and no resources.
void RenderFrameImpl::SerializeDocument(mojom::SaveForm form,
                                        const std::string& resource_folder,
                                        SerializeDocumentCallback callback) {
  blink::Document* document = local_frame_ ? local_frame_->GetDocument() : nullptr;
  if (!document) {
    std::move(callback).Run(std::string(), {});
    return;
  }
  // Forms other than the two named come out as markup only.
  const blink::PageSerializeForm page_form =
      form == mojom::SaveForm::kWithFolder ? blink::PageSerializeForm::kWithFolder
      : form == mojom::SaveForm::kParts    ? blink::PageSerializeForm::kParts
                                           : blink::PageSerializeForm::kMarkupOnly;
  blink::SerializedPage page =
      blink::SerializePage(*local_frame_, page_form, resource_folder);
  std::vector<mojom::SavedResourcePtr> resources;
  for (auto& resource : page.resources) {
    auto saved = std::make_unique<mojom::SavedResource>();
    saved->url = resource.url.spec();
    saved->local_name = resource.local_name;
    // Moved, not copied, because images and the like can be large. The name and type are small
    // enough to copy.
    saved->content = std::move(resource.content);
    saved->mime_type = resource.mime_type;
    resources.push_back(std::move(saved));
  }
  std::move(callback).Run(page.html, std::move(resources));
}

void RenderFrameImpl::DownloadRequested(const GURL& url,
                                        const std::string& suggested_name) {
  // The browser cannot see this renderer's blobs: their bytes go along.
  std::optional<std::vector<uint8_t>> data;
  std::string mime_type;
  if (url.SchemeIs("blob")) {
    scoped_refptr<blink::Blob> blob =
        blink::PublicURLManager::Resolve(url, local_frame_->origin());
    // A blob that was revoked, or that belongs to another origin, has no bytes to send, and the
    // download is dropped. For other URLs `data` stays empty and the browser fetches them itself.
    if (!blob) return;
    const std::string_view bytes = blob->bytes();
    data.emplace(bytes.begin(), bytes.end());
    mime_type = blob->type();
  }
  frame_host_->DownloadURL(url.spec(), suggested_name, std::move(data),
                           mime_type);
}

// Sends a submission to the frame it is meant for. A named target is tried first; if
// NavigateTarget() returns false, this frame takes the submission as if it had no target.
void RenderFrameImpl::FormSubmitted(blink::HTMLFormElement& form,
                                    blink::HTMLElement* submitter) {
  std::optional<blink::FormSubmission> submission =
      blink::FormSubmission::Create(form, submitter);
  if (!submission)
    return;
  // A target of another frame, or of a new window, takes the submission.
  if (!submission->target.empty()) {
    const std::string* rel = form.FastGetAttribute("rel");
    // A method other than "get" is handled as a post, and only then do the body and its type go
    // along.
    const bool post = submission->method != "get";
    if (local_frame_->NavigateTarget(
            submission->url, submission->target, rel ? *rel : std::string(),
            post, post ? submission->content_type : std::string(),
            post ? submission->body : std::string()))
      return;
  }
  // Only the URL is sent for a get, so the form's fields have to be part of it by now.
  if (submission->method == "get") {
    frame_host_->BeginNavigation(submission->url.spec(), false);
    return;
  }
  frame_host_->BeginFormSubmission(
      submission->url.spec(), submission->content_type,
      std::vector<uint8_t>(submission->body.begin(), submission->body.end()));
}

void RenderFrameImpl::ReloadRequested() {
  // The document again, in place of its own history entry.
  frame_host_->BeginNavigation(local_frame_->url().spec(), true);
}

void RenderFrameImpl::DidNavigateWithinDocument(const GURL& url, bool replace,
                                                int history_offset) {
  // Storage events name the URL of the document when it made the change.
  if (dom_storage_) dom_storage_->SendPending();
  frame_host_->DidNavigateWithinDocument(url.spec(), replace, history_offset);
}

void RenderFrameImpl::GoToHistoryOffset(int offset) {
  frame_host_->GoToHistoryOffset(offset);
}

void RenderFrameImpl::ExecuteJavaScript(const std::u16string& code,
                                        bool has_user_gesture,
                                        ExecuteJavaScriptCallback callback) {
  // The caller vouches for the user: the script may do what needs the
  // user's asking (a file chooser).
  if (has_user_gesture && local_frame_)
    local_frame_->NotifyUserActivation();
  v8::Isolate* isolate = thread_->GetIsolate();
  v8::HandleScope scope(isolate);
  // Page scripts and the browser's scripts share this world. The context needs the handle scope
  // opened just above.
  v8::Local<v8::Context> context = web_frame_->MainWorldScriptContext();
  // A frame on its way out has no world to run in.
  if (context.IsEmpty()) {
    std::move(callback).Run(mojom::JavaScriptExecutionResultType::kDocumentGone,
                            ToScriptValue(base::Value()));
    return;
  }
  // The executor takes over the callback. WillReleaseScriptContext() tells it when the main world
  // goes, so it learns of scripts that can no longer finish.
  javascript_executor_.Execute(context, code, std::move(callback));
}

void RenderFrameImpl::SetPageHidden(bool hidden) {
  // A page's visibility is its main frame's; sub-frames follow it.
  if (!parent_)
    local_frame_->Loader().SetPageHidden(hidden);
}

// The browser's half of a same-document history move: the URL changes and the document stays. A
// URL that does not parse, or a frame without a window, leaves the history alone.
void RenderFrameImpl::NavigateWithinDocument(const std::string& url,
                                             int32_t history_offset) {
  blink::LocalDOMWindow* window = local_frame_->DomWindow();
  const GURL target(url);
  if (!window || !target.is_valid())
    return;
  window->history()->NavigateFromHost(target, history_offset);
}

// Synchronous, because document.cookie has to return its value at once. The page's script waits
// for the browser meanwhile.
std::string RenderFrameImpl::GetCookies(const GURL& url) {
  if (!cookie_manager_.is_bound())
    GetRemoteAssociatedInterfaces()->GetInterface(&cookie_manager_);
  std::string cookies;
  // A store that cannot be reached has no cookies for the page.
  if (!cookie_manager_->GetCookiesString(url.spec(), &cookies))
    return std::string();
  return cookies;
}

void RenderFrameImpl::SetCookie(const GURL& url, const std::string& line) {
  if (!cookie_manager_.is_bound())
    GetRemoteAssociatedInterfaces()->GetInterface(&cookie_manager_);
  // Synchronous, so that the page reads back what it just wrote.
  cookie_manager_->SetCookieFromString(url.spec(), line);
}

// Made on first use. The methods that open, listen or ask about storage go through here, while the
// ones that write use dom_storage_ directly.
DomStorageClient* RenderFrameImpl::GetDomStorage() {
  if (!dom_storage_) {
    dom_storage_ = std::make_unique<DomStorageClient>(
        GetRemoteAssociatedInterfaces(), thread_->router(), local_frame_.get());
  }
  return dom_storage_.get();
}

// Fills `items` with the area's contents, so that a page can then read from its own copy.
bool RenderFrameImpl::OpenStorageArea(
    bool session,
    std::vector<std::pair<std::string, std::string>>* items) {
  return GetDomStorage()->Open(session, items);
}

void RenderFrameImpl::EstimateStorage(
    base::OnceCallback<void(bool ok, uint64_t usage, uint64_t quota)>
        callback) {
  GetDomStorage()->Estimate(std::move(callback));
}

// This getter and the ones below share a pattern: the object is built on first use, connected
// through this frame, and kept by it. Callers get a plain pointer that lasts no longer than the
// frame.
blink::ServiceWorkerContainerClient*
RenderFrameImpl::GetServiceWorkerContainerClient() {
  if (!service_worker_client_)
    service_worker_client_ =
        std::make_unique<ServiceWorkerContainerClientImpl>(GetRemoteAssociatedInterfaces());
  return service_worker_client_.get();
}

// There is no wrapper here: the engine is given the mojo interface itself, and calls on it go
// straight to the browser.
blink::mojom::SharedWorkerConnector* RenderFrameImpl::GetSharedWorkerConnector() {
  if (!shared_worker_connector_)
    GetRemoteAssociatedInterfaces()->GetInterface(&shared_worker_connector_);
  return shared_worker_connector_.get();
}

blink::CacheStorageClient* RenderFrameImpl::GetCacheStorageClient() {
  if (!cache_storage_)
    cache_storage_ = std::make_unique<CacheStorageClientImpl>(GetRemoteAssociatedInterfaces());
  return cache_storage_.get();
}

blink::NotificationClient* RenderFrameImpl::GetNotificationClient() {
  if (!notifications_)
    notifications_ = std::make_unique<NotificationClientImpl>(GetRemoteAssociatedInterfaces());
  return notifications_.get();
}

blink::SerialHost* RenderFrameImpl::GetSerialHost() {
  if (!serial_host_)
    serial_host_ = std::make_unique<SerialHostImpl>(GetRemoteAssociatedInterfaces());
  return serial_host_.get();
}

blink::BluetoothHost* RenderFrameImpl::GetBluetoothHost() {
  if (!bluetooth_host_)
    bluetooth_host_ = std::make_unique<BluetoothHostImpl>(GetRemoteAssociatedInterfaces());
  return bluetooth_host_.get();
}

blink::UsbHost* RenderFrameImpl::GetUsbHost() {
  if (!usb_host_) usb_host_ = std::make_unique<UsbHostImpl>(GetRemoteAssociatedInterfaces());
  return usb_host_.get();
}

blink::HidHost* RenderFrameImpl::GetHidHost() {
  if (!hid_host_) hid_host_ = std::make_unique<HidHostImpl>(GetRemoteAssociatedInterfaces());
  return hid_host_.get();
}

// Sets up both directions together: requests go out through indexed_db_factory_, and the browser's
// events come in through indexed_db_client_. Testing indexed_db_ alone is enough, because the
// three are created in this one block.
blink::IDBDispatcher* RenderFrameImpl::GetIndexedDB() {
  if (!indexed_db_) {
    GetRemoteAssociatedInterfaces()->GetInterface(&indexed_db_factory_);
    indexed_db_ = std::make_unique<blink::IDBDispatcher>(indexed_db_factory_.get());
    mojo::ScopedInterfaceEndpointHandle here;
    mojo::ScopedInterfaceEndpointHandle there;
    thread_->router()->CreateEndpointHandlePair(&here, &there);
    indexed_db_client_ =
        std::make_unique<mojo::AssociatedReceiver<blink::mojom::IDBClient>>(
            indexed_db_.get());
    // Our end is bound before the other one is sent off, so a dispatcher is already in place when
    // the first event arrives.
    indexed_db_client_->Bind(
        mojo::PendingAssociatedReceiver<blink::mojom::IDBClient>(std::move(here)));
    indexed_db_factory_->SetClient(
        mojo::PendingAssociatedRemote<blink::mojom::IDBClient>(std::move(there), 0));
  }
  return indexed_db_.get();
}

void RenderFrameImpl::ListenForStorageChanges() {
  GetDomStorage()->Listen();
}

void RenderFrameImpl::IsStoragePersisted(
    base::OnceCallback<void(bool)> callback) {
  GetDomStorage()->Persisted(std::move(callback));
}

// A write does not create the storage client. Without one, made by an earlier open or the like,
// this and the two methods below do nothing.
void RenderFrameImpl::StoragePut(bool session,
                                 const std::string& key,
                                 const std::string& value) {
  if (dom_storage_) dom_storage_->Put(session, key, value);
}

void RenderFrameImpl::StorageRemove(bool session, const std::string& key) {
  if (dom_storage_) dom_storage_->Remove(session, key);
}

void RenderFrameImpl::StorageClear(bool session) {
  if (dom_storage_) dom_storage_->Clear(session);
}

void RenderFrameImpl::TitleChanged(const std::string& title) {
  frame_host_->UpdateTitle(title);
}

// Asks the browser for a window and returns its id, or 0 if the call failed. The id is what the
// methods below use to reach a window in another process.
int RenderFrameImpl::OpenWindow(const blink::WindowOpenRequest& request) {
  auto params = std::make_unique<mojom::CreateNewWindowParams>();
  params->url = request.url.spec();
  params->frame_name = request.frame_name;
  params->features = request.features;
  params->disposition = request.disposition;
  params->user_gesture = request.user_gesture;
  params->opener_suppressed = request.opener_suppressed;
  params->no_referrer = request.no_referrer;
  params->is_post = request.is_post;
  params->content_type = request.content_type;
  params->body.assign(request.body.begin(), request.body.end());
  // The new window's renderer cannot see this one's blobs: the bytes go
  // along.
  if (request.url.SchemeIs("blob") && !request.is_post) {
    // A blob that cannot be resolved is left out and the window is still opened with the URL. A
    // post is skipped because its body is already in the parameters.
    if (scoped_refptr<blink::Blob> blob =
            blink::PublicURLManager::Resolve(request.url, local_frame_->origin())) {
      const std::string_view bytes = blob->bytes();
      params->blob_data.emplace(bytes.begin(), bytes.end());
      params->blob_mime_type = blob->type();
    }
  }
  int32_t window_id = 0;
  mojom::CreateFrameParamsPtr opened_frame;
  // Synchronous: window.open answers with the window (or null) at once.
  if (!frame_host_->CreateNewWindow(std::move(params), &window_id,
                                    &opened_frame))
    return 0;
  // The browser sends frame parameters back when the window is to live in this process. Otherwise
  // `opened_frame` is null, and the window is known here by its id alone.
  if (opened_frame && window_id > 0) {
    // A window sharing this renderer: its frame is made here and now, so
    // that the opener's script reaches its document at once.
    RenderFrameImpl* opened =
        thread_->CreateOpenedMainFrame(std::move(opened_frame));
    if (opened && local_frame_ && opened->local_frame())
      local_frame_->AttachOpenedWindow(window_id, *opened->local_frame());
  }
  return window_id;
}

// The message goes by way of the browser, which knows where window `window_id` lives. On the
// receiving side it comes in through DeliverWindowMessage().
void RenderFrameImpl::PostMessageToRemoteWindow(
    int window_id,
    std::vector<uint8_t> data,
    const std::string& target_origin) {
  frame_host_->PostMessageToWindow(window_id, data, target_origin);
}

void RenderFrameImpl::CloseRemoteWindow(int window_id) {
  frame_host_->CloseWindow(window_id);
}

void RenderFrameImpl::FocusRemoteWindow(int window_id) {
  frame_host_->FocusWindow(window_id);
}

void RenderFrameImpl::NavigateRemoteWindow(int window_id, const GURL& url) {
  frame_host_->NavigateWindow(window_id, url.spec());
}

void RenderFrameImpl::OpenURLElsewhere(const GURL& url, int disposition) {
  frame_host_->OpenURL(url.spec(), disposition);
}

void RenderFrameImpl::RemoteWindowClosed(int32_t window_id) {
  if (local_frame_) local_frame_->RemoteWindowClosed(window_id);
}

void RenderFrameImpl::DeliverWindowMessage(int32_t source_window_id,
                                           const std::vector<uint8_t>& data,
                                           const std::string& source_origin,
                                           const std::string& target_origin) {
  if (local_frame_)
    local_frame_->DeliverRemoteMessage(source_window_id, data, source_origin,
                                       target_origin);
}

void RenderFrameImpl::SetOpener(int32_t opener_window_id,
                                const std::string& name) {
  if (local_frame_) local_frame_->SetOpener(opener_window_id, name);
}

void RenderFrameImpl::CloseWindow() {
  // The engine asks only for main frames.
  if (!parent_)
    frame_host_->RequestClose();
}

bool RenderFrameImpl::CreatesChildFrames() const {
  // Each has a frame host in the browser, which runs its navigations.
  return true;
}

// Climbs to the main frame and counts down from there, so the result is the same from whichever
// frame it is called. A main frame with two iframes, one of them holding a third, gives 1 + 1 + (1
// + 1) = 4.
int RenderFrameImpl::CountFramesOfPage() {
  RenderFrameImpl* root = this;
  while (root->parent_)
    root = root->parent_;
  // Held in a std::function because the lambda has to call itself by name.
  std::function<int(RenderFrameImpl*)> count = [&](RenderFrameImpl* frame) {
    int total = 1;
    for (const auto& [iframe, child] : frame->children_)
      total += count(child.get());
    return total;
  };
  return count(root);
}

// Gives a newly inserted <iframe> a frame of its own. An element that already has one is left
// alone, and so is a page at its limit: with 999 frames one more is made, with 1000 none.
void RenderFrameImpl::IFrameConnected(blink::HTMLIFrameElement& iframe) {
  if (children_.count(&iframe) || CountFramesOfPage() >= kMaxFramesPerPage)
    return;
  const int routing_id = thread_->GenerateRoutingID();
  std::unique_ptr<RenderFrameImpl> child(
      new RenderFrameImpl(thread_, routing_id, this, &iframe, prefs_));
  // Two endpoint pairs are needed, one for each direction: calls from the child to its host, and
  // calls from the browser to the child. One end of each stays here and the other goes to the
  // browser.
  mojo::ScopedInterfaceEndpointHandle host_here;
  mojo::ScopedInterfaceEndpointHandle host_there;
  thread_->router()->CreateEndpointHandlePair(&host_here, &host_there);
  child->frame_host_.Bind(
      mojo::PendingAssociatedRemote<mojom::FrameHost>(std::move(host_here), 0));
  mojo::ScopedInterfaceEndpointHandle frame_here;
  mojo::ScopedInterfaceEndpointHandle frame_there;
  thread_->router()->CreateEndpointHandlePair(&frame_here, &frame_there);
  child->frame_receiver_.Bind(
      mojo::PendingAssociatedReceiver<mojom::Frame>(std::move(frame_here)));
  // Carries the far ends to the browser. It has to go out before the child's navigation below,
  // since the browser can take the child's calls only once it holds that end.
  frame_host_->CreateChildFrame(
      routing_id, iframe.getAttribute("name").value_or(""),
      mojo::PendingAssociatedReceiver<mojom::FrameHost>(std::move(host_there)),
      mojo::PendingAssociatedRemote<mojom::Frame>(std::move(frame_there), 0));
  // The map takes ownership before DidCreate() runs, so observers and the client meet a child that
  // is already part of the tree. The plain pointer serves the rest of the method.
  RenderFrameImpl* raw = child.get();
  children_[&iframe] = std::move(child);
  raw->DidCreate();

  // A srcdoc document wins over src; its markup comes from the element
  // when the browser commits it (see LoadDocument()).
  const std::string src = iframe.src();
  // The presence of srcdoc decides, even if its value is empty. With neither attribute the URL is
  // empty and therefore invalid, and the check below skips the navigation.
  const GURL url = iframe.FastGetAttribute("srcdoc") ? GURL(kAboutSrcdoc)
                   : src.empty()                     ? GURL()
                                                     : GURL(src);
  if (url.is_valid() && url.spec() != "about:blank") {
    // Raised, and counted in the loader, before the navigation starts, so the child's end cannot
    // come before the wait it settles. A frame left on its initial empty document is not waited
    // for.
    raw->parent_waits_ = true;
    if (blink::DocumentLoader* loader =
            local_frame_->Loader().GetDocumentLoader())
      loader->AddPendingSubFrame();
    BeginNavigationOf(raw->frame_host_.get(), url, false, local_frame_->origin());
  }
}

// Removes the frame of an <iframe> that left the document. The browser is told here, because the
// parent lives on and its host would otherwise keep the child.
void RenderFrameImpl::IFrameDisconnected(blink::HTMLIFrameElement& iframe) {
  auto it = children_.find(&iframe);
  if (it == children_.end())
    return;
  // Taken out of the map before it is destroyed. Its destructor notifies observers, and code they
  // run should no longer find the child among the parent's frames.
  std::unique_ptr<RenderFrameImpl> child = std::move(it->second);
  children_.erase(it);
  // Read now, since the child is gone by the time the answer is used.
  const bool waited = child->parent_waits_;
  child->frame_host_->Detach();
  child.reset();
  if (!waited)
    return;
  // Settles a wait the removed frame can no longer end itself. No load event is fired for it.
  if (blink::DocumentLoader* loader = local_frame_->Loader().GetDocumentLoader())
    loader->SubFrameDone();
}

// Called by the browser once there is a widget to draw into. From here on producer_ drives the
// frames in place of the timer; a second call replaces the producer.
void RenderFrameImpl::Connect(
    mojo::PendingReceiver<blink::mojom::FrameWidget> widget,
    mojo::PendingRemote<blink::mojom::FrameWidgetHost> host) {
  producer_ = std::make_unique<FrameProducer>(*local_frame_, std::move(widget),
                                              std::move(host));
  // The callbacks hold weak pointers, so a frame reported late does not reach a destroyed object.
  producer_->set_frame_sent_callback(base::BindRepeating(
      &RenderFrameImpl::DidSendFrame, weak_factory_.GetWeakPtr()));
  producer_->set_frame_ran_callback(base::BindRepeating(
      &RenderFrameImpl::AfterFrameRan, weak_factory_.GetWeakPtr()));
}

// Runs after the producer has run a frame, when the layout is up to date and the measurements
// match what was drawn.
void RenderFrameImpl::AfterFrameRan() {
  ReportPageShape();
  ReportWebViewSlots();
}

// Tells the browser where each web view slot lies in this frame, so that it can place the embedded
// content there. Only changes are sent, since this runs after each frame.
void RenderFrameImpl::ReportWebViewSlots() {
  for (const auto& [iframe, child] : children_) {
    if (!iframe->is_web_view_slot())
      continue;
    // Four zeros mean that there is nothing to show. They stand for an element out of the
    // document, an empty box, and one beyond the limits below.
    std::array<int, 4> rect = {0, 0, 0, 0};
    if (iframe->isConnected()) {
      scoped_refptr<blink::DOMRect> box = iframe->getBoundingClientRect();
      // Rounded outward so that the whole box is covered: a left edge of 10.4 and a right edge of
      // 110.2 become 10 and 111, a width of 101.
      const double left = std::floor(box->left());
      const double top = std::floor(box->top());
      const double right = std::ceil(box->right());
      const double bottom = std::ceil(box->bottom());
      // What the browser takes: within a million pixels either way.
      constexpr double kLimit = 1 << 20;
      // The limits are checked on the doubles, before the conversion, because a double too large
      // for an int has no defined result when cast.
      if (right > left && bottom > top && std::abs(left) < kLimit &&
          std::abs(top) < kLimit && right - left < kLimit &&
          bottom - top < kLimit) {
        rect = {static_cast<int>(left), static_cast<int>(top),
                static_cast<int>(right - left), static_cast<int>(bottom - top)};
      }
    }
    // The last rectangle sent is kept in the child, so it goes away with the slot and a new slot
    // starts afresh.
    if (child->reported_slot_rect_ == rect)
      continue;
    child->reported_slot_rect_ = rect;
    child->frame_host_->SetEmbeddedRect(rect[0], rect[1], rect[2], rect[3]);
  }
}

void RenderFrameImpl::DidSendFrame() {
  // The first frame of a committed document is its first paint with
  // something on it; the initial empty document's frames do not count.
  if (!awaiting_first_paint_)
    return;
  // Lowered before the observers run, so they are told once for each commit.
  awaiting_first_paint_ = false;
  for (RenderFrameObserver& observer : observers_)
    observer.DidMeaningfulLayout(blink::WebMeaningfulLayout::kVisuallyNonEmpty);
}

// Without a producer nothing is drawn, so there is no frame to ask for. The timer below serves
// script callbacks alone.
void RenderFrameImpl::LayoutInvalidated() {
  if (producer_)
    producer_->ScheduleFrame();
}

void RenderFrameImpl::ScheduleAnimationFrame() {
  if (producer_) {
    producer_->ScheduleFrame(/*animation=*/true);
    return;
  }
  // Frames are served on a timer until a painter drives them.
  if (animation_frame_scheduled_)
    return;
  // Several requests before the timer fires share one task. The interval is chosen when the task
  // is posted, so a page shown again meanwhile still waits out the one already running.
  animation_frame_scheduled_ = true;
  base::SequencedTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&RenderFrameImpl::ServiceAnimationFrame,
                     weak_factory_.GetWeakPtr()),
      local_frame_->Loader().IsPageHidden() ? kHiddenAnimationFrameInterval
                                            : kAnimationFrameInterval);
}

void RenderFrameImpl::ServiceAnimationFrame() {
  // Lowered before the callbacks run: an animation usually asks for its next frame from inside its
  // callback, and with the flag still up that request would be dropped and the animation would
  // stop.
  animation_frame_scheduled_ = false;
  // This runs from a timer task, with no script on the stack to provide a handle scope.
  v8::HandleScope scope(thread_->GetIsolate());
  // The time is in milliseconds from a monotonic clock, so animations do not jump when the system
  // time is changed.
  local_frame_->ServiceAnimationFrame(
      base::TimeTicks::Now().since_origin().InMillisecondsF());
}

void RenderFrameImpl::DidCreateScriptContext(v8::Local<v8::Context> context,
                                             int world_id) {
  // Two passes over the observers, not one: each of them has seen the new context before the first
  // one is told about its features.
  for (RenderFrameObserver& observer : observers_)
    observer.DidCreateScriptContext(context, world_id);
  for (RenderFrameObserver& observer : observers_)
    observer.DidInstallConditionalFeatures(context, world_id);
}

void RenderFrameImpl::WillReleaseScriptContext(v8::Local<v8::Context> context,
                                               int world_id) {
  // World 0 is the main world, the one ExecuteJavaScript() runs in. Other worlds can go without
  // affecting the executor.
  if (world_id == 0)
    javascript_executor_.ContextReleased();
  for (RenderFrameObserver& observer : observers_)
    observer.WillReleaseScriptContext(context, world_id);
}

}  // namespace content
