/*
 * Grants, moves and ends a page's pointer lock, with the state kept on the page's top frame: the
 * locked element, the element whose request is pending, and whether the page itself gave up the
 * last lock. A request that passes its checks is marked pending and goes to the frame client,
 * whose answer stores the element and fires "pointerlockchange". Exit() only asks the client to
 * let go, and DidLose() then clears the element. The state changes before the event fires, so a
 * page's handler already reads the new one.
 */
#include "blink/renderer/core/pointer_lock/pointer_lock.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/public/common/input/pointer_lock_result.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"

namespace blink {

namespace {

// Walks up from `frame` to the nearest frame that has a client, so a child frame without one uses
// its ancestor's. Null when no frame on the way up has any.
FrameClient* ClientFor(LocalFrame& frame) {
  for (LocalFrame* f = &frame; f; f = f->Parent()) {
    if (f->client()) return f->client();
  }
  return nullptr;
}

// The cast relies on a document's client being its LocalFrame. A document without a client gives
// null, which callers must check.
LocalFrame* FrameOfElement(Element& element) {
  DocumentClient* client = element.GetDocument().client();
  return client ? static_cast<LocalFrame*>(client) : nullptr;
}

// Dispatches at once, so page handlers run inside this call and may change the lock or the DOM
// before it returns.
void Fire(Document& document, const char* type) {
  EventInit init;
  init.bubbles = true;
  scoped_refptr<Event> event = Event::Create(type, init);
  event->SetTrusted(true);
  document.DispatchEvent(*event);
}

// Failures fire their event and answer from a task of their own, as a
// granted request does.
void Fail(Element& element, PointerLock::Done done, DOMExceptionCode code,
          const char* message) {
  // The task holds its own reference to the document and its own copy of the message, as neither
  // the element nor the caller's text need last until it runs. The event fires before `done`.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(
          [](scoped_refptr<Document> document, PointerLock::Done done,
             DOMExceptionCode code, std::string message) {
            Fire(*document, "pointerlockerror");
            std::move(done).Run(code, message);
          },
          scoped_refptr<Document>(&element.GetDocument()), std::move(done),
          code, std::string(message)));
}

// Used once the client has answered, so it fires and runs `done` directly instead of posting as
// Fail() does. `result` is a PointerLockResult as an integer, and values without a case of their
// own end as kNotSupportedError.
void Failed(Element& element, PointerLock::Done done, int32_t result) {
  Fire(element.GetDocument(), "pointerlockerror");
  switch (static_cast<PointerLockResult>(result)) {
    case PointerLockResult::kRequiresUserGesture:
      std::move(done).Run(DOMExceptionCode::kNotAllowedError,
                          "A user gesture is required to request Pointer Lock.");
      return;
    case PointerLockResult::kPermissionDenied:
      std::move(done).Run(DOMExceptionCode::kNotAllowedError,
                          "The user has denied the request to lock the pointer.");
      return;
    case PointerLockResult::kAlreadyLocked:
      std::move(done).Run(DOMExceptionCode::kInvalidStateError,
                          "The pointer is already locked.");
      return;
    case PointerLockResult::kWrongDocument:
    case PointerLockResult::kElementDestroyed:
      std::move(done).Run(DOMExceptionCode::kWrongDocumentError,
                          "The element is no longer in its document.");
      return;
    default:
      std::move(done).Run(DOMExceptionCode::kNotSupportedError,
                          "Pointer lock is not supported here.");
      return;
  }
}

}  // namespace

