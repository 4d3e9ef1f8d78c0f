/*
 * Holds one page together: its tree of frames, its navigation controller, its observers, its
 * delegate and the view that shows it. Frames and navigation requests report their events here,
 * and the page updates its title, crash, zoom or loading state and passes the events to its
 * observers. ConnectPageView ties the view to the renderer of the current main frame whenever that
 * changes. Closing runs from DispatchBeforeUnload through BeforeUnloadDecided to ClosePage, which
 * asks the delegate from a posted task. Observers and delegates may destroy the page during a
 * call, so longer paths test a weak pointer before going on.
 */
#include "content/browser/web_contents/web_contents_impl.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/task/single_thread_task_runner.h"
#include "base/strings/utf_string_conversions.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/browser/renderer_host/navigation_request.h"
#include "content/browser/renderer_host/page_view.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/renderer_host/render_process_host_impl.h"
#include "content/browser/site_instance_impl.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/browser/web_contents_observer.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace content {

namespace {

// Pages enter in their constructor and leave in their destructor; the list does not own them.
// NoDestructor keeps the list itself alive until the process ends.
std::vector<WebContentsImpl*>& AllPages() {
  static base::NoDestructor<std::vector<WebContentsImpl*>> pages;
  return *pages;
}

// Visits a parent before its children, an order RenderProcessGone relies on to find the topmost
// affected frames.
void ForEachNode(FrameTreeNode* node,
                 const std::function<void(FrameTreeNode*)>& visit) {
  visit(node);
  // A visit may add frames; the ones present now are visited.
  std::vector<FrameTreeNode*> children;
  // Copied after the visit to the node itself, so children added by that visit are included, while
  // siblings added during a child's visit are not.
  for (const std::unique_ptr<FrameTreeNode>& child : node->children())
    children.push_back(child.get());
  for (FrameTreeNode* child : children)
    ForEachNode(child, visit);
}

// Ids start at 1 and are not reused. The counter has no lock, so pages must be made on one thread.
int NextWindowId() {
  static int next = 1;
  return next++;
}

}  // namespace

WebContents::CreateParams::CreateParams() = default;
WebContents::CaptureHandleConfig::CaptureHandleConfig() = default;
WebContents::CaptureHandleConfig::CaptureHandleConfig(
    const CaptureHandleConfig&) = default;
WebContents::CaptureHandleConfig&
WebContents::CaptureHandleConfig::operator=(const CaptureHandleConfig&) =
    default;
WebContents::CaptureHandleConfig::~CaptureHandleConfig() = default;
WebContents::CreateParams::CreateParams(const CreateParams&) = default;
WebContents::CreateParams& WebContents::CreateParams::operator=(
    const CreateParams&) = default;
WebContents::CreateParams::~CreateParams() = default;

// False means the message was not dealt with, and WebContentsImpl then writes it to the log.
bool WebContentsDelegate::DidAddMessageToConsole(
    WebContents* source,
    int level,
    const std::u16string& message,
    int line_number,
    const std::u16string& source_id) {
  return false;
}

// Leaves the page's own answer in force, so BeforeUnloadDecided closes the page exactly when the
// page agreed.
void WebContentsDelegate::BeforeUnloadFired(WebContents* source,
                                            bool proceed,
                                            bool* proceed_to_fire_unload) {
  *proceed_to_fire_unload = proceed;
}

bool WebContentsDelegate::HandleKeyboardEvent(
    WebContents* source,
    const NativeWebKeyboardEvent& event) {
  return false;
}

JavaScriptDialogManager* WebContentsDelegate::GetJavaScriptDialogManager(
    WebContents* source) {
  return nullptr;
}

// The request needs an answer even where the embedder has no pointer lock, so the default refuses
// it.
void WebContentsDelegate::RequestToLockMouse(WebContents* web_contents,
                                             bool user_gesture,
                                             bool last_unlocked_by_target) {
  web_contents->GotResponseToLockMouseRequest(
      blink::PointerLockResult::kUnsupported);
}

