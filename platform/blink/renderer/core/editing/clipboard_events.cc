// copy, cut and paste as the page hears of them: before the edit command
// does anything, a ClipboardEvent at what has the focus (or where the
// selection ends) with a DataTransfer the page may fill (copy, cut) or
// read (paste). A page that cancels the event does the work itself: what
// it put in the DataTransfer goes to the clipboard, and nothing is cut or
// pasted.

#include <memory>

#include "blink/renderer/core/clipboard/data_transfer.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/input/event_handler.h"

namespace blink {

bool EventHandler::ClipboardEventCancelled(const std::string& command,
                                           const std::string& pasted) {
  const bool paste = command == "paste" || command == "pasteAndMatchStyle" ||
                     command == "pasteHTML";
  if (!paste && command != "copy" && command != "cut") return false;
  Document* document = frame_.GetDocument();
  if (!document) return false;
  scoped_refptr<Element> target = document->FocusedElement();
  if (!target) {
    DOMSelection* selection = document->GetSelection();
    Node* focus = selection ? selection->focusNode() : nullptr;
    target = focus && focus->IsElementNode() ? static_cast<Element*>(focus)
             : focus                         ? focus->parentElement()
                                             : nullptr;
  }
  if (!target) target = static_cast<Element*>(document->body());
  if (!target) return false;
  auto store = std::make_shared<DragDataStore>();
  store->mode = paste ? DragDataStore::Mode::kReadOnly
                      : DragDataStore::Mode::kReadWrite;
  if (command == "pasteHTML") {
    // The page reads the markup and, as its text, what the markup says.
    Element* context = document->body() ? static_cast<Element*>(document->body())
                                        : document->documentElement();
    ExceptionState es;
    scoped_refptr<DocumentFragment> fragment =
        context ? context->ParseFragment(pasted, es) : nullptr;
    if (fragment && !es.HadException())
      store->SetString("text/plain", fragment->textContent().value_or(""));
    store->SetString("text/html", pasted);
  } else if (paste && !pasted.empty()) {
    store->SetString("text/plain", pasted);
  }
  scoped_refptr<DataTransfer> data = DataTransfer::Create(store);
  ClipboardEventInit init;
  init.bubbles = true;
  init.cancelable = true;
  init.composed = true;
  init.clipboard_data = data;
  scoped_refptr<ClipboardEvent> event =
      ClipboardEvent::Create(paste ? "paste" : command, init);
  event->SetTrusted(true);
  const bool cancelled = !target->DispatchEvent(*event);
  // Kept past its event, the object reads and changes nothing.
  data->Disconnect();
  if (!cancelled || paste) return cancelled;
  if (const DragDataStore::Entry* text = store->StringEntry("text/plain")) {
    if (FrameClient* client = frame_.client())
      client->WriteTextToClipboard(text->data);
  }
  return true;
}

}  // namespace blink
