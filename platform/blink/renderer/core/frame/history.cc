/*
 * Keeps a document's list of same-document entries and moves a current index through it. Pushes
 * and fragment changes cut off the entries ahead, append one, update the document's URL and report
 * to the frame's client through DidNavigate. Script traversal is posted as a task that ends in
 * Traverse, while the host's own moves run at once with reporting switched off. Each change of
 * entry also drops the per-world state cache, which belongs to the current entry alone.
 */
#include "blink/renderer/core/frame/history.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "url/origin.h"

namespace blink {

// The first entry is made here, so entries_ is never empty and current_ always has something to
// index, even when the window has no document yet.
History::History(LocalDOMWindow& window) : window_(&window) {
  GURL url = window.document() ? window.document()->url() : GURL();
  entries_.push_back({url, {}});
}

History::~History() = default;

// Reports the cached values to the visitor, since they are script values held from C++.
void History::Trace(ScriptWrappableVisitor& visitor) const {
  for (const auto& [world, value] : state_cache_)
    visitor.Trace(*value);
}

const std::vector<uint8_t>& History::state() const {
  return entries_[current_].state;
}

// Returns a default-constructed value on a world's first request; nothing is deserialized here.
// The values sit behind unique_ptr, so a returned reference survives growth of the vector, but not
// ClearStateCache.
ScriptValueRef& History::StateForWorld(DOMWrapperWorld* world) {
  for (auto& [w, value] : state_cache_) {
    if (w == world)
      return *value;
  }
  state_cache_.emplace_back(world, std::make_unique<ScriptValueRef>());
  return *state_cache_.back().second;
}

void History::ClearStateCache() {
  state_cache_.clear();
}

// Reads the window's document without a null check, so callers must make sure it exists, as
// PushState does.
bool History::CanChangeToURL(const GURL& target) const {
  if (!target.is_valid())
    return false;
  const GURL& current = window_->document()->url();
  // A file: document with universal access may move among file: URLs.
  LocalFrame* frame = window_->frame();
  if (current.SchemeIsFile() && frame &&
      frame->GetSettings().allow_universal_access_from_file_urls) {
    return target.SchemeIsFile();
  }
  url::Origin origin = url::Origin::Create(current);
  // An opaque origin matches no separately created one, so only the document's exact present URL
  // is accepted.
  if (origin.opaque())
    return target.spec() == current.spec();
  return origin.IsSameOriginWith(target);
}

// The URL is checked before anything changes, so a refused call throws and leaves the entries and
// the document as they were. An empty url keeps the document's present one. No event is fired
// here.
void History::PushState(std::vector<uint8_t> state, const std::string& url,
                        bool replace, ExceptionState& es) {
  if (!window_ || !window_->document())
    return;
  Document& document = *window_->document();
  GURL target = document.url();
  if (!url.empty()) {
    target = ResolveURL(document.url(), url);
    url::Origin origin = url::Origin::Create(document.url());
    if (!CanChangeToURL(target)) {
      es.ThrowDOMException(
          DOMExceptionCode::kSecurityError,
          "A history state object with URL '" +
              target.possibly_invalid_spec() +
              "' cannot be created in a document with origin '" +
              origin.Serialize() + "' and URL '" + document.URL() + "'.");
      return;
    }
  }
  if (replace) {
    entries_[current_] = {target, std::move(state)};
  } else {
    // Drops the entries ahead of the current one: with 4 entries and current_ 1, the list shrinks
    // to 2, grows to 3 and current_ becomes 2.
    entries_.resize(current_ + 1);
    entries_.push_back({target, std::move(state)});
    current_ = entries_.size() - 1;
  }
  ClearStateCache();
  document.SetURL(target);
  // Offset 0 marks a new or replaced entry; Traverse reports nonzero offsets.
  DidNavigate(target, replace, 0);
}

void History::DidNavigate(const GURL& url, bool replace, int history_offset) {
  if (navigating_from_host_ || !window_ || !window_->frame())
    return;
  if (FrameClient* client = window_->frame()->client())
    client->DidNavigateWithinDocument(url, replace, history_offset);
}

void History::NavigateFromHost(const GURL& url, int history_offset) {
  if (!window_ || !window_->document())
    return;
  // Both branches reach DidNavigate before returning, and it does nothing while this is set.
  navigating_from_host_ = true;
  if (history_offset == 0) {
    NavigateToFragment(url, false);
  } else {
    // Signed arithmetic lets entry 0 with offset -1 give -1 instead of wrapping. A target out of
    // range is ignored here, whereas go() passes it to the host.
    const long target = static_cast<long>(current_) + history_offset;
    if (target >= 0 && target < static_cast<long>(entries_.size()))
      Traverse(static_cast<int>(target));
  }
  navigating_from_host_ = false;
}

void History::NavigateToFragment(const GURL& url, bool replace) {
  if (!window_ || !window_->document())
    return;
  Document& document = *window_->document();
  // Saved before SetURL replaces it, because hashchange needs both URLs.
  std::string old_url = document.URL();
  if (replace) {
    entries_[current_] = {url, {}};
  } else {
    entries_.resize(current_ + 1);
    entries_.push_back({url, {}});
    current_ = entries_.size() - 1;
  }
  ClearStateCache();
  document.SetURL(url);
  DidNavigate(url, replace, 0);
  if (!base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  // The event waits for a later task, so the caller finishes first. The task holds a reference to
  // the window and its own copies of the strings.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<LocalDOMWindow> window, std::string from,
                        std::string to) { FireHashChange(*window, from, to); },
                     scoped_refptr<LocalDOMWindow>(window_), old_url,
                     url.spec()));
}