// The callback must run even on refusal, or the requester would wait for its answer; the device
// set it gets is empty.
void WebContentsDelegate::RequestMediaAccessPermission(
    WebContents* source,
    const MediaStreamRequest& request,
    MediaResponseCallback callback) {
  std::move(callback).Run(blink::mojom::StreamDevicesSet(),
                          blink::mojom::MediaStreamRequestResult::NOT_SUPPORTED,
                          nullptr);
}

bool WebContentsDelegate::CheckMediaAccessPermission(
    RenderFrameHost* frame,
    const GURL& security_origin,
    blink::mojom::MediaStreamType type) {
  return false;
}

// False keeps the page open. An embedder without a dialog thus cannot close a page that objects
// unless it passes auto_cancel or overrides the decision in BeforeUnloadFired.
void WebContentsDelegate::RunBeforeUnloadDialog(
    WebContents* source,
    base::OnceCallback<void(bool leave)> callback) {
  std::move(callback).Run(false);
}

// static
std::unique_ptr<WebContents> WebContents::Create(const CreateParams& params) {
  return std::make_unique<WebContentsImpl>(params);
}

// static
WebContents* WebContents::FromRenderFrameHost(RenderFrameHost* frame) {
  if (!frame)
    return nullptr;
  return static_cast<RenderFrameHostImpl*>(frame)->web_contents();
}

// static
WebContents* WebContents::FromFrameTreeNodeId(int frame_tree_node_id) {
  FrameTreeNode* node = FrameTreeNode::FromFrameTreeNodeId(frame_tree_node_id);
  return node ? node->web_contents() : nullptr;
}

// static
std::vector<WebContents*> WebContents::GetAllWebContents() {
  // A copy, so pages made or destroyed later do not change it; its pointers are good only while
  // their pages live.
  return std::vector<WebContents*>(AllPages().begin(), AllPages().end());
}

WebContentsObserver::WebContentsObserver(WebContents* web_contents) {
  Observe(web_contents);
}

WebContentsObserver::~WebContentsObserver() {
  Observe(nullptr);
}

// Keeps an observer registered with one page at most: it leaves the old page before joining the
// new. Observing the same page again does nothing, which avoids a second registration, and null
// just stops observing.
void WebContentsObserver::Observe(WebContents* web_contents) {
  if (web_contents == web_contents_)
    return;
  if (web_contents_)
    web_contents_->RemoveObserver(this);
  web_contents_ = web_contents;
  if (web_contents_)
    web_contents_->AddObserver(this);
}

// The page's destructor calls this on observers still registered, so web_contents_ is not null
// here. Clearing it keeps the observer's own destructor from reaching for the dead page.
void WebContentsObserver::ResetWebContents() {
  web_contents_->RemoveObserver(this);
  web_contents_ = nullptr;
}

WebContentsImpl::WebContentsImpl(const CreateParams& params)
    : window_id_(NextWindowId()),
      browser_context_(params.browser_context),
      visibility_(params.initially_hidden ? Visibility::HIDDEN
                                          : Visibility::VISIBLE) {
  AllPages().push_back(this);
  root_ = std::make_unique<FrameTreeNode>(this, nullptr, std::string());
  scoped_refptr<SiteInstanceImpl> site_instance =
      SiteInstanceImpl::Create(browser_context_);
  // Taken in a statement of its own because site_instance is moved in the call below, where the
  // order in which arguments are evaluated is not fixed.
  const int routing_id = site_instance->process()->GetNextRoutingID();
  root_->SetCurrentFrameHost(std::make_unique<RenderFrameHostImpl>(
      root_.get(), std::move(site_instance), routing_id));
}

