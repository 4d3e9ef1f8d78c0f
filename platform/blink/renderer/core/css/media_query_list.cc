/*
 * Answers matchMedia(): keeps the last answer for a window's query in matches_, and fires a change
 * event when MediaChanged() gets a different one. A list registers with its window when
 * constructed and unregisters when destroyed, unless WindowDestroyed() has cleared window_ before.
 */
#include "blink/renderer/core/css/media_query_list.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

scoped_refptr<MediaQueryList> MediaQueryList::Create(LocalDOMWindow& window,
                                                     const std::string& media) {
  return scoped_refptr<MediaQueryList>(new MediaQueryList(window, media));
}

MediaQueryList::MediaQueryList(LocalDOMWindow& window, const std::string& media)
    : window_(&window), media_(media), matches_(false) {
  // Without this first answer, MediaChanged() would compare with the placeholder false and could
  // report a change that never happened.
  matches_ = Evaluate();
  window_->AddMediaQueryList(this);
}

MediaQueryList::~MediaQueryList() {
  if (window_)
    window_->RemoveMediaQueryList(this);
}

bool MediaQueryList::Evaluate() const {
  // With no window, document or layout, the answer is false.
  Document* document = window_ ? window_->document() : nullptr;
  DocumentLayout* layout = document ? document->Layout() : nullptr;
  return layout && layout->MatchMedia(media_);
}

bool MediaQueryList::matches() {
  matches_ = Evaluate();
  return matches_;
}

void MediaQueryList::MediaChanged() {
  bool now = Evaluate();
  if (now == matches_)
    return;
  matches_ = now;
  scoped_refptr<MediaQueryListEvent> event =
      MediaQueryListEvent::Create(media_, now);
  event->SetTrusted(true);
  DispatchEvent(*event);
}

}  // namespace blink
