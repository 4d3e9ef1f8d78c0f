/*
 * Gives the iframes of one document their frames, navigates those frames and takes them away
 * again. The hooks for connection, disconnection and source changes do nothing at once: they queue
 * a step that looks at the iframe again when the DOM call is over, then creates, navigates or
 * removes. The map from iframe to child is the state they share, and an entry in it is what makes
 * a frame count as present. A finished load comes back through ChildLoaded, which fires the
 * iframe's event and lets the parent's own load proceed. Removal detaches a frame immediately but
 * frees it from a posted task.
 */
#include "blink/renderer/core/loader/child_frames.h"

#include <algorithm>
#include <functional>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/post_connection_steps.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"

namespace blink {

namespace {

// The client of a child frame its host did not give one: the child's
// console messages, dialogs and fetches go to the parent's client, and its
// navigations happen in the frame.
class ChildFrameClient : public FrameClient {
 public:
  explicit ChildFrameClient(LocalFrame& parent) : parent_(parent) {}
  void SetFrame(LocalFrame* frame) { frame_ = frame; }

  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override {
    if (FrameClient* client = parent_.client())
      client->AddConsoleMessage(level, message, line, source);
  }
  void RunAlert(const std::string& message) override {
    if (FrameClient* client = parent_.client())
      client->RunAlert(message);
  }
  bool RunConfirm(const std::string& message) override {
    FrameClient* client = parent_.client();
    // With no client the answer is no, as if the dialog had been cancelled. RunBeforeUnloadConfirm
    // answers yes in that case, so a missing client does not hold a navigation back.
    return client && client->RunConfirm(message);
  }
  std::optional<std::string> RunPrompt(
      const std::string& message, const std::string& default_value) override {
    FrameClient* client = parent_.client();
    return client ? client->RunPrompt(message, default_value) : std::nullopt;
  }
  void NavigationRequested(const GURL& url, bool replace) override {
    if (frame_)
      frame_->Loader().StartNavigation(url);
  }
  void ReloadRequested() override {
    if (frame_)
      frame_->Loader().StartNavigation(frame_->url());
  }
  void LayoutInvalidated() override {
    if (FrameClient* client = parent_.client())
      client->LayoutInvalidated();
  }
  void ScheduleAnimationFrame() override {
    if (FrameClient* client = parent_.client())
      client->ScheduleAnimationFrame();
  }
  ResourceFetcher* GetResourceFetcher() override {
    return parent_.Loader().Fetcher();
  }
  bool RunBeforeUnloadConfirm(bool is_reload) override {
    FrameClient* client = parent_.client();
    return !client || client->RunBeforeUnloadConfirm(is_reload);
  }