// static
void PointerLock::Request(Element& element, Done done) {
  LocalFrame* frame = FrameOfElement(element);
  if (!element.isConnected() || !frame || frame->IsDetached())
    return Fail(element, std::move(done), DOMExceptionCode::kWrongDocumentError,
                "The element is not in a document.");
  LocalFrame& top = *frame->Top();
  FrameClient* client = ClientFor(*frame);
  if (!client)
    return Fail(element, std::move(done), DOMExceptionCode::kNotSupportedError,
                "Pointer lock is not supported here.");
  // One request at a time for the whole page: a request from any of its frames is refused until
  // the first is answered.
  if (top.pointer_lock_pending())
    return Fail(element, std::move(done), DOMExceptionCode::kInvalidStateError,
                "A request to lock the pointer is already pending.");
  // LockedElement() may itself release a lock whose element left the document. It then returns
  // null, and the request goes on as a new one.
  if (Element* locked = LockedElement(top)) {
    // The page moves its lock to another element: no new grab needed.
    if (&locked->GetDocument() != &element.GetDocument())
      return Fail(element, std::move(done),
                  DOMExceptionCode::kInvalidStateError,
                  "The pointer is locked by another document.");
    // The new element holds the lock from here on, while the event and `done` follow from a task.
    // Code that runs in between already sees it as the locked element.
    top.pointer_lock_element() = scoped_refptr<Element>(&element);
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](scoped_refptr<Document> document, Done done) {
                         Fire(*document, "pointerlockchange");
                         std::move(done).Run(DOMExceptionCode::kNone, {});
                       },
                       scoped_refptr<Document>(&element.GetDocument()),
                       std::move(done)));
    return;
  }
  const bool user_gesture = frame->HasTransientUserActivation();
  // Once the user took the pointer back (Escape), only the user's own
  // action lets the page have it again.
  if (!user_gesture && !top.pointer_lock_last_unlocked_by_page())
    return Fail(element, std::move(done),
                DOMExceptionCode::kNotAllowedError,
                "A user gesture is required to request Pointer Lock.");
  // Marked before the client is called, so that the answer finds the mark to clear. The callback's
  // own reference keeps the element alive until then.
  top.pointer_lock_pending() = scoped_refptr<Element>(&element);
  client->RequestPointerLock(
      user_gesture,
      base::BindOnce(
          [](scoped_refptr<Element> element, Done done, int32_t result) {
            // The frame is looked up again because the document may have lost it while the request
            // was waiting.
            LocalFrame* frame = FrameOfElement(*element);
            if (!frame) {
              std::move(done).Run(DOMExceptionCode::kWrongDocumentError,
                                  "The element is no longer in its document.");
              return;
            }
            LocalFrame& top = *frame->Top();
            // Cleared before any event or callback runs, so a handler that asks for the lock again
            // is not turned away as a second pending request.
            top.pointer_lock_pending() = nullptr;
            if (result != static_cast<int32_t>(PointerLockResult::kSuccess))
              return Failed(*element, std::move(done), result);
            if (!element->isConnected()) {
              // Locked for an element that went meanwhile: let it go.
              if (FrameClient* client = ClientFor(*frame))
                client->ExitPointerLock();
              Failed(*element, std::move(done),
                     static_cast<int32_t>(PointerLockResult::kElementDestroyed));
              return;
            }
            top.pointer_lock_element() = element;
            // DidLose() sets this anew when the lock ends. After the page's own exit it is true
            // and the next request needs no gesture; after Escape it is false and one is needed.
            top.pointer_lock_last_unlocked_by_page() = false;
            Fire(element->GetDocument(), "pointerlockchange");
            std::move(done).Run(DOMExceptionCode::kNone, {});
          },
          scoped_refptr<Element>(&element), std::move(done)));
}

// static
void PointerLock::Exit(Document& document) {
  DocumentClient* document_client = document.client();
  if (!document_client) return;
  LocalFrame& frame = *static_cast<LocalFrame*>(document_client);
  // Only the document that holds the locked element can end the lock; a call from another document
  // of the page does nothing.
  Element* locked = LockedElement(*frame.Top());
  if (!locked || &locked->GetDocument() != &document) return;
  // The change event comes with the browser's answer (DidLose).
  if (FrameClient* client = ClientFor(frame)) client->ExitPointerLock();
}

// static
void PointerLock::DidLose(LocalFrame& frame, bool by_page) {
  LocalFrame& top = *frame.Top();
  // Taken out before the event fires, so handlers find no locked element while the document is
  // still reachable through `locked`. If LockedElement() already dropped the element, this is null
  // and no second event fires, but `by_page` is recorded all the same.
  scoped_refptr<Element> locked = std::move(top.pointer_lock_element());
  top.pointer_lock_element() = nullptr;
  top.pointer_lock_last_unlocked_by_page() = by_page;
  if (locked) Fire(locked->GetDocument(), "pointerlockchange");
}

// static
Element* PointerLock::LockedElement(LocalFrame& frame) {
  LocalFrame& top = *frame.Top();
  Element* locked = top.pointer_lock_element().get();
  if (locked && !locked->isConnected()) {
    // Its element went: the page lets the pointer go (as if it asked).
    if (FrameClient* client = ClientFor(top)) client->ExitPointerLock();
    // `gone` keeps the element alive through the event, since the top frame's reference may have
    // been the last one.
    scoped_refptr<Element> gone = std::move(top.pointer_lock_element());
    top.pointer_lock_element() = nullptr;
    top.pointer_lock_last_unlocked_by_page() = true;
    Fire(gone->GetDocument(), "pointerlockchange");
    return nullptr;
  }
  return locked;
}

// static
Element* PointerLock::ElementFor(const Document& document) {
  // Reads the state without changing it: a disconnected element gives null here, but unlike in
  // LockedElement() the lock is not released and no event fires.
  DocumentClient* client = document.client();
  if (!client) return nullptr;
  Element* locked = static_cast<LocalFrame*>(client)->Top()->pointer_lock_element().get();
  return locked && locked->isConnected() && &locked->GetDocument() == &document
             ? locked
             : nullptr;
}

}  // namespace blink
