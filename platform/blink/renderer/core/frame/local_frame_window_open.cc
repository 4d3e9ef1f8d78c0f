// Frames that open windows, and the proxies of windows in other renderers.
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/string_util.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/remote_window.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

// --- RemoteWindow ------------------------------------------------------------

scoped_refptr<RemoteWindow> RemoteWindow::Create(LocalFrame& frame,
                                                 int window_id) {
  return scoped_refptr<RemoteWindow>(new RemoteWindow(frame, window_id));
}

RemoteWindow::RemoteWindow(LocalFrame& frame, int window_id)
    : frame_(&frame), window_id_(window_id) {}

RemoteWindow::~RemoteWindow() {
  // The location is reference counted and may be held elsewhere, so it is told that its window is
  // gone; setHref() checks `window_` before using it.
  if (location_) location_->WindowGone();
}

void RemoteWindow::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(location_.get());
}

void RemoteWindow::close() {
  if (closed() || !frame_->client()) return;
  frame_->client()->CloseRemoteWindow(window_id_);
}

void RemoteWindow::focus() {
  if (closed() || !frame_->client()) return;
  frame_->client()->FocusRemoteWindow(window_id_);
}

RemoteLocation* RemoteWindow::location() {
  // Made on first use and then kept, so repeated reads give the same object.
  if (!location_) location_ = base::MakeRefCounted<RemoteLocation>(*this);
  return location_.get();
}

void RemoteWindow::PostMessage(std::vector<uint8_t> data,
                               const std::string& target_origin) {
  if (closed() || !frame_->client()) return;
  frame_->client()->PostMessageToRemoteWindow(window_id_, std::move(data),
                                              target_origin);
}

void RemoteWindow::Navigate(const std::string& url, ExceptionState& es) {
  if (closed()) return;
  Document* document = frame_->GetDocument();
  // A relative URL is resolved against the document of the calling frame, not that of the window
  // being navigated, whose location cannot be read from here.
  GURL target = document ? document->CompleteURL(url) : GURL(url);
  if (!target.is_valid()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "'" + url + "' is not a valid URL.");
    return;
  }
  // Script URLs would run in the other window's document: never sent.
  if (target.SchemeIs("javascript")) return;
  if (frame_->client()) frame_->client()->NavigateRemoteWindow(window_id_, target);
}

// Reading throws in every case; the empty string only satisfies the return type. Setting the
// location remains possible through setHref().
std::string RemoteLocation::href(ExceptionState& es) const {
  es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                       "Blocked a frame from reading the location of a "
                       "window in another process.");
  return std::string();
}

void RemoteLocation::setHref(const std::string& url, ExceptionState& es) {
  if (window_) window_->Navigate(url, es);
}

void RemoteLocation::assign(const std::string& url, ExceptionState& es) {
  setHref(url, es);
}

void RemoteLocation::replace(const std::string& url, ExceptionState& es) {
  setHref(url, es);
}

// --- LocalFrame --------------------------------------------------------------

namespace {

// The name of a frame as targets match it: its window's name, else its
// iframe's name attribute.
std::string FrameName(LocalFrame& frame) {
  if (LocalDOMWindow* window = frame.DomWindow();
      window && !window->name().empty()) {
    return window->name();
  }
  if (HTMLIFrameElement* owner = frame.Owner()) {
    if (const std::string* name = owner->FastGetAttribute("name")) return *name;
  }
  return std::string();
}

// Depth first, with a frame compared before its children, so the first match in tree order wins.
// `skip` exempts just that one frame from matching; its children are still searched.
LocalFrame* FindInSubtree(LocalFrame& root, const std::string& name,
                          LocalFrame* skip) {
  if (&root != skip && FrameName(root) == name) return &root;
  for (LocalFrame* child : root.Children()) {
    if (LocalFrame* found = FindInSubtree(*child, name, skip)) return found;
  }
  return nullptr;
}

// Compares whole tokens, without regard to case. This matters for "opener", which a plain
// substring search would also find inside "noopener".
bool HasToken(const std::string& list, const char* token) {
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && base::IsAsciiWhitespace(list[i])) ++i;
    size_t start = i;
    while (i < list.size() && !base::IsAsciiWhitespace(list[i])) ++i;
    // Trailing whitespace leaves an empty token at the end, which is passed over.
    if (i > start &&
        base::EqualsCaseInsensitiveASCII(list.substr(start, i - start), token))
      return true;
  }
  return false;
}

}  // namespace