WebContentsImpl::~WebContentsImpl() {
  // Set first, since the steps below can call back into the page. It makes UpdateLoadingState,
  // UpdateZoom and ConnectPageView return early.
  being_destroyed_ = true;
  DetachFromOuterWebContents();
  DetachInnerPagesAt(-1);
  NotifyRelatedWindowsOfClose();
  // A window may still show the page's view.
  if (page_view_ && page_view_->parent())
    page_view_->parent()->RemoveChildView(page_view_.get());
  // Told while root_ still stands, so observers can still ask about the page's frames.
  for (WebContentsObserver& observer : observers_)
    observer.WebContentsDestroyed();
  // The renderer lets go of the page's frames; what the observers are told
  // of them comes before they stop observing.
  root_->TakeNavigationRequest().reset();
  root_->RemoveAllChildren();
  root_->current_frame_host()->DeleteRenderFrame();
  root_.reset();
  // Comes after the frames are gone, so that observers still hear of each frame's deletion before
  // they are cut off.
  for (WebContentsObserver& observer : observers_)
    observer.ResetWebContents();
  std::erase(AllPages(), this);
}

void WebContentsImpl::AddObserver(WebContentsObserver* observer) {
  observers_.AddObserver(observer);
}

void WebContentsImpl::RemoveObserver(WebContentsObserver* observer) {
  observers_.RemoveObserver(observer);
}

// The node takes ownership of the request, so a raw pointer is kept for Start. The loading state
// is updated in between, which lets observers hear DidStartLoading before anything Start reports.
void WebContentsImpl::Navigate(FrameTreeNode* node,
                               NavigationRequest::Params params) {
  auto request = std::make_unique<NavigationRequest>(node, std::move(params));
  NavigationRequest* started = request.get();
  node->SetNavigationRequest(std::move(request));
  UpdateLoadingState();
  started->Start();
}

void WebContentsImpl::NavigateWithinDocument(
    FrameTreeNode* node,
    NavigationRequest::Params params) {
  params.same_document = true;
  // Lives on the stack and is not set on the node, so it does not count in ComputeIsLoading and
  // leaves a navigation already under way in the frame alone.
  NavigationRequest request(node, std::move(params));
  request.RunWithinDocument();
}

void WebContentsImpl::RenderFrameCreated(RenderFrameHostImpl* frame) {
  // A new main frame ends the crashed state, and the view can be connected now that there is a
  // renderer frame to connect it to.
  if (frame->IsInPrimaryMainFrame()) {
    crashed_ = false;
    ConnectPageView();
    // Before its first document, so that it starts in the right state.
    if (visibility_ != Visibility::VISIBLE)
      frame->SetPageHidden(true);
  }
  for (WebContentsObserver& observer : observers_)
    observer.RenderFrameCreated(frame);
}

void WebContentsImpl::RenderFrameDeleted(RenderFrameHostImpl* frame) {
  for (WebContentsObserver& observer : observers_)
    observer.RenderFrameDeleted(frame);
  // A temporary zoom level belongs to the frame it was set for.
  if (!frame->GetParent())
    HostZoomMap::FrameDeleted(frame->GetGlobalId());
}

void WebContentsImpl::RenderFrameHostChanged(RenderFrameHostImpl* old_host,
                                             RenderFrameHostImpl* new_host) {
  for (WebContentsObserver& observer : observers_)
    observer.RenderFrameHostChanged(old_host, new_host);
}

void WebContentsImpl::FrameDeleted(int frame_tree_node_id) {
  DetachInnerPagesAt(frame_tree_node_id);
  for (WebContentsObserver& observer : observers_)
    observer.FrameDeleted(frame_tree_node_id);
}

void WebContentsImpl::DidStartNavigation(NavigationRequest* request) {
  for (WebContentsObserver& observer : observers_)
    observer.DidStartNavigation(request);
}

void WebContentsImpl::DidRedirectNavigation(NavigationRequest* request) {
  for (WebContentsObserver& observer : observers_)
    observer.DidRedirectNavigation(request);
}

void WebContentsImpl::DidFinishNavigation(NavigationRequest* request) {
  // A main-frame navigation that came to nothing must not leave its entry behind, or GetVisibleURL
  // would go on showing an address that was not reached.
  if (request->IsInMainFrame() && !request->HasCommitted())
    controller_.DiscardNonCommittedEntries();
  if (request->IsInMainFrame() && request->HasCommitted()) {
    // The old document's title must not stay with the new one.
    title_.clear();
    // A cross-site navigation moved the page to another renderer.
    ConnectPageView();
    // Another host may have another zoom level.
    UpdateZoom();
  }
  // Observers come last, so the view, zoom and entries they ask about already fit the outcome.
  for (WebContentsObserver& observer : observers_)
    observer.DidFinishNavigation(request);
}

