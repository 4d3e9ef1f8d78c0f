/*
 * Moves documents in and out of full screen and keeps the page's frames in step with the browser.
 * A request is checked and passed to the client; a grant marks the element in its own document and
 * the holding iframe in each document above, while an exit clears the documents of the whole page.
 * SetFullscreenElement() collects the changed elements, so that their events can fire once the
 * documents have been updated. `Done` receives an empty string on success and the reason on
 * failure.
 */
#include "blink/renderer/core/fullscreen/fullscreen.h"

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

namespace {

// The client that speaks for `frame`: its own, or the nearest above it
// (a child frame without one shares its parent's).
FrameClient* ClientFor(LocalFrame& frame) {
  for (LocalFrame* f = &frame; f; f = f->Parent()) {
    if (f->client()) return f->client();
  }
  return nullptr;
}

// Visits a frame before its children. The tree is being walked while `visit` runs, so `visit` must
// not run script or otherwise add or remove frames.
void ForEachFrame(LocalFrame& root, const auto& visit) {
  visit(root);
  for (LocalFrame* child : root.Children()) ForEachFrame(*child, visit);
}

void FireChange(Element& element, const char* type) {
  EventInit init;
  init.bubbles = true;
  init.composed = true;
  scoped_refptr<Event> event = Event::Create(type, init);
  event->SetTrusted(true);
  // An element that left its document is no longer where listeners are.
  if (element.isConnected())
    element.DispatchEvent(*event);
  else
    element.GetDocument().DispatchEvent(*event);
}

// Makes `element` its document's fullscreen element; the old one, if
// another, is kept in `changed` to hear of it too.
void SetFullscreenElement(Document& document, Element* element,
                          std::vector<scoped_refptr<Element>>* changed) {
  scoped_refptr<Element> old(document.fullscreen_element());
  // An unchanged element means no event: a request for the current one, or a second exit, adds
  // nothing to `changed`.
  if (old.get() == element) return;
  if (old) {
    old->SetStateFlag(kStateFullscreen, false);
    changed->push_back(old);
  }
  document.set_fullscreen_element(scoped_refptr<Element>(element));
  if (element) {
    element->SetStateFlag(kStateFullscreen, true);
    changed->push_back(scoped_refptr<Element>(element));
  }
}

// Every document of the page leaves full screen; their elements hear of it.
void ExitAll(LocalFrame& any) {
  std::vector<scoped_refptr<Element>> changed;
  ForEachFrame(*any.Top(), [&](LocalFrame& frame) {
    if (Document* document = frame.GetDocument())
      SetFullscreenElement(*document, nullptr, &changed);
  });
  // Handlers run here, after the walk, so they find the documents already out of full screen and
  // cannot disturb the walk by altering the frame tree. The references in `changed` keep the
  // elements alive meanwhile.
  for (const auto& element : changed) FireChange(*element, "fullscreenchange");
}

void Fail(Element& element, Fullscreen::Done done, const char* message) {
  // Events and the answer come from a task of their own, as a granted
  // request's do.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<Element> element, Fullscreen::Done done,
                        std::string message) {
                       FireChange(*element, "fullscreenerror");
                       std::move(done).Run(message);
                     },
                     scoped_refptr<Element>(&element), std::move(done),
                     std::string(message)));
}

}  // namespace

// Stores the reference and nothing else; kStateFullscreen has to change with it, which
// SetFullscreenElement() sees to.
void Document::set_fullscreen_element(scoped_refptr<Element> element) {
  fullscreen_ = std::move(element);
}

// static
LocalFrame* Fullscreen::FrameOf(const Document& document, LocalFrame& frame) {
  LocalFrame* found = nullptr;
  // The walk covers the whole page and cannot stop early, so `!found` keeps the first match. The
  // result is null if no frame shows the document.
  ForEachFrame(*frame.Top(), [&](LocalFrame& f) {
    if (!found && f.GetDocument() == &document) found = &f;
  });
  return found;
}

// static
Element* Fullscreen::FullscreenElement(const Document& document) {
  Element* element = document.fullscreen_element();
  return element && element->isConnected() ? element : nullptr;
}