void History::go(int delta) {
  if (!window_ || delta == 0 || !base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  // With 3 entries and current_ 2, go(-1) targets 1 and stays in this document, while go(1) gives
  // 3 and goes to the host.
  long target = static_cast<long>(current_) + delta;
  if (target < 0 || target >= static_cast<long>(entries_.size())) {
    // Entries of other documents: the host's session history holds them
    // (and this document's, so the offset is the same there).
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](scoped_refptr<LocalDOMWindow> window, int delta) {
                         // Only while the document is still the frame's.
                         LocalFrame* frame = window->frame();
                         if (frame && frame->DomWindow() == window.get() &&
                             frame->client())
                           frame->client()->GoToHistoryOffset(delta);
                       },
                       scoped_refptr<LocalDOMWindow>(window_), delta));
    return;
  }
  // Keeps this object alive until the task has run.
  scoped_refptr<History> protect(this);
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<History> history, size_t index) {
                       history->Traverse(static_cast<int>(index));
                     },
                     protect, static_cast<size_t>(target)));
}

// The upper bound is tested again because entries may vanish before the task runs: go(2) from
// entry 0 of 3 targets 2, but a pushState in between leaves only 2 entries. Callers rule out
// negative indexes.
void History::Traverse(int index) {
  if (!window_ || !window_->document() || !window_->frame() ||
      index >= static_cast<int>(entries_.size()))
    return;
  // Event listeners run script that could release the window, so a local reference holds it until
  // the end.
  scoped_refptr<LocalDOMWindow> window(window_);
  Document& document = *window->document();
  std::string old_url = document.URL();
  // Must be taken before current_ moves: from entry 3 to entry 1 it is -2.
  const int offset = index - static_cast<int>(current_);
  current_ = static_cast<size_t>(index);
  ClearStateCache();
  const Entry& entry = entries_[current_];
  document.SetURL(entry.url);
  if (offset != 0)
    DidNavigate(entry.url, false, offset);
  scoped_refptr<PopStateEvent> popstate = PopStateEvent::Create("popstate", {});
  popstate->SetTrusted(true);
  popstate->serialized_state() = entry.state;
  window->DispatchEvent(*popstate);
  // Without a '#', find returns npos and substr keeps the whole string. So /p and /p#a compare
  // equal and fire hashchange, while /p and /q do not.
  auto without_ref = [](const std::string& spec) {
    return spec.substr(0, spec.find('#'));
  };
  std::string new_url = entry.url.spec();
  if (old_url != new_url && without_ref(old_url) == without_ref(new_url))
    FireHashChange(*window, old_url, new_url);
}

void History::FireHashChange(LocalDOMWindow& window, const std::string& from,
                             const std::string& to) {
  HashChangeEventInit init;
  init.old_url = from;
  init.new_url = to;
  scoped_refptr<HashChangeEvent> event = HashChangeEvent::Create("hashchange", init);
  event->SetTrusted(true);
  window.DispatchEvent(*event);
}

}  // namespace blink