void WebContentsImpl::DidFailLoad(RenderFrameHostImpl* frame,
                                  const GURL& url,
                                  int net_error) {
  for (WebContentsObserver& observer : observers_)
    observer.DidFailLoad(frame, url, net_error);
}

void WebContentsImpl::DOMContentLoaded(RenderFrameHostImpl* frame) {
  for (WebContentsObserver& observer : observers_)
    observer.DOMContentLoaded(frame);
}

void WebContentsImpl::DidFinishLoad(RenderFrameHostImpl* frame,
                                    const GURL& url) {
  for (WebContentsObserver& observer : observers_)
    observer.DidFinishLoad(frame, url);
  // The second round is for the page's own document. Comparing with the current host leaves out a
  // main frame that has been replaced.
  if (frame->IsInPrimaryMainFrame() &&
      frame == root_->current_frame_host()) {
    for (WebContentsObserver& observer : observers_)
      observer.DocumentOnLoadCompletedInPrimaryMainFrame();
  }
}

void WebContentsImpl::TitleChanged(RenderFrameHostImpl* frame,
                                   const std::u16string& title) {
  // Only the page's own document names the page.
  if (frame != root_->current_frame_host())
    return;
  title_ = title;
  // Set before the entry is handed out, so observers find the new title in it.
  controller_.SetTitle(title);
  NavigationEntry* entry = controller_.GetLastCommittedEntry();
  for (WebContentsObserver& observer : observers_)
    observer.TitleWasSet(entry);
}

void WebContentsImpl::RequestClose(RenderFrameHostImpl* frame) {
  // Only the page's own document may close it; a sub-frame's request (which
  // its renderer never sends) is a forgery.
  if (frame != root_->current_frame_host() || closed_by_page_)
    return;
  // Set before ClosePage, so a page that asks repeatedly posts one close request.
  closed_by_page_ = true;
  ClosePage();
}

void WebContentsImpl::DidAddMessageToConsole(
    RenderFrameHostImpl* frame,
    int level,
    const std::u16string& message,
    int line_number,
    const std::u16string& source_id) {
  // Observers get each message. The delegate comes after them and, by returning true, holds back
  // only the log line.
  for (WebContentsObserver& observer : observers_) {
    observer.OnDidAddMessageToConsole(frame, level, message, line_number,
                                      source_id);
  }
  if (delegate_ && delegate_->DidAddMessageToConsole(this, level, message,
                                                     line_number, source_id)) {
    return;
  }
  VLOG(1) << "CONSOLE(" << line_number << ") \""
          << base::UTF16ToUTF8(message)
          << "\", source: " << base::UTF16ToUTF8(source_id);
}

// Finds the topmost frames the dead process hosted, clears what hangs below them, then tells
// observers. Say the main frame and a grandchild are in process 1 and the child between them in
// process 2. If process 1 dies, only the main frame is listed and both others go with its
// children. If process 2 dies, only the child is listed, the grandchild goes with it, and the page
// does not count as crashed.
void WebContentsImpl::RenderProcessGone(
    RenderProcessHostImpl* process,
    const ChildProcessTerminationInfo& termination) {
  base::WeakPtr<WebContentsImpl> self = GetWeakPtr();
  // Frames of the process lose their renderer end; their sub-frames (in the
  // same process) go altogether.
  std::vector<FrameTreeNode*> affected;
  // Frames are only collected during the walk and changed after it, since the walk holds raw
  // pointers to the children it has yet to visit.
  ForEachNode(root_.get(), [&](FrameTreeNode* node) {
    RenderFrameHostImpl* frame = node->current_frame_host();
    if (frame && frame->process() == process) {
      const bool ancestor_affected =
          std::any_of(affected.begin(), affected.end(),
                      [node](FrameTreeNode* other) {
                        for (FrameTreeNode* up = node->parent(); up;
                             up = up->parent()) {
                          if (up == other)
                            return true;
                        }
                        return false;
                      });
      if (!ancestor_affected)
        affected.push_back(node);
    }
  });
  for (FrameTreeNode* node : affected) {
    // Dropping a request can reach code that destroys the page, so self is tested before the node
    // is used again.
    node->TakeNavigationRequest().reset();
    if (!self)
      return;
    node->RemoveAllChildren();
    node->current_frame_host()->RenderProcessGone();
    if (!self)
      return;
  }
  // Worked out before the observers run, because one of them may destroy the page and root_ with
  // it.
  const bool main_frame_gone =
      root_->current_frame_host()->process() == process;
  if (main_frame_gone) {
    // Stored before the observers are told, so that IsCrashed and GetCrashedStatus already give
    // the new state.
    crashed_ = true;
    crashed_status_ = termination.status;
  }
  for (WebContentsObserver& observer : observers_)
    observer.RenderProcessGone(process, termination.status);
  // The first round may have destroyed the page, hence the second look at self.
  if (main_frame_gone && self) {
    for (WebContentsObserver& observer : observers_)
      observer.PrimaryMainFrameRenderProcessGone(termination.status);
  }
  if (self)
    UpdateLoadingState();
}

