#ifndef BLINK_RENDERER_CORE_POINTER_LOCK_POINTER_LOCK_H_
#define BLINK_RENDERER_CORE_POINTER_LOCK_POINTER_LOCK_H_

// Pointer lock: requestPointerLock(), exitPointerLock() and the document's
// pointerLockElement. The page asks the browser (which grabs the pointer
// of its window and reports only how far it moves); while the lock holds,
// every mouse event of the page goes to the locked element, at the place
// the pointer was locked at, with movementX/Y. The lock belongs to the
// page: its main frame keeps the element, whatever frame it is in.

#include <string>

#include "base/functional/callback.h"
#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

class Document;
class Element;
class LocalFrame;

class PointerLock {
 public:
  // What a request ended in: kNone when the pointer is locked, else the
  // DOMException's code and message.
  using Done = base::OnceCallback<void(DOMExceptionCode code,
                                       const std::string& message)>;

  // `element` asks for the lock. Needs the user's activation unless the
  // page itself let its last lock go; "pointerlockchange" (or
  // "pointerlockerror") fires at the element's document.
  static void Request(Element& element, Done done);
  // document.exitPointerLock(): the page lets the pointer go.
  static void Exit(Document& document);
  // The browser ended the page's lock (Escape, the page's own exit, the
  // window lost it); `by_page` when the page asked for it.
  static void DidLose(LocalFrame& frame, bool by_page);

  // The element that has the pointer in `frame`'s page, or null. An
  // element that left its document loses the lock here.
  static Element* LockedElement(LocalFrame& frame);
  // document.pointerLockElement: the locked element when it is in
  // `document`, else null.
  static Element* ElementFor(const Document& document);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_POINTER_LOCK_POINTER_LOCK_H_
