/*
 * Takes a frame from one document to the next: it fetches or makes up a response, unloads and
 * stops the old document, installs a new one with its own DocumentLoader and hands it the body. A
 * fetched navigation goes from StartNavigation through DidReceiveResponse, which commits, to
 * DidReceiveData and DidFinishLoading. Two guards recur. navigation_id_ rises with each cancel, so
 * a posted task of an overtaken navigation does nothing. Weak pointers are tested again after
 * calls that can run page script, because a handler may remove this very frame.
 */
#include "blink/renderer/core/loader/frame_loader.h"

#include "blink/renderer/core/service_worker/service_worker_container.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/events/page_transition_event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/history.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/child_frames.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

// A missing type counts as HTML, and whatever is neither HTML nor an image, application/json for
// one, is shown as text. The comparison ignores case.
DocumentLoader::Kind KindForMimeType(const std::string& mime_type) {
  std::string type = base::ToLowerASCII(mime_type);
  if (type.empty() || type == "text/html" || type == "application/xhtml+xml")
    return DocumentLoader::Kind::kHTML;
  // rfind with position 0 can match only at the start, so this is a prefix test. image/svg+xml
  // falls under it too.
  if (type.rfind("image/", 0) == 0)
    return DocumentLoader::Kind::kImage;
  return DocumentLoader::Kind::kText;
}

// "about:blank#a" gives "about:blank". With no '#', find returns npos and substr keeps the whole
// string.
std::string WithoutRef(const GURL& url) {
  const std::string& spec = url.possibly_invalid_spec();
  return spec.substr(0, spec.find('#'));
}

// This frame and its descendants, parents before children.
std::vector<LocalFrame*> FrameTree(LocalFrame& root) {
  std::vector<LocalFrame*> frames{&root};
  // By index, because push_back may move the vector's storage and void iterators. The list grows
  // while it is walked, which gives the root, then its children, then theirs.
  for (size_t i = 0; i < frames.size(); ++i) {
    for (LocalFrame* child : frames[i]->Children())
      frames.push_back(child);
  }
  return frames;
}

}  // namespace

FrameLoader::FrameLoader(LocalFrame& frame) : frame_(frame) {}

FrameLoader::~FrameLoader() {
  Detach();
}

// A frame whose client has no fetcher borrows its parent's, and so on upwards; null means that
// none was found up to the top. The parent's answer comes already wrapped in its own blob and
// controller layers.
ResourceFetcher* FrameLoader::Fetcher() const {
  ResourceFetcher* inner = nullptr;
  if (FrameClient* client = frame_.client())
    inner = client->GetResourceFetcher();
  if (!inner && frame_.Parent())
    inner = frame_.Parent()->Loader().Fetcher();
  if (!inner)
    return nullptr;
  // blob: URLs are this renderer's own.
  blob_fetcher_.SetInner(inner);
  // A document's controller answers its loads first.
  if (ResourceFetcher* controlled =
          ServiceWorkerContainer::ControlledFetcher(frame_, &blob_fetcher_))
    return controlled;
  return &blob_fetcher_;
}

// Every new document of the frame comes through here. Null means that the frame is detached,
// perhaps by the old document's unload handlers, and the caller must then touch nothing more.
DocumentLoader* FrameLoader::InstallDocument(const GURL& url,
                                             DocumentLoader::Kind kind,
                                             const std::string& mime_type,
                                             const std::string& charset) {
  if (detached_)
    return nullptr;
  if (document_loader_) {
    // Unload handlers may take this frame down.
    base::WeakPtr<FrameLoader> self = weak_factory_.GetWeakPtr();
    DispatchUnload();
    if (!self || detached_)
      return nullptr;
    // Only after the unload events: Stop() drops the script values, and the handlers need theirs.
    document_loader_->Stop();
  }
  Document* document = frame_.CommitNewDocument(url);
  // The assignment destroys the old loader, so weak pointers to it turn null and late data for it
  // is dropped.
  document_loader_ =
      std::make_unique<DocumentLoader>(frame_, *document, kind, mime_type,
                                       charset);
  if (FrameClient* client = frame_.client())
    client->DidClearWindowObject();
  return document_loader_.get();
}

void FrameLoader::LoadInitialEmptyDocument() {
  InstallDocument(GURL("about:blank"), DocumentLoader::Kind::kEmpty,
                  "text/html", "");
}