void WebContentsImpl::RendererUnresponsive(
    RenderProcessHostImpl* process,
    base::RepeatingClosure hang_monitor_restarter) {
  for (WebContentsObserver& observer : observers_)
    observer.OnRendererUnresponsive(process);
  if (delegate_)
    delegate_->RendererUnresponsive(this, process, hang_monitor_restarter);
}

void WebContentsImpl::RendererResponsive(RenderProcessHostImpl* process) {
  for (WebContentsObserver& observer : observers_)
    observer.OnRendererResponsive(process);
  if (delegate_)
    delegate_->RendererResponsive(this, process);
}

// One busy frame is enough: either a navigation is pending in it or its current document is still
// loading. A slow sub-frame therefore keeps the whole page loading.
bool WebContentsImpl::ComputeIsLoading() {
  bool loading = false;
  ForEachNode(root_.get(), [&](FrameTreeNode* node) {
    if (node->navigation_request() ||
        (node->current_frame_host() &&
         node->current_frame_host()->IsDocumentLoading())) {
      loading = true;
    }
  });
  return loading;
}

void WebContentsImpl::UpdateLoadingState() {
  if (being_destroyed_)
    return;
  const bool loading = ComputeIsLoading();
  // Only changes are reported. If a second frame starts while the first is loading, observers hear
  // nothing, and DidStopLoading comes when the last one is done.
  if (loading == is_loading_)
    return;
  // Stored before the observers run, so IsLoading agrees with what they are told and a nested call
  // finds nothing to do.
  is_loading_ = loading;
  for (WebContentsObserver& observer : observers_) {
    if (loading)
      observer.DidStartLoading();
    else
      observer.DidStopLoading();
  }
}

BrowserContext* WebContentsImpl::GetBrowserContext() {
  return browser_context_;
}

RenderFrameHost* WebContentsImpl::GetPrimaryMainFrame() {
  return root_->current_frame_host();
}

void WebContentsImpl::ForEachRenderFrameHost(
    const std::function<void(RenderFrameHost*)>& on_frame) {
  // A node can be without a current host, and such nodes are passed over.
  ForEachNode(root_.get(), [&](FrameTreeNode* node) {
    if (node->current_frame_host())
      on_frame(node->current_frame_host());
  });
}