// Null means that no existing frame fits, which NavigateTarget() answers by opening a window. The
// keywords are tried before names, and _parent in a frame without a parent is the frame itself.
LocalFrame* LocalFrame::FindFrameForTarget(const std::string& target) {
  if (target.empty() || base::EqualsCaseInsensitiveASCII(target, "_self"))
    return this;
  if (base::EqualsCaseInsensitiveASCII(target, "_parent"))
    return parent_ ? parent_ : this;
  if (base::EqualsCaseInsensitiveASCII(target, "_top")) return Top();
  if (base::EqualsCaseInsensitiveASCII(target, "_blank")) return nullptr;
  // Own descendants first, then the rest of the page.
  if (LocalFrame* found = FindInSubtree(*this, target, this)) return found;
  return FindInSubtree(*Top(), target, this);
}

// At most one half of the result is set: the DOM window if the id was attached as a local frame,
// otherwise the proxy. Both are null when nothing was opened or this frame is detached.
LocalFrame::OpenedWindow LocalFrame::OpenWindow(
    const WindowOpenRequest& request) {
  if (detached_ || !client_) return {};
  const int window_id = client_->OpenWindow(request);
  // The request may have run script elsewhere; this frame may be gone.
  if (detached_ || window_id <= 0) return {};
  if (LocalFrame* opened = OpenedLocalWindow(window_id))
    return {opened->DomWindow(), nullptr};
  return {nullptr, RemoteWindowFor(window_id)};
}

void LocalFrame::AttachOpenedWindow(int window_id, LocalFrame& opened) {
  // Only a top-level frame can be attached as an opened window, and never to itself.
  if (detached_ || opened.detached_ || opened.parent_ || &opened == this ||
      window_id <= 0)
    return;
  if (opened.local_opener_) {
    // A window has one opener at a time. The old opener's entry goes first, or its map would keep
    // a pointer that DetachOpenerLinks() on the opened frame no longer clears.
    std::erase_if(opened.local_opener_->opened_local_,
                  [&](const auto& entry) { return entry.second == &opened; });
  }
  opened_local_[window_id] = &opened;
  opened.local_opener_ = this;
  // Still on its empty document: that is of this frame's origin now, and
  // any context made for it so far takes the token that goes with it.
  if (opened.initial_empty_document_ && opened.GetDocument()) {
    // The origin has to change before the token is asked for again below, so that token and origin
    // belong together.
    opened.origin_ = opened.OriginForDocument(opened.GetDocument()->url());
    if (Document* document = GetDocument())
      opened.GetDocument()->SetFallbackBaseURL(document->BaseURL());
    // Dropped so that the SecurityToken() call below does not hand back the one made for the
    // former origin.
    opened.main_world_token_.Reset();
    if (ScriptState* state =
            opened.ExistingScriptState(DOMWrapperWorld::kMainWorldId);
        state && state->ContextIsValid()) {
      v8::HandleScope scope(isolate_);
      state->context()->SetSecurityToken(
          opened.SecurityToken(DOMWrapperWorld::kMainWorldId));
    }
  }
}

LocalFrame* LocalFrame::OpenedLocalWindow(int window_id) const {
  auto it = opened_local_.find(window_id);
  return it == opened_local_.end() ? nullptr : it->second;
}

// The links are plain pointers held on both sides, so both directions are cut: the frames this one
// opened forget it, and its own opener drops its entry. Afterwards neither side points at the
// other.
void LocalFrame::DetachOpenerLinks() {
  for (auto& [id, opened] : opened_local_) {
    if (opened->local_opener_ == this) opened->local_opener_ = nullptr;
  }
  opened_local_.clear();
  if (local_opener_) {
    std::erase_if(local_opener_->opened_local_,
                  [this](const auto& entry) { return entry.second == this; });
    local_opener_ = nullptr;
  }
}

