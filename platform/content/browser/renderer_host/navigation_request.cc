#include "content/browser/renderer_host/navigation_request.h"

#include "content/browser/service_worker/service_worker_container_host.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "content/public/browser/browser_context.h"
#include "content/public/browser/network_service_instance.h"
#include "content/public/browser/storage_partition.h"
#include "blink/public/common/web_preferences/web_preferences.h"
#include "content/browser/download/download_manager_impl.h"
#include "content/browser/download/download_utils.h"
#include "content/browser/loader/blob_navigation_loader_factory.h"
#include "content/browser/loader/data_url_loader_factory.h"
#include "content/browser/loader/scheme_url_loader_factory.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/file_url_loader.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/http_header.h"

namespace content {

namespace {

// What the network service is told of a frame's factory.
struct FrameFactoryParams {
  int process_id = 0;
  int routing_id = -1;
  std::string initiator;
  bool disable_web_security = false;
  bool allow_insecure_content = false;
  std::string user_agent;

  network::mojom::URLLoaderFactoryParamsPtr Make() const {
    auto params = std::make_unique<network::mojom::URLLoaderFactoryParams>();
    params->process_id = process_id;
    params->routing_id = routing_id;
    params->frame_tree_node_id = -1;
    params->request_initiator = initiator;
    params->disable_web_security = disable_web_security;
    params->allow_insecure_content = allow_insecure_content;
    if (!user_agent.empty()) params->user_agent = user_agent;
    return params;
  }
};

int64_t g_next_navigation_id = 1;

// Adds the platform's own factory for `scheme` unless the embedder gave one.
void AddDefault(ContentBrowserClient::NonNetworkURLLoaderFactoryMap* factories,
                const std::string& scheme,
                mojo::PendingRemote<network::mojom::URLLoaderFactory> (
                    *create)()) {
  if (factories->find(scheme) == factories->end())
    (*factories)[scheme] = create();
}

// The document of these URLs is empty and needs no loader.
bool IsEmptyDocumentURL(const GURL& url) {
  return url.SchemeIs("about") && (url.path() == "blank" || url.path() == "srcdoc");
}

}  // namespace

std::string_view SpecWithoutRef(const GURL& url) {
  std::string_view spec = url.possibly_invalid_spec();
  return spec.substr(0, spec.find('#'));
}

NavigationRequest::NavigationRequest(FrameTreeNode* frame_tree_node,
                                     Params params)
    : frame_tree_node_(frame_tree_node),
      params_(std::move(params)),
      navigation_id_(g_next_navigation_id++) {}

NavigationRequest::~NavigationRequest() {
  if (state_ == State::kFinished)
    return;
  // Replaced by another navigation, or its frame went: it ends aborted.
  state_ = State::kFinished;
  net_error_ = net::ERR_ABORTED;
  speculative_frame_host_.reset();
  committing_frame_host_ = nullptr;
  frame_tree_node_->web_contents()->DidFinishNavigation(this);
}

void NavigationRequest::Start() {
  base::WeakPtr<NavigationRequest> self = weak_factory_.GetWeakPtr();
  frame_tree_node_->web_contents()->DidStartNavigation(this);
  if (!self)
    return;
  if (!params_.url.is_valid()) {
    Fail(net::ERR_INVALID_URL);
    return;
  }
  throttles_ = GetBrowserClient()->CreateThrottlesForNavigation(this);
  if (IsEmptyDocumentURL(params_.url)) {
    if (!RunThrottles(&NavigationThrottle::WillCommitWithoutUrlLoader))
      return;
    state_ = State::kCommitting;
    Commit(NewResponseHead(std::nullopt), mojo::ScopedDataPipeConsumerHandle());
    return;
  }
  if (!RunThrottles(&NavigationThrottle::WillStartRequest))
    return;
  // A document in an active service worker's scope comes from that worker,
  // in the renderer that shows it.
  if (ServiceWorkerContainerHost::ControlsNavigation(
          frame_tree_node_->web_contents()->GetBrowserContext(), params_.url,
          params_.method, params_.post_data.has_value())) {
    via_service_worker_ = true;
    state_ = State::kCommitting;
    Commit(NewResponseHead(std::nullopt), mojo::ScopedDataPipeConsumerHandle());
    return;
  }
  int net_error = net::OK;
  if (!StartLoader(&net_error)) {
    Fail(net_error);
    return;
  }
  state_ = State::kLoading;
}

bool NavigationRequest::StartLoader(int* net_error) {
  if (params_.url.SchemeIs("about")) {
    *net_error = net::ERR_INVALID_URL;
    return false;
  }
  ContentBrowserClient::NonNetworkURLLoaderFactoryMap factories;
  GetBrowserClient()->RegisterNonNetworkNavigationURLLoaderFactories(
      frame_tree_node_->frame_tree_node_id(), &factories);
  AddDefault(&factories, "file", &CreateFileURLLoaderFactory);
  AddDefault(&factories, "data", &CreateDataURLLoaderFactory);
  if (params_.url.SchemeIs("blob")) {
    // Only the renderer that made a blob has its bytes. Without them (a
    // reload, a move in the history, another origin's blob) the document
    // is not found; a blob: URL is never the desktop's to open.
    if (!params_.blob_body) {
      *net_error = net::ERR_FILE_NOT_FOUND;
      return false;
    }
    factories["blob"] = CreateBlobNavigationLoaderFactory(
        *params_.blob_body, params_.blob_mime_type);
  }
  // A page without a browser context has no partition, so no network.
  if (params_.url.SchemeIsHTTPOrHTTPS() &&
      !factories.count(params_.url.scheme()) &&
      frame_tree_node_->web_contents()->GetBrowserContext()) {
    // Documents of the web come from the page's partition's network context.
    auto params = std::make_unique<network::mojom::URLLoaderFactoryParams>();
    params->process_id = 0;
    params->routing_id = -1;
    params->frame_tree_node_id = frame_tree_node_->frame_tree_node_id();
    factories[params_.url.scheme()] =
        frame_tree_node_->web_contents()
            ->GetBrowserContext()
            ->GetDefaultStoragePartition()
            ->CreateURLLoaderFactory(std::move(params));
  }
  auto it = factories.find(params_.url.scheme());
  if (it == factories.end() || !it->second.is_valid()) {
    *net_error = NetErrorForUnservedURL(params_.url);
    // A scheme nothing loads may be the desktop's to open.
    if (*net_error == net::ERR_UNKNOWN_URL_SCHEME &&
        GetBrowserClient()->HandleExternalProtocol(
            params_.url, frame_tree_node_->frame_tree_node_id(),
            params_.has_user_gesture, params_.initiator)) {
      *net_error = net::ERR_ABORTED;
    }
    return false;
  }
  mojo::Remote<network::mojom::URLLoaderFactory> factory(std::move(it->second));
  auto request = std::make_unique<network::mojom::URLRequest>();
  request->url = params_.url.spec();
  request->method = params_.method;
  if (params_.post_data) {
    request->method = params_.method == "GET" ? "POST" : params_.method;
    request->body = std::vector<uint8_t>(params_.post_data->begin(),
                                         params_.post_data->end());
  }
  for (const std::string& line : base::SplitString(
           params_.extra_headers, "\n", base::TRIM_WHITESPACE,
           base::SPLIT_WANT_NONEMPTY)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
      continue;
    request->headers.push_back(network::MakeHttpHeader(
        std::string(base::TrimWhitespaceASCII(line.substr(0, colon),
                                              base::TRIM_ALL)),
        std::string(base::TrimWhitespaceASCII(line.substr(colon + 1),
                                              base::TRIM_ALL))));
  }
  // The page's user agent, unless this load names its own.
  const std::string user_agent =
      frame_tree_node_->web_contents()->GetUserAgentOverride();
  if (!user_agent.empty() &&
      std::none_of(request->headers.begin(), request->headers.end(),
                   [](const network::mojom::HttpHeaderPtr& header) {
                     return base::EqualsCaseInsensitiveASCII(header->name,
                                                             "user-agent");
                   })) {
    request->headers.push_back(network::MakeHttpHeader("User-Agent", user_agent));
  }
  if (params_.referrer.is_valid())
    request->referrer = params_.referrer.spec();
  request->load_flags = params_.load_flags;
  request->mode = network::mojom::RequestMode::kNavigate;
  request->credentials_mode = network::mojom::CredentialsMode::kInclude;
  request->destination = IsInMainFrame()
                             ? network::mojom::RequestDestination::kDocument
                             : network::mojom::RequestDestination::kIframe;
  factory->CreateLoaderAndStart(loader_.BindNewPipeAndPassReceiver(),
                                static_cast<int32_t>(navigation_id_), 0,
                                std::move(request),
                                client_receiver_.BindNewPipeAndPassRemote());
  // A loader that goes away without completing fails the navigation.
  client_receiver_.set_disconnect_handler(base::BindOnce(
      [](NavigationRequest* request) {
        // A loader may close once it has completed a body still being read.
        if (request->state_ == State::kLoading && !request->handler_load_done_) {
          if (request->params_.url.SchemeIsHTTPOrHTTPS())
            OnNetworkServiceLoadLost();
          request->Fail(net::ERR_FAILED);
        }
      },
      base::Unretained(this)));
  return true;
}

void NavigationRequest::OnReceiveResponse(
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body) {
  if (state_ != State::kLoading)
    return;
  if (!RunThrottles(&NavigationThrottle::WillProcessResponse))
    return;
  BrowserContext* context = frame_tree_node_->web_contents()->GetBrowserContext();
  if (IsDownloadResponse(*head) &&
      GetBrowserClient()->HasMimeHandler(head->mime_type) &&
      !IsAttachmentResponse(*head) && body.is_valid()) {
    // Shown by the embedder's own page: the body is read whole first.
    handler_mime_type_ = head->mime_type;
    handler_drainer_ =
        std::make_unique<mojo::DataPipeDrainer>(this, std::move(body));
    return;
  }
  if (context && IsDownloadResponse(*head)) {
    // The download takes the running load over; the frame keeps its page.
    static_cast<DownloadManagerImpl*>(context->GetDownloadManager())
        ->InterceptNavigation({params_.url}, std::move(head), std::move(body),
                              loader_.Unbind(), client_receiver_.Unbind(),
                              frame_tree_node_->frame_tree_node_id(),
                              params_.has_user_gesture);
    Fail(net::ERR_ABORTED);
    return;
  }
  state_ = State::kCommitting;
  Commit(std::move(head), std::move(body));
}

void NavigationRequest::OnReceiveRedirect(
    network::mojom::URLRedirectInfoPtr info,
    network::mojom::URLResponseHeadPtr head) {
  if (state_ != State::kLoading)
    return;
  // The document now comes from there; its commit and its site follow it.
  params_.url = GURL(info->new_url);
  params_.method = info->new_method;
  if (!RunThrottles(&NavigationThrottle::WillRedirectRequest))
    return;
  base::WeakPtr<NavigationRequest> self = weak_factory_.GetWeakPtr();
  frame_tree_node_->web_contents()->DidRedirectNavigation(this);
  if (!self || state_ != State::kLoading)
    return;
  loader_->FollowRedirect({}, {});
}

bool NavigationRequest::RunThrottles(
    NavigationThrottle::ThrottleAction (NavigationThrottle::*check)()) {
  base::WeakPtr<NavigationRequest> self = weak_factory_.GetWeakPtr();
  for (size_t i = 0; i < throttles_.size(); ++i) {
    const NavigationThrottle::ThrottleAction action =
        (throttles_[i].get()->*check)();
    if (!self)
      return false;
    if (action == NavigationThrottle::CANCEL) {
      Fail(net::ERR_ABORTED);
      return false;
    }
  }
  return true;
}

void NavigationRequest::OnDataAvailable(const void* data, size_t num_bytes) {
  // Larger documents than this are not read into memory.
  constexpr size_t kMaxHandlerBody = 512u << 20;
  if (handler_body_.size() + num_bytes > kMaxHandlerBody) {
    handler_drainer_.reset();
    Fail(net::ERR_FILE_TOO_BIG);
    return;
  }
  handler_body_.append(static_cast<const char*>(data), num_bytes);
}

void NavigationRequest::OnDataComplete() {
  handler_body_done_ = true;
  MaybeHandOverToMimeHandler();
}

void NavigationRequest::MaybeHandOverToMimeHandler() {
  if (!handler_body_done_ || !handler_load_done_ || state_ != State::kLoading)
    return;
  handler_drainer_.reset();
  loader_.reset();
  client_receiver_.reset();
  const GURL viewer = GetBrowserClient()->TakeMimeHandlerResponse(
      frame_tree_node_->frame_tree_node_id(), params_.url, handler_mime_type_,
      std::move(handler_body_));
  handler_body_.clear();
  if (!viewer.is_valid()) {
    Fail(net::ERR_FAILED);
    return;
  }
  // The viewer's page is what commits in the frame.
  handler_body_done_ = handler_load_done_ = false;
  handler_mime_type_.clear();
  params_.url = viewer;
  params_.method = "GET";
  params_.post_data.reset();
  params_.extra_headers.clear();
  int net_error = net::OK;
  if (!StartLoader(&net_error))
    Fail(net_error);
}

void NavigationRequest::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  if (handler_drainer_ || handler_body_done_) {
    if (status->error_code != net::OK) {
      handler_drainer_.reset();
      Fail(status->error_code);
      return;
    }
    handler_load_done_ = true;
    MaybeHandOverToMimeHandler();
    return;
  }
  // Once committing, the body's end tells the renderer all it needs.
  if (state_ == State::kLoading)
    Fail(status->error_code == net::OK ? net::ERR_FAILED : status->error_code);
}