 private:
  LocalFrame& parent_;
  // Null while the LocalFrame is being constructed, since the client has to exist first. Create
  // sets it right afterwards.
  LocalFrame* frame_ = nullptr;
};

// Strips the fragment: "about:blank#x" gives "about:blank". Without a '#', find returns npos and
// substr keeps the whole string.
std::string WithoutRef(const GURL& url) {
  const std::string& spec = url.possibly_invalid_spec();
  return spec.substr(0, spec.find('#'));
}

// Counts `frame` itself and all its descendants, with an explicit stack in place of recursion.
int CountFrames(LocalFrame& frame) {
  int n = 0;
  std::vector<LocalFrame*> stack{&frame};
  while (!stack.empty()) {
    LocalFrame* f = stack.back();
    stack.pop_back();
    ++n;
    for (LocalFrame* child : f->Children())
      stack.push_back(child);
  }
  return n;
}

// Runs `step` for the iframe's loader at the end of the current DOM call.
void EnqueueStep(DocumentLoader& loader, HTMLIFrameElement& iframe,
                 std::function<void(DocumentLoader&, HTMLIFrameElement&)> step) {
  // The iframe is held by a strong reference, as the DOM call may drop the last other one. The
  // loader is held weakly, and the step is skipped once it has gone or stopped.
  PostConnectionSteps::Enqueue(
      [weak = loader.GetWeakPtr(), ref = scoped_refptr<HTMLIFrameElement>(&iframe),
       step = std::move(step)] {
        if (weak && !weak->IsStopped())
          step(*weak, *ref);
      });
}

}  // namespace

// Members are destroyed in reverse order, so `frame` goes before the `own_client` it points to.
// Keep that order.
struct ChildFrames::Child {
  scoped_refptr<HTMLIFrameElement> owner;
  std::unique_ptr<ChildFrameClient> own_client;
  FrameClient* client = nullptr;
  // The host that gave `client`, told when the frame goes.
  FrameClient* host = nullptr;
  std::unique_ptr<LocalFrame> frame;
  bool first_load_pending = true;
};

ChildFrames::ChildFrames(DocumentLoader& loader) : loader_(loader) {}

ChildFrames::~ChildFrames() {
  DetachAll();
}

void ChildFrames::Connected(HTMLIFrameElement& iframe) {
  EnqueueStep(loader_, iframe, [](DocumentLoader& loader,
                                  HTMLIFrameElement& iframe) {
    // Looked at again here because the same DOM call may have taken the iframe out or moved it to
    // another document since the step was queued.
    if (iframe.isConnected() && &iframe.GetDocument() == &loader.document())
      loader.GetChildFrames().Create(iframe);
  });
}

void ChildFrames::Disconnected(HTMLIFrameElement& iframe) {
  EnqueueStep(loader_, iframe, [](DocumentLoader& loader,
                                  HTMLIFrameElement& iframe) {
    // Moved within the document: the frame stays.
    if (!iframe.isConnected() || &iframe.GetDocument() != &loader.document())
      loader.GetChildFrames().Remove(&iframe);
  });
}

void ChildFrames::SourceChanged(HTMLIFrameElement& iframe) {
  EnqueueStep(loader_, iframe, [](DocumentLoader& loader,
                                  HTMLIFrameElement& iframe) {
    ChildFrames& frames = loader.GetChildFrames();
    auto it = frames.children_.find(&iframe);
    if (it != frames.children_.end())
      frames.Navigate(*it->second);
  });
}

void ChildFrames::Create(HTMLIFrameElement& iframe) {
  // An iframe moved within the document still has its entry, so its connection step ends here and
  // the frame it shows is left alone.
  if (detached_ || children_.count(&iframe))
    return;
  LocalFrame& parent = loader_.frame();
  int depth = 1;
  // The depth the new child would have: 1 under the main frame, 2 under one of its children. A
  // parent at depth 16 gives 17, which is refused. The frame count includes the main frame, so a
  // page with 999 frames gets one more and a page with 1000 gets none.
  for (LocalFrame* f = &parent; f->Parent(); f = f->Parent())
    ++depth;
  if (depth > kMaxDepth || CountFrames(*parent.Top()) >= kMaxFrames) {
    loader_.AddConsoleError(
        "An iframe was left without a frame: frames may nest " +
            std::to_string(kMaxDepth) + " deep, and a page may hold " +
            std::to_string(kMaxFrames) + ".",
        loader_.document().URL());
    return;
  }
  auto child = std::make_unique<Child>();
  child->owner = &iframe;
  FrameClient* host = parent.client();
  child->client = host ? host->CreateChildFrameClient(iframe) : nullptr;
  if (child->client) {
    child->host = host;
  } else {
    child->own_client = std::make_unique<ChildFrameClient>(parent);
    child->client = child->own_client.get();
  }
  child->frame = std::make_unique<LocalFrame>(parent.isolate(), child->client,
                                              &parent, &iframe);
  if (child->own_client)
    child->own_client->SetFrame(child->frame.get());
  Child& raw = *child;
  // ChildLoaded finds a frame only through this map, so the entry has to be there before Navigate
  // starts a load.
  children_[&iframe] = std::move(child);
  Navigate(raw);
}

// Chooses what the frame shows: srcdoc wins over src when both are set, even if it is empty. A
// missing, empty or invalid src falls back to about:blank.
void ChildFrames::Navigate(Child& child) {
  HTMLIFrameElement& iframe = *child.owner;
  FrameLoader& frame_loader = child.frame->Loader();
  if (const std::string* srcdoc = iframe.FastGetAttribute("srcdoc")) {
    frame_loader.LoadSrcdoc(*srcdoc);
    return;
  }
  const std::string* src = iframe.FastGetAttribute("src");
  GURL blank("about:blank");
  GURL url = src && !src->empty() ? iframe.GetDocument().CompleteURL(*src)
                                  : blank;
  // javascript: URLs are not run in frames.
  if (!url.is_valid() || url.SchemeIs("javascript"))
    url = blank;
  if (WithoutRef(url) == "about:blank") {
    FireLoadSoon(child);
    return;
  }
  // Compares with the frame of this document and its ancestors, ignoring fragments: inside a.html,
  // a src of "a.html#part" counts as the same page. The refused child still gets its load event,
  // or the parent would wait for it without end.
  for (LocalFrame* f = &loader_.frame(); f; f = f->Parent()) {
    if (WithoutRef(f->url()) == WithoutRef(url)) {
      loader_.AddConsoleError("An iframe may not show a page that contains it ('" +
                                  url.spec() + "').",
                              loader_.document().URL());
      FireLoadSoon(child);
      return;
    }
  }
  frame_loader.StartNavigation(url);
}

void ChildFrames::FireLoadSoon(Child& child) {
  // Posted rather than fired here, so that the event does not run script inside the caller.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<DocumentLoader> loader,
             scoped_refptr<HTMLIFrameElement> owner, LocalFrame* frame) {
            if (!loader || loader->IsStopped())
              return;
            ChildFrames& frames = loader->GetChildFrames();
            auto it = frames.children_.find(owner.get());
            // By now the iframe may have been removed and inserted again with a new frame.
            // Comparing the frame pointer keeps the old frame's event from ending the new one's
            // first load.
            if (it != frames.children_.end() && it->second->frame.get() == frame)
              frames.ChildLoaded(*frame);
          },
          loader_.GetWeakPtr(), child.owner, child.frame.get()));
}