// Builds the view on first use and returns the same one afterwards. The page owns it, which is why
// some callbacks may hold the page Unretained; the others use weak pointers and do nothing once
// the page is gone.
views::View* WebContentsImpl::GetPageView() {
  if (!page_view_) {
    page_view_ = std::make_unique<PageView>();
    // The page keeps its view: a widget showing it only borrows it.
    page_view_->set_owned_by_client();
    page_view_->set_user_activation_callback(base::BindRepeating(
        &WebContentsImpl::NotifyUserActivation, base::Unretained(this)));
    page_view_->set_zoom_callback(base::BindRepeating(
        [](base::WeakPtr<WebContentsImpl> page, bool zoom_in) {
          if (page && page->delegate_)
            page->delegate_->ContentsZoomChange(zoom_in);
        },
        weak_factory_.GetWeakPtr()));
    // True only when the delegate reports the key as HANDLED; without a delegate or page the
    // answer is false.
    page_view_->set_pre_key_callback(base::BindRepeating(
        [](base::WeakPtr<WebContentsImpl> page,
           const NativeWebKeyboardEvent& event) {
          return page && page->delegate_ &&
                 page->delegate_->PreHandleKeyboardEvent(page.get(), event) ==
                     KeyboardEventProcessingResult::HANDLED;
        },
        weak_factory_.GetWeakPtr()));
    page_view_->set_unhandled_key_callback(base::BindRepeating(
        [](base::WeakPtr<WebContentsImpl> page,
           const NativeWebKeyboardEvent& event) {
          // An event marked skip_if_unhandled ends here and is not offered to the delegate.
          if (page && page->delegate_ && !event.skip_if_unhandled)
            page->delegate_->HandleKeyboardEvent(page.get(), event);
        },
        weak_factory_.GetWeakPtr()));
    page_view_->set_focus_callback(base::BindRepeating(
        [](base::WeakPtr<WebContentsImpl> page, bool focused) {
          if (!page || page->being_destroyed_) return;
          // Observers hear only of real changes, but the main frame is told each time, even when
          // the value is the same.
          const bool changed = page->page_focused_ != focused;
          page->page_focused_ = focused;
          if (changed) {
            // An observer may destroy the page, so a weak copy is tested after the loop and before
            // the frame is touched.
            base::WeakPtr<WebContentsImpl> alive = page;
            for (WebContentsObserver& observer : page->observers_) {
              if (focused)
                observer.OnWebContentsFocused();
              else
                observer.OnWebContentsLostFocus();
            }
            if (!alive || alive->being_destroyed_) return;
          }
          if (auto* frame = static_cast<RenderFrameHostImpl*>(
                  page->GetPrimaryMainFrame()))
            frame->SetPageFocus(focused);
          if (focused) page->TellOuterPageOfFocus();
        },
        weak_factory_.GetWeakPtr()));
    page_view_->set_pointer_lock_lost_callback(base::BindRepeating(
        &WebContentsImpl::PointerLockEnded, base::Unretained(this), false));
    // Both calls return early without a view, so they must come after page_view_ is set.
    // ConnectPageView also does nothing until the main frame is live; RenderFrameCreated then
    // calls it again.
    UpdateZoom();
    ConnectPageView();
  }
  return page_view_.get();
}

RenderWidgetHostView* WebContentsImpl::GetRenderWidgetHostView() {
  GetPageView();
  return page_view_.get();
}

// May be called at any time: it does nothing without a view or a live main frame, or when the view
// is already connected to that frame.
void WebContentsImpl::ConnectPageView() {
  if (!page_view_ || being_destroyed_)
    return;
  RenderFrameHostImpl* frame = root_->current_frame_host();
  if (!frame || !frame->IsRenderFrameLive())
    return;
  // Both parts matter. A new main frame has another id, and the same frame must be connected again
  // if its connection was lost.
  if (page_view_->is_connected() && page_view_frame_ == frame->GetGlobalId())
    return;
  // A lock belongs to the document that had it.
  if (page_view_->pointer_locked()) {
    page_view_->UnlockPointer();
    PointerLockEnded(false);
  }
  page_view_frame_ = frame->GetGlobalId();
  // The new document learns whether its page has the keyboard.
  if (page_focused_) frame->SetPageFocus(true);
  // The page makes both pipes. The view takes the browser ends first and the renderer ends are
  // sent afterwards, so what the renderer sends at once already has a bound end to arrive at.
  mojo::AssociatedRemote<blink::mojom::FrameWidgetConnector> connector;
  frame->GetRemoteAssociatedInterfaces()->GetInterface(&connector);
  mojo::PendingRemote<blink::mojom::FrameWidget> widget;
  mojo::PendingRemote<blink::mojom::FrameWidgetHost> host;
  auto widget_receiver = widget.InitWithNewPipeAndPassReceiver();
  page_view_->Bind(std::move(widget), host.InitWithNewPipeAndPassReceiver());
  connector->Connect(std::move(widget_receiver), std::move(host));
  // What the page view finds wrong is the renderer's doing: it ends.
  page_view_->set_bad_message_callback(base::BindRepeating(
      [](GlobalRenderFrameHostId id, const std::string& reason) {
        auto* frame =
            static_cast<RenderFrameHostImpl*>(RenderFrameHost::FromID(id));
        if (frame && frame->process())
          frame->process()->ShutdownForBadMessage(reason);
      },
      page_view_frame_));
}

