/*
 * Derives pointer events from mouse events for the one mouse pointer, and tracks which element has
 * captured that pointer in each document. Set() and Release() only change the pending element;
 * Dispatch() makes it current, firing the capture events, both before and after it sends the
 * pointer event. The shared state is a map keyed by document, whose entry pointerdown arms and
 * pointerup erases, so a capture lasts no longer than one press.
 */
#include "blink/renderer/core/events/pointer_event.h"

#include <map>

#include "base/no_destructor.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

namespace {

// When both elements are equal no change is due; a null `pending` beside a set `current` means a
// release is waiting to be carried out.
struct CaptureState {
  // The element holding the capture, and the one asked to take it next
  // (it takes it before the pointer's next event).
  scoped_refptr<Element> current;
  scoped_refptr<Element> pending;
  bool buttons_down = false;
};

// Per document; an entry goes when its capture does.
std::map<const Document*, CaptureState>& States() {
  static base::NoDestructor<std::map<const Document*, CaptureState>> states;
  return *states;
}

void FireCaptureEvent(const char* type, Element& element) {
  PointerEventInit init;
  init.bubbles = true;
  init.composed = true;
  init.pointer_id = PointerEvent::kMousePointerId;
  init.pointer_type = "mouse";
  init.is_primary = true;
  scoped_refptr<PointerEvent> event = PointerEvent::Create(type, init);
  event->SetTrusted(true);
  element.DispatchEvent(*event);
}

// Moves the capture to the pending element, with its events.
void ProcessPendingCapture(const Document* document) {
  auto it = States().find(document);
  if (it == States().end())
    return;
  CaptureState& state = it->second;
  // Also stops a second pass from firing the events again once the move is done.
  if (state.pending == state.current)
    return;
  // The handlers run below can change or erase the map entry, so both elements are held locally,
  // `current` is updated first, and `state` is not touched after the first event. With A current
  // and B pending, A hears of the loss before B hears of the gain.
  scoped_refptr<Element> old = state.current;
  scoped_refptr<Element> next = state.pending;
  state.current = next;
  if (old && old->isConnected())
    FireCaptureEvent("lostpointercapture", *old);
  if (next && next->isConnected())
    FireCaptureEvent("gotpointercapture", *next);
}

}  // namespace

PointerEvent::PointerEvent(const std::string& type, const PointerEventInit& init)
    : MouseEvent(type, init), pointer_(init) {
  // MouseEvent was already given both through `init`, and no getter here reads them from
  // `pointer_`, so this copy does not hold them as well.
  pointer_.related_target = nullptr;
  pointer_.view = nullptr;
}

scoped_refptr<PointerEvent> PointerEvent::Create(const std::string& type,
                                                 const PointerEventInit& init) {
  return scoped_refptr<PointerEvent>(new PointerEvent(type, init));
}

// A type outside the table, such as "click", gives an empty string and leaves both output flags
// untouched, so callers must initialise them.
std::string PointerEvent::ForMouseEvent(const std::string& mouse_type,
                                        bool* bubbles, bool* cancelable) {
  struct Entry {
    const char* mouse;
    const char* pointer;
    bool bubbles;
    bool cancelable;
  };
  static const Entry kEntries[] = {
      {"mousedown", "pointerdown", true, true},
      {"mouseup", "pointerup", true, true},
      {"mousemove", "pointermove", true, true},
      {"mouseover", "pointerover", true, true},
      {"mouseout", "pointerout", true, true},
      {"mouseenter", "pointerenter", false, false},
      {"mouseleave", "pointerleave", false, false},
  };
  for (const Entry& entry : kEntries) {
    if (mouse_type == entry.mouse) {
      *bubbles = entry.bubbles;
      *cancelable = entry.cancelable;
      return entry.pointer;
    }
  }
  return std::string();
}

void PointerCapture::Set(Element& element, int pointer_id, ExceptionState& es) {
  if (pointer_id != PointerEvent::kMousePointerId) {
    es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                         "No active pointer with the given id is found.");
    return;
  }
  if (!element.isConnected()) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The element is not connected.");
    return;
  }
  // Indexing creates a missing entry with `buttons_down` false, so without a pointerdown the call
  // ends quietly, with no exception.
  CaptureState& state = States()[&element.GetDocument()];
  // Only a pointer with a button down can be captured.
  if (!state.buttons_down)
    return;
  state.pending = &element;
}