DocumentLoader* FrameLoader::CommitNavigation(const ResourceResponse& response) {
  // Overtakes whatever was under way, tasks already posted included. A caller that commits its own
  // fetch has to move the handle out of navigation_ first.
  CancelNavigation();
  return InstallDocument(response.url, KindForMimeType(response.mime_type),
                         response.mime_type, response.charset);
}

DocumentLoader* FrameLoader::CommitNavigation(const ResourceResponse& response,
                                              std::string_view body) {
  DocumentLoader* loader = CommitNavigation(response);
  if (!loader)
    return nullptr;
  // Parsing may run scripts that replace the document or remove the frame, so the loader is
  // reached only through the weak pointer, and the result may be null even after a commit.
  base::WeakPtr<DocumentLoader> weak = loader->GetWeakPtr();
  loader->AppendBody(body);
  if (weak)
    weak->FinishBody(net::OK);
  return weak.get();
}

void FrameLoader::LoadBare(std::string_view markup, const GURL& url,
                           DocumentParserClient* parser_client) {
  CancelNavigation();
  if (DocumentLoader* loader =
          InstallDocument(url, DocumentLoader::Kind::kBare, "text/html", ""))
    loader->ParseText(std::string(markup), parser_client);
}

void FrameLoader::LoadSrcdoc(const std::string& markup) {
  CancelNavigation();
  // From a task, as every navigation of a frame; a later one wins.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<FrameLoader> self, uint64_t id, std::string markup) {
            // The id was bound after the cancel above. If it was 4 then and another navigation has
            // since made it 5, this task leaves the frame alone.
            if (!self || self->navigation_id_ != id)
              return;
            if (DocumentLoader* loader = self->InstallDocument(
                    GURL("about:srcdoc"), DocumentLoader::Kind::kHTML,
                    "text/html", ""))
              loader->ParseText(std::move(markup), loader);
          },
          weak_factory_.GetWeakPtr(), navigation_id_, markup));
}

void FrameLoader::StartNavigation(const GURL& url) {
  // Navigations asked for by unload handlers are ignored, so the one that is being committed wins.
  if (detached_ || in_unload_)
    return;
  CancelNavigation();
  navigation_url_ = url;
  // Neither address is fetched. Both end as an empty about:blank document, and a fragment is
  // dropped with the fixed URL below.
  if (WithoutRef(url) == "about:blank" || WithoutRef(url) == "about:srcdoc") {
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<FrameLoader> self, uint64_t id) {
                         if (!self || self->navigation_id_ != id)
                           return;
                         ResourceResponse response;
                         response.url = GURL("about:blank");
                         response.mime_type = "text/html";
                         self->CommitNavigation(response, "");
                       },
                       weak_factory_.GetWeakPtr(), navigation_id_));
    return;
  }
  ResourceFetcher* fetcher = Fetcher();
  if (!fetcher) {
    // The failure is reported from a task, so the caller is not called back while still inside
    // StartNavigation.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<FrameLoader> self, uint64_t id) {
                         if (self && self->navigation_id_ == id)
                           self->NavigationFailed(net::ERR_NOT_IMPLEMENTED);
                       },
                       weak_factory_.GetWeakPtr(), navigation_id_));
    return;
  }
  ResourceRequest request;
  request.url = url;
  request.destination = frame_.Parent() ? RequestDestination::kIframe
                                        : RequestDestination::kDocument;
  request.initiator = frame_.origin();
  navigation_ = fetcher->Fetch(request, this);
}

// Safe to repeat. The id rises even when nothing is pending, which is what stops tasks that are
// posted but have not run.
void FrameLoader::CancelNavigation() {
  ++navigation_id_;
  navigation_.reset();
  navigation_loader_.reset();
}

void FrameLoader::DidReceiveResponse(const ResourceResponse& response) {
  // The commit unloads the old document: its handlers cannot navigate
  // again meanwhile (in_unload_), and the fetch stays ours. Should they
  // take the frame down, the handle goes with this call.
  base::WeakPtr<FrameLoader> self = weak_factory_.GetWeakPtr();
  // CommitNavigation cancels the current navigation and would reset the handle of the very fetch
  // that is answering now. It is held here and put back once the commit is through.
  std::unique_ptr<FetchHandle> navigation = std::move(navigation_);
  ResourceResponse committed = response;
  if (!committed.url.is_valid())
    committed.url = navigation_url_;
  DocumentLoader* loader = CommitNavigation(committed);
  if (!self || !loader)
    return;
  navigation_ = std::move(navigation);
  navigation_loader_ = loader->GetWeakPtr();
}