void WebContentsImpl::UpdateZoom() {
  if (!page_view_ || being_destroyed_)
    return;
  // The zoom map keeps levels while the view wants a factor, hence the conversion.
  page_view_->SetZoomFactor(HostZoomMap::ZoomLevelToZoomFactor(
      HostZoomMap::GetZoomLevel(this)));
  // Inner pages are placed after the new factor is set, since zooming moves the area they are
  // shown in.
  PlaceInnerPages();
}

NavigationController& WebContentsImpl::GetController() {
  return controller_;
}

WebContentsDelegate* WebContentsImpl::GetDelegate() {
  return delegate_;
}

void WebContentsImpl::SetDelegate(WebContentsDelegate* delegate) {
  delegate_ = delegate;
}

const GURL& WebContentsImpl::GetLastCommittedURL() {
  return root_->current_frame_host()->GetLastCommittedURL();
}

// While a navigation is pending this is its target, and otherwise the committed address. After a
// navigation fails, DidFinishNavigation discards the pending entry and the old address is back.
const GURL& WebContentsImpl::GetVisibleURL() {
  if (NavigationEntry* pending = controller_.GetPendingEntry())
    return pending->GetURL();
  return GetLastCommittedURL();
}

const std::u16string& WebContentsImpl::GetTitle() {
  if (NavigationEntry* entry = controller_.GetLastCommittedEntry()) {
    // The title is copied into title_ so that the reference returned has something lasting to
    // refer to. It is good until the title next changes, so callers that keep it must copy it.
    title_ = entry->GetTitleForDisplay();
    return title_;
  }
  static const base::NoDestructor<std::u16string> empty;
  return *empty;
}

bool WebContentsImpl::IsLoading() {
  return is_loading_;
}

// Narrower than IsLoading: only a navigation of the main frame counts, not one in a sub-frame or a
// document still loading.
bool WebContentsImpl::ShouldShowLoadingUI() {
  return root_->navigation_request() != nullptr;
}

bool WebContentsImpl::IsWaitingForResponse() {
  NavigationRequest* request = root_->navigation_request();
  return request && request->waiting_for_response();
}

void WebContentsImpl::Stop() {
  base::WeakPtr<WebContentsImpl> self = GetWeakPtr();
  ForEachNode(root_.get(), [&](FrameTreeNode* node) {
    if (self)
      node->TakeNavigationRequest().reset();
  });
  if (self)
    UpdateLoadingState();
}

bool WebContentsImpl::IsCrashed() {
  return crashed_;
}

base::TerminationStatus WebContentsImpl::GetCrashedStatus() {
  // crashed_status_ keeps its old value after a recovery, so it is read only while crashed_ is
  // set.
  return crashed_ ? crashed_status_ : base::TERMINATION_STATUS_STILL_RUNNING;
}

const blink::web_pref::WebPreferences&
WebContentsImpl::GetOrCreateWebPreferences() {
  if (!web_preferences_) {
    // Created with defaults first, so the embedder changes only what it cares about. The result is
    // kept until OnWebPreferencesChanged.
    web_preferences_.emplace();
    GetBrowserClient()->OverrideWebkitPrefs(this, &*web_preferences_);
  }
  return *web_preferences_;
}

void WebContentsImpl::OnWebPreferencesChanged() {
  // Only drops the stored copy; the next GetOrCreateWebPreferences builds a new one. References
  // handed out earlier are void from here on.
  web_preferences_.reset();
}