void PointerCapture::Release(Element& element, int pointer_id,
                             ExceptionState& es) {
  if (pointer_id != PointerEvent::kMousePointerId) {
    es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                         "No active pointer with the given id is found.");
    return;
  }
  auto it = States().find(&element.GetDocument());
  if (it == States().end() || !Has(element, pointer_id))
    return;
  // `current` stays until ProcessPendingCapture() runs, which then fires lostpointercapture.
  it->second.pending = nullptr;
}

// Looks at `pending`, not `current`, so it is true right after Set(), before gotpointercapture has
// fired, and false right after Release().
bool PointerCapture::Has(const Element& element, int pointer_id) {
  if (pointer_id != PointerEvent::kMousePointerId)
    return false;
  auto it = States().find(&element.GetDocument());
  return it != States().end() && it->second.pending.get() == &element;
}

bool PointerCapture::Dispatch(const std::string& mouse_type,
                              MouseEventInit init, Element* target,
                              bool buttons_down) {
  bool bubbles = false, cancelable = false;
  std::string type = PointerEvent::ForMouseEvent(mouse_type, &bubbles, &cancelable);
  if (type.empty() || !target)
    return true;
  const Document* document = &target->GetDocument();
  // Captures of documents that went (their elements disconnected) go too,
  // and with them the references that kept those documents.
  for (auto it = States().begin(); it != States().end();) {
    const CaptureState& s = it->second;
    bool live = (s.current && s.current->isConnected()) ||
                (s.pending && s.pending->isConnected());
    // The entry of the document being dispatched to stays even without a live element, because its
    // `buttons_down` may be set while no capture has been asked for yet.
    it = it->first != document && !live ? States().erase(it) : std::next(it);
  }
  // Set before the handlers run, so that a pointerdown handler can already capture the pointer.
  if (type == "pointerdown")
    States()[document].buttons_down = true;
  ProcessPendingCapture(document);
  auto it = States().find(document);
  Element* capture = it != States().end() ? it->second.current.get() : nullptr;
  if (capture && !capture->isConnected())
    capture = nullptr;
  // While captured, the pointer is over the capturing element only.
  if (capture && type != "pointerdown" && type != "pointermove" &&
      type != "pointerup")
    return true;
  PointerEventInit pointer;
  // Copies only the mouse part; pointer fields not set below keep their defaults, such as a width
  // and height of 1.
  static_cast<MouseEventInit&>(pointer) = init;
  pointer.bubbles = bubbles;
  pointer.cancelable = cancelable;
  pointer.pointer_id = PointerEvent::kMousePointerId;
  pointer.pointer_type = "mouse";
  pointer.is_primary = true;
  pointer.pressure = buttons_down ? 0.5 : 0;
  // A pointer event names the button that changed; a move none (-1).
  if (type == "pointermove" || type == "pointerover" || type == "pointerout" ||
      type == "pointerenter" || type == "pointerleave")
    pointer.button = -1;
  scoped_refptr<PointerEvent> event = PointerEvent::Create(type, pointer);
  event->SetTrusted(true);
  // Holds the element through the dispatch, as handlers may drop other references to it.
  scoped_refptr<Element> to(capture ? capture : target);
  bool proceed = to->DispatchEvent(*event);
  // A capture asked for by the handlers is taken at once.
  ProcessPendingCapture(document);
  if (type == "pointerup") {
    // Letting go releases the capture.
    auto state = States().find(document);
    if (state != States().end()) {
      // Cleared before the events fire, so a lostpointercapture handler that calls Set() is
      // refused.
      state->second.buttons_down = false;
      state->second.pending = nullptr;
      ProcessPendingCapture(document);
      // Erased by key, not through `state`, since the handlers just run may have removed the entry
      // and left that iterator invalid.
      States().erase(document);
    }
  }
  return proceed;
}

}  // namespace blink