void ChildFrames::ChildLoaded(LocalFrame& frame) {
  for (auto& [owner, child] : children_) {
    if (child->frame.get() != &frame)
      continue;
    // Cleared before the event and the check below, since CheckCompleted asks HasPendingLoads. The
    // handler may remove the iframe, hence the extra reference, and may change the map, hence the
    // return instead of another turn of the loop.
    child->first_load_pending = false;
    scoped_refptr<HTMLIFrameElement> protect(child->owner);
    DocumentLoader::FireSimpleEvent(*protect, "load");
    loader_.CheckCompleted();
    return;
  }
}

bool ChildFrames::HasPendingLoads() const {
  // Looks at first loads only: a later navigation of a child does not set the flag again. False
  // when there are no children.
  return std::any_of(children_.begin(), children_.end(), [](const auto& entry) {
    return entry.second->first_load_pending;
  });
}

std::vector<LocalFrame*> ChildFrames::Frames() const {
  std::vector<LocalFrame*> frames;
  for (const auto& [owner, child] : children_)
    frames.push_back(child->frame.get());
  return frames;
}

void ChildFrames::Remove(HTMLIFrameElement* iframe) {
  auto it = children_.find(iframe);
  if (it == children_.end())
    return;
  // Taken out of the map before the unload handlers run, so a handler that gets back here finds no
  // entry and the frame is not removed twice.
  std::unique_ptr<Child> child = std::move(it->second);
  children_.erase(it);
  child->frame->Loader().DispatchUnload();
  Destroy(std::move(child));
  // The removed frame may have been the last thing the parent's load was waiting for.
  loader_.CheckCompleted();
}

void ChildFrames::Destroy(std::unique_ptr<Child> child) {
  // Detached now; freed from a task, since a script of the frame may be
  // what removed it and still be running.
  child->frame->Detach();
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](std::unique_ptr<Child> child) {
                       // Both pointers are copied out because the child is destroyed before the
                       // host is told. The frame has then stopped using the client by the time the
                       // host hears of it.
                       FrameClient* host = child->host;
                       FrameClient* client = child->client;
                       child.reset();
                       if (host)
                         host->ChildFrameDetached(client);
                     },
                     std::move(child)));
}

void ChildFrames::DetachAll() {
  // Set first, so that Create makes no new frame from here on. The map is emptied before the loop,
  // so code reached from Detach sees no children.
  detached_ = true;
  auto children = std::move(children_);
  children_.clear();
  for (auto& [owner, child] : children)
    Destroy(std::move(child));
}

}  // namespace blink