// static
bool Fullscreen::FullscreenEnabled(const Document& document) {
  const DocumentClient* client = document.client();
  if (!client) return false;
  // The client of a document is taken to be its LocalFrame, here and below. The top frame has no
  // parent, so for its document the loop is skipped and the answer is true.
  const LocalFrame* frame = static_cast<const LocalFrame*>(client);
  // A child frame may only when every <iframe> above it allows it.
  for (; frame->Parent(); frame = frame->Parent()) {
    const HTMLIFrameElement* owner = frame->Owner();
    if (!owner) return false;
    const std::string* allow = owner->FastGetAttribute("allow");
    if (!owner->FastHasAttribute("allowfullscreen") &&
        !(allow && allow->find("fullscreen") != std::string::npos))
      return false;
  }
  return true;
}

// static
void Fullscreen::RequestFullscreen(Element& element, Done done) {
  Document& document = element.GetDocument();
  DocumentClient* document_client = document.client();
  if (!element.isConnected() || !document_client)
    return Fail(element, std::move(done), "Element is not connected");
  LocalFrame& frame = *static_cast<LocalFrame*>(document_client);
  if (!FullscreenEnabled(document))
    return Fail(element, std::move(done), "Disallowed by permissions policy");
  FrameClient* client = ClientFor(frame);
  // Activation is consumed after the connection and policy checks, so a request refused by those
  // leaves the user's gesture unspent.
  if (!frame.ConsumeUserActivation()) {
    if (client) {
      client->AddConsoleMessage(
          ConsoleLevel::kWarning,
          "Failed to execute 'requestFullscreen' on 'Element': API can only "
          "be initiated by a user gesture.",
          0, std::string());
    }
    return Fail(element, std::move(done), "Permissions check failed");
  }
  if (!client)
    return Fail(element, std::move(done), "Permissions check failed");
  // The answer may come later, so the callback holds a reference to the element and checks the
  // connection and the client again; the frame is looked up anew rather than captured.
  client->EnterFullscreen(base::BindOnce(
      [](scoped_refptr<Element> element, Done done, bool granted) {
        Document& document = element->GetDocument();
        DocumentClient* document_client = document.client();
        if (!granted || !element->isConnected() || !document_client) {
          FireChange(*element, "fullscreenerror");
          std::move(done).Run("Permissions check failed");
          return;
        }
        LocalFrame& frame = *static_cast<LocalFrame*>(document_client);
        std::vector<scoped_refptr<Element>> changed;
        // Starting from no full screen, with the element in frame B inside A inside the top page,
        // `changed` receives the element, then B's iframe, then A's iframe, and the events go out
        // in that order.
        SetFullscreenElement(document, element.get(), &changed);
        // The <iframe>s that hold the element's frame fill the viewport
        // of the frames above.
        for (LocalFrame* f = &frame; f->Parent(); f = f->Parent()) {
          if (Document* parent_document = f->Parent()->GetDocument())
            SetFullscreenElement(*parent_document, f->Owner(), &changed);
        }
        for (const auto& e : changed) FireChange(*e, "fullscreenchange");
        std::move(done).Run(std::string());
      },
      scoped_refptr<Element>(&element), std::move(done)));
}

// static
void Fullscreen::ExitFullscreen(Document& document, Done done) {
  DocumentClient* document_client = document.client();
  // This refusal is answered at once, while a successful exit answers from a task.
  if (!document_client || !FullscreenElement(document)) {
    std::move(done).Run("Not in fullscreen mode");
    return;
  }
  LocalFrame& frame = *static_cast<LocalFrame*>(document_client);
  if (FrameClient* client = ClientFor(frame)) client->ExitFullscreen();
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<Document> document, Done done) {
                       // The document may have lost its frame before the task runs; `done` is
                       // answered either way.
                       if (DocumentClient* c = document->client())
                         ExitAll(*static_cast<LocalFrame*>(c));
                       std::move(done).Run(std::string());
                     },
                     scoped_refptr<Document>(&document), std::move(done)));
}

void LocalFrame::FullscreenElementRemoved(Element& element) {
  // The whole page leaves full screen with it, the browser too; the
  // element's document hears of it (the element is no longer in it).
  if (FrameClient* client = ClientFor(*this)) client->ExitFullscreen();
  // The bound reference keeps the removed element alive until the task has fired its event.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<Element> element) {
                       FireChange(*element, "fullscreenchange");
                       if (DocumentClient* c = element->GetDocument().client())
                         ExitAll(*static_cast<LocalFrame*>(c));
                     },
                     scoped_refptr<Element>(&element)));
}

// static
void Fullscreen::DidExitFullscreen(LocalFrame& frame) {
  // The client is not called here, unlike in ExitFullscreen(), and the events fire before this
  // returns. If the documents have already left full screen, nothing is dispatched.
  ExitAll(frame);
}

}  // namespace blink