void NavigationRequest::Commit(network::mojom::URLResponseHeadPtr head,
                               mojo::ScopedDataPipeConsumerHandle body) {
  WebContentsImpl* page = frame_tree_node_->web_contents();
  RenderFrameHostImpl* current = frame_tree_node_->current_frame_host();
  RenderFrameHostImpl* target = current;
  if (frame_tree_node_->IsMainFrame()) {
    SiteInstanceImpl* site_instance = current->site_instance();
    // The pages of some sites (an extension's) share one renderer: a page
    // joins it, unless it is already there.
    BrowserContext* context = page->GetBrowserContext();
    const bool per_site =
        GetBrowserClient()->ShouldUseProcessPerSite(context, DocumentURL()) &&
        GetBrowserClient()->MayShareProcessPerSite(page);
    SiteInstanceImpl* shared =
        per_site ? SiteInstanceImpl::FindForProcessPerSite(context, DocumentURL())
                 : nullptr;
    if (shared && shared != site_instance) {
      const int routing_id = shared->process()->GetNextRoutingID();
      speculative_frame_host_ = std::make_unique<RenderFrameHostImpl>(
          frame_tree_node_, base::WrapRefCounted(shared), routing_id);
      target = speculative_frame_host_.get();
    } else if (!site_instance->HasSite()) {
      site_instance->SetSite(DocumentURL());
      if (per_site) site_instance->RegisterForProcessPerSite();
    } else if (!site_instance->IsSameSiteWithURL(DocumentURL())) {
      // Another site: a frame of its own process takes the document.
      scoped_refptr<SiteInstanceImpl> other =
          SiteInstanceImpl::CreateForURL(page->GetBrowserContext(),
                                         DocumentURL());
      if (per_site) other->RegisterForProcessPerSite();
      const int routing_id = other->process()->GetNextRoutingID();
      speculative_frame_host_ = std::make_unique<RenderFrameHostImpl>(
          frame_tree_node_, std::move(other), routing_id);
      target = speculative_frame_host_.get();
    }
    if (!target->IsRenderFrameLive())
      target->CreateRenderFrame(page->GetOrCreateWebPreferences());
  } else if (!target->IsRenderFrameLive()) {
    // A sub-frame whose renderer end is gone has no one to commit to.
    Fail(net::ERR_ABORTED);
    return;
  }
  committing_frame_host_ = target;

  ContentBrowserClient::NonNetworkURLLoaderFactoryMap subresources;
  GetBrowserClient()->RegisterNonNetworkSubresourceURLLoaderFactories(
      target->GetProcess()->GetID(), target->GetRoutingID(),
      url::Origin::Create(DocumentURL()), &subresources);
  AddDefault(&subresources, "data", &CreateDataURLLoaderFactory);
  // The web's subresources come through a factory of the frame: the
  // network service stamps every request with the frame's origin as the
  // browser knows it, whatever the renderer says.
  const url::Origin document_origin = url::Origin::Create(DocumentURL());
  const blink::web_pref::WebPreferences& prefs =
      page->GetOrCreateWebPreferences();
  FrameFactoryParams frame_params;
  frame_params.process_id = target->GetProcess()->GetID();
  frame_params.routing_id = target->GetRoutingID();
  frame_params.initiator = document_origin.Serialize();
  frame_params.disable_web_security = !prefs.web_security_enabled;
  frame_params.allow_insecure_content = prefs.allow_running_insecure_content;
  frame_params.user_agent = page->GetUserAgentOverride();
  // Documents of the web, and of the application's standard schemes (its
  // own origins, which fetch from the web as pages of the web do), start
  // the network service for their loads.
  const bool loads_from_network =
      DocumentURL().SchemeIsHTTPOrHTTPS() ||
      (DocumentURL().IsStandard() && !DocumentURL().SchemeIsFile());
  for (const char* scheme : {"http", "https"}) {
    if (subresources.count(scheme) || !loads_from_network ||
        !page->GetBrowserContext())
      continue;
    subresources[scheme] = page->GetBrowserContext()
                               ->GetDefaultStoragePartition()
                               ->CreateURLLoaderFactory(frame_params.Make());
  }
  // The others reach it for their WebSockets, once they open one.
  WebSocketFactoryMaker make_web_socket_factory;
  if (page->GetBrowserContext() && !subresources.count("http") &&
      !subresources.count("https")) {
    make_web_socket_factory = base::BindRepeating(
        [](base::WeakPtr<StoragePartition> partition,
           const FrameFactoryParams& params)
            -> mojo::PendingRemote<network::mojom::URLLoaderFactory> {
          if (!partition)
            return {};
          return partition->CreateURLLoaderFactory(params.Make());
        },
        page->GetBrowserContext()->GetDefaultStoragePartition()->GetWeakPtr(),
        frame_params);
  }
  // Local files only for local documents, read as the embedder reads
  // local documents themselves.
  if (DocumentURL().SchemeIsFile() && !subresources.count("file")) {
    ContentBrowserClient::NonNetworkURLLoaderFactoryMap navigation;
    GetBrowserClient()->RegisterNonNetworkNavigationURLLoaderFactories(
        frame_tree_node_->frame_tree_node_id(), &navigation);
    auto file = navigation.find("file");
    if (file != navigation.end() && file->second.is_valid())
      subresources["file"] = std::move(file->second);
    AddDefault(&subresources, "file", &CreateFileURLLoaderFactory);
  }
  target->CommitNavigation(this, std::move(head), std::move(body),
                           CreateSchemeURLLoaderFactory(std::move(subresources),
                                                        std::move(make_web_socket_factory)));
}