void FrameLoader::DidReceiveData(std::string_view data) {
  if (navigation_loader_)
    navigation_loader_->AppendBody(data);
}

void FrameLoader::DidFinishLoading(int net_error) {
  // Kept until this call returns. navigation_ is empty meanwhile, so a navigation started by a
  // script during FinishBody can store its own handle there.
  std::unique_ptr<FetchHandle> navigation = std::move(navigation_);
  base::WeakPtr<DocumentLoader> loader = navigation_loader_;
  navigation_loader_.reset();
  if (loader) {
    loader->FinishBody(net_error);
    return;
  }
  // No loader here means that nothing was committed or that its document is gone. A fetch that
  // ended well without one still counts as failed.
  NavigationFailed(net_error == net::OK ? net::ERR_INVALID_RESPONSE
                                        : net_error);
}

void FrameLoader::NavigationFailed(int net_error) {
  if (detached_)
    return;
  if (FrameClient* client = frame_.client())
    client->DidFailLoad(net_error);
  // The owner's load event comes all the same.
  if (LocalFrame* parent = frame_.Parent()) {
    if (DocumentLoader* parent_loader = parent->Loader().GetDocumentLoader())
      parent_loader->GetChildFrames().ChildLoaded(frame_);
  }
}

// True means that the page may be left. Frames are asked parents first, and the first one that
// wants to stay ends the round, so the user is prompted once at most. With no client to ask,
// leaving is allowed.
bool FrameLoader::DispatchBeforeUnload(bool is_reload) {
  bool stay = false;
  for (LocalFrame* frame : FrameTree(frame_)) {
    DocumentLoader* loader = frame->Loader().GetDocumentLoader();
    if (!loader || loader->IsBare() || loader->IsStopped())
      continue;
    scoped_refptr<BeforeUnloadEvent> event = BeforeUnloadEvent::Create();
    event->SetTrusted(true);
    // The reference keeps the window alive while its own handlers run.
    scoped_refptr<LocalDOMWindow> window(frame->DomWindow());
    window->DispatchEvent(*event);
    if (event->WantsToStay()) {
      stay = true;
      break;
    }
  }
  if (!stay)
    return true;
  FrameClient* client = frame_.client();
  return !client || client->RunBeforeUnloadConfirm(is_reload);
}

void FrameLoader::DispatchUnload() {
  if (!document_loader_ || in_unload_)
    return;
  in_unload_ = true;
  base::WeakPtr<FrameLoader> self = weak_factory_.GetWeakPtr();
  document_loader_->DispatchUnloadEvents();
  // If the handlers destroyed the loader, writing the member would touch freed memory. Detach()
  // voids the pointer as well, and the flag then stays set on a frame that takes no more
  // navigations.
  if (self)
    in_unload_ = false;
}

void FrameLoader::SetPageHidden(bool hidden) {
  if (page_hidden_ == hidden)
    return;
  // Set before the events go out, so handlers that read the page's state see the new one.
  page_hidden_ = hidden;
  for (LocalFrame* frame : FrameTree(frame_)) {
    if (DocumentLoader* loader = frame->Loader().GetDocumentLoader())
      loader->DispatchVisibilityChange();
  }
  // Shown again: the next frame comes at once, not at the hidden pace.
  if (!hidden && frame_.client()) frame_.client()->ScheduleAnimationFrame();
}

// The top frame's flag speaks for the whole page; a child's own flag is not looked at.
bool FrameLoader::IsPageHidden() const {
  LocalFrame* top = frame_.Top();
  return top->Loader().page_hidden_;
}

// From /a#x, a request for /a#y stays in the document, while /a has no fragment and goes to the
// client like any other URL. Nothing is loaded here: the client decides.
void FrameLoader::RequestNavigation(const GURL& url, bool replace) {
  // Only the fragment changes: a move within the document.
  if (url.has_ref() && WithoutRef(url) == WithoutRef(frame_.url())) {
    if (LocalDOMWindow* window = frame_.DomWindow())
      window->history()->NavigateToFragment(url, replace);
    return;
  }
  if (FrameClient* client = frame_.client())
    client->NavigationRequested(url, replace);
}

void FrameLoader::Detach() {
  if (detached_)
    return;
  // Set first, so that a call coming back in during the steps below finds the frame closed.
  // Voiding the weak pointers then tells posted tasks, and callers still on the stack, to stop.
  detached_ = true;
  CancelNavigation();
  weak_factory_.InvalidateWeakPtrs();
  if (document_loader_)
    document_loader_->Stop();
}

}  // namespace blink