bool LocalFrame::NavigateTarget(const GURL& url, const std::string& target,
                                const std::string& rel, bool is_post,
                                const std::string& content_type,
                                const std::string& body) {
  LocalFrame* frame = FindFrameForTarget(target);
  // False leaves the navigation to the caller; true means it has been dealt with here.
  if (frame == this) return false;
  if (frame) {
    // Another frame of the page loads a GET; a POST into it is not carried
    // across frames, and the form posts where it is rather than into a
    // stray new window of that name.
    if (is_post) return false;
    frame->NavigationRequested(url, false);
    return true;
  }
  // A new window: a target of its own opens no handle back to this page
  // unless the link asks for one (rel=opener).
  WindowOpenRequest request;
  request.url = url;
  // A window opened for _blank stays unnamed; any other target that matched no frame becomes the
  // name of the new window.
  if (!base::EqualsCaseInsensitiveASCII(target, "_blank"))
    request.frame_name = target;
  request.disposition = 3;
  request.user_gesture = ConsumeUserActivation();
  request.no_referrer = HasToken(rel, "noreferrer");
  // An empty rel therefore suppresses the opener, "opener" alone keeps it, and "opener noreferrer"
  // suppresses it again.
  request.opener_suppressed =
      request.no_referrer || HasToken(rel, "noopener") || !HasToken(rel, "opener");
  request.is_post = is_post;
  request.content_type = content_type;
  request.body = body;
  // The result is not looked at: even if no window came of it, the navigation counts as handled
  // and does not fall back to this frame.
  OpenWindow(request);
  return true;
}

void LocalFrame::OpenURLElsewhere(const GURL& url, int disposition) {
  if (!detached_ && client_) client_->OpenURLElsewhere(url, disposition);
}

RemoteWindow* LocalFrame::RemoteWindowFor(int window_id) {
  if (detached_ || window_id <= 0) return nullptr;
  // Looking up an unknown id adds an empty slot, which the next line fills. One proxy is kept per
  // id, so script sees the same object each time and a later SetClosed() reaches it.
  scoped_refptr<RemoteWindow>& remote = remote_windows_[window_id];
  if (!remote) remote = RemoteWindow::Create(*this, window_id);
  return remote.get();
}

void LocalFrame::RemoteWindowClosed(int window_id) {
  auto it = remote_windows_.find(window_id);
  if (it != remote_windows_.end()) it->second->SetClosed();
  if (window_id == opener_window_id_ && it == remote_windows_.end()) {
    // Never asked for yet: it reads as a closed window when it is.
    RemoteWindowFor(window_id)->SetClosed();
  }
}

// Only a frame without a parent has an opener, and its proxy is made when first asked for.
RemoteWindow* LocalFrame::Opener() {
  if (parent_ || opener_window_id_ <= 0) return nullptr;
  return RemoteWindowFor(opener_window_id_);
}

void LocalFrame::SetOpener(int window_id, const std::string& name) {
  // The browser tells main frames only, before their first document.
  if (parent_) return;
  // Ids that are not positive are stored as 0, which Opener() reads as having none.
  opener_window_id_ = window_id > 0 ? window_id : 0;
  opened_name_ = name;
  // The window may not exist yet at this point; the name is kept in `opened_name_` either way.
  if (window_ && !name.empty()) window_->setName(name);
}

void LocalFrame::DeliverRemoteMessage(int source_window_id,
                                      std::vector<uint8_t> data,
                                      const std::string& source_origin,
                                      const std::string& target_origin) {
  if (detached_ || !window_) return;
  // "*" accepts whatever origin the window has. Otherwise serialized origins are compared, so a
  // path in `target_origin` makes no difference.
  if (target_origin != "*") {
    const GURL wanted(target_origin);
    // A message for another origin is dropped without a word.
    if (!wanted.is_valid() ||
        url::Origin::Create(wanted).Serialize() != window_->origin())
      return;
  }
  if (!base::SingleThreadTaskRunner::HasCurrentDefault()) return;
  // The same proxy that Opener() returns for this id, so a script can compare the source of a
  // message with its opener. It is null for an id that is not positive.
  scoped_refptr<RemoteWindow> source(RemoteWindowFor(source_window_id));
  window_->QueueMessageEvent(std::move(source), source_origin, std::move(data));
}

}  // namespace blink