void NavigationRequest::DidCommit(RenderFrameHostImpl* frame_host) {
  committed_ = true;
  loader_.reset();
  client_receiver_.reset();
  WebContentsImpl* page = frame_tree_node_->web_contents();
  base::WeakPtr<NavigationRequest> self = weak_factory_.GetWeakPtr();
  // The sub-frames of the old document went with it.
  frame_tree_node_->RemoveAllChildren();
  if (speculative_frame_host_) {
    std::unique_ptr<RenderFrameHostImpl> old =
        frame_tree_node_->SetCurrentFrameHost(std::move(speculative_frame_host_));
    page->RenderFrameHostChanged(old.get(),
                                 frame_tree_node_->current_frame_host());
    old->DeleteRenderFrame();
    old.reset();
  }
  if (!self)
    return;
  // The browser's checks of the frame (storage, moves within the
  // document, its requests) go by the document's own URL.
  frame_host->SetLastCommitted(DocumentURL());
  if (frame_tree_node_->IsMainFrame())
    page->controller().DidCommitMainFrame(*this);
  Finish();
}

void NavigationRequest::RunWithinDocument() {
  WebContentsImpl* page = frame_tree_node_->web_contents();
  RenderFrameHostImpl* host = frame_tree_node_->current_frame_host();
  committing_frame_host_ = host;
  base::WeakPtr<NavigationRequest> self = weak_factory_.GetWeakPtr();
  page->DidStartNavigation(this);
  if (!self)
    return;
  // A handler may have started another document meanwhile; the move then
  // lands in the document the frame still shows.
  if (!params_.renderer_initiated)
    host->NavigateWithinDocument(params_.url, params_.history_offset);
  committed_ = true;
  state_ = State::kFinished;
  host->SetLastCommittedWithinDocument(params_.url);
  if (frame_tree_node_->IsMainFrame())
    page->controller().DidCommitMainFrame(*this);
  page->DidFinishNavigation(this);
}