Visibility WebContentsImpl::GetVisibility() {
  return visibility_;
}

void WebContentsImpl::WasShown() {
  UpdateVisibility(Visibility::VISIBLE);
}

void WebContentsImpl::WasHidden() {
  UpdateVisibility(Visibility::HIDDEN);
}

void WebContentsImpl::WasOccluded() {
  UpdateVisibility(Visibility::OCCLUDED);
}

// To the renderer an occluded page is a hidden one. Going from VISIBLE to OCCLUDED sends
// SetPageHidden(true), while going on from OCCLUDED to HIDDEN just records the new value.
void WebContentsImpl::UpdateVisibility(Visibility visibility) {
  const bool was_hidden = visibility_ != Visibility::VISIBLE;
  const bool hidden = visibility != Visibility::VISIBLE;
  visibility_ = visibility;
  if (was_hidden == hidden)
    return;
  RenderFrameHostImpl* current = root_->current_frame_host();
  current->SetPageHidden(hidden);
  // A main frame being made in another process for a navigation.
  if (NavigationRequest* request = root_->navigation_request()) {
    // This host is not the current one yet, so the call above misses it and it would otherwise
    // commit with the old state.
    RenderFrameHostImpl* committing = request->committing_frame_host();
    if (committing && committing != current)
      committing->SetPageHidden(hidden);
  }
}

bool WebContentsImpl::IsBeingDestroyed() {
  return being_destroyed_;
}

// Without a live renderer frame there is no script to ask, and the page can be closed directly.
bool WebContentsImpl::NeedToFireBeforeUnloadOrUnloadEvents() {
  RenderFrameHostImpl* frame = root_->current_frame_host();
  return !being_destroyed_ && frame && frame->IsRenderFrameLive();
}

void WebContentsImpl::DispatchBeforeUnload(bool auto_cancel) {
  if (being_destroyed_)
    return;
  // The answer comes later from the renderer, so the callback holds the page weakly and is dropped
  // if the page is gone by then.
  root_->current_frame_host()->DispatchBeforeUnload(
      /*is_reload=*/false,
      base::BindOnce(&WebContentsImpl::BeforeUnloadAnswered, GetWeakPtr(),
                     auto_cancel));
}

void WebContentsImpl::BeforeUnloadAnswered(bool auto_cancel, bool proceed) {
  // The dialog is needed only when the page objects, the caller did not ask for auto_cancel and a
  // delegate can show it. With auto_cancel an objection counts as final, and the page stays open
  // unless the delegate overrules it.
  if (proceed || auto_cancel || !delegate_) {
    BeforeUnloadDecided(proceed);
    return;
  }
  delegate_->RunBeforeUnloadDialog(
      this, base::BindOnce(&WebContentsImpl::BeforeUnloadDecided, GetWeakPtr()));
}

// Reached with or without a dialog. The delegate may change the decision through
// proceed_to_fire_unload, and that value, not proceed, decides whether the page closes.
void WebContentsImpl::BeforeUnloadDecided(bool proceed) {
  base::WeakPtr<WebContentsImpl> self = GetWeakPtr();
  bool proceed_to_fire_unload = proceed;
  if (delegate_)
    delegate_->BeforeUnloadFired(this, proceed, &proceed_to_fire_unload);
  // BeforeUnloadFired may have destroyed the page, or begun to, so this is tested before any
  // member is used.
  if (!self || being_destroyed_)
    return;
  if (proceed_to_fire_unload) {
    ClosePage();
    return;
  }
  for (WebContentsObserver& observer : observers_)
    observer.BeforeUnloadDialogCancelled();
}

void WebContentsImpl::ClosePage() {
  // The close request comes after the caller's own work, as it would after
  // the renderer's unload.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<WebContentsImpl> self) {
                       // Tested when the task runs, since the page may be gone or have lost its
                       // delegate since it was posted. Without a delegate the page stays open.
                       if (self && !self->being_destroyed_ && self->delegate_)
                         self->delegate_->CloseContents(self.get());
                     },
                     GetWeakPtr()));
}

}  // namespace content