void NavigationRequest::Fail(int net_error) {
  net_error_ = net_error;
  loader_.reset();
  client_receiver_.reset();
  speculative_frame_host_.reset();
  committing_frame_host_ = nullptr;
  base::WeakPtr<NavigationRequest> self = weak_factory_.GetWeakPtr();
  // A frame whose document waits on its navigation (an <iframe>'s, for its
  // parent's load) hears of the failure.
  if (params_.renderer_initiated)
    frame_tree_node_->current_frame_host()->NavigationFailed(net_error);
  frame_tree_node_->web_contents()->DidFailLoad(
      frame_tree_node_->current_frame_host(), params_.url, net_error);
  if (self)
    Finish();
}

void NavigationRequest::Finish() {
  state_ = State::kFinished;
  // Off the node first, so that the observers see the frame with no
  // navigation under way; destroyed when this returns.
  std::unique_ptr<NavigationRequest> self =
      frame_tree_node_->TakeNavigationRequest();
  frame_tree_node_->web_contents()->DidFinishNavigation(this);
  frame_tree_node_->web_contents()->UpdateLoadingState();
}

int64_t NavigationRequest::GetNavigationId() const {
  return navigation_id_;
}

const GURL& NavigationRequest::DocumentURL() const {
  return params_.base_url_for_data_url.is_valid() ? params_.base_url_for_data_url
                                                  : params_.url;
}

const GURL& NavigationRequest::GetURL() const {
  return params_.url;
}

int NavigationRequest::GetFrameTreeNodeId() const {
  return frame_tree_node_->frame_tree_node_id();
}

bool NavigationRequest::IsInMainFrame() const {
  return frame_tree_node_->IsMainFrame();
}

bool NavigationRequest::IsInPrimaryMainFrame() const {
  return frame_tree_node_->IsMainFrame();
}

bool NavigationRequest::IsSameDocument() const {
  return params_.same_document;
}

bool NavigationRequest::IsRendererInitiated() const {
  return params_.renderer_initiated;
}

bool NavigationRequest::HasCommitted() const {
  return committed_;
}

int NavigationRequest::GetNetErrorCode() const {
  return net_error_;
}

RenderFrameHost* NavigationRequest::GetRenderFrameHost() const {
  return committed_ ? frame_tree_node_->current_frame_host()
                    : committing_frame_host_;
}

WebContents* NavigationRequest::GetWebContents() const {
  return frame_tree_node_->web_contents();
}

std::optional<GlobalRenderFrameHostId> NavigationRequest::GetInitiatorFrameId()
    const {
  return params_.initiator;
}

}  // namespace content
