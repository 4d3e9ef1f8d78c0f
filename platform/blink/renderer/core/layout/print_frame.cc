/*
 * Prints a frame's document between its two print events and routes scripted print requests to the
 * embedder. PrintFrameToPdf notes the frame as printing, lets the page's handlers run, then lays
 * out and passes the layout and the style sheet texts to PrintToPdf. The printing list and the
 * handler map are function-local statics shared by all frames and keyed by address; neither owns a
 * frame.
 */
#include "blink/renderer/core/layout/print_frame.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/loader/document_loader.h"

namespace blink {

namespace {

// An entry stays until it is cleared, so it must go before the frame's address can be used by
// another.
std::map<const LocalFrame*, std::function<void()>>& Handlers() {
  static std::map<const LocalFrame*, std::function<void()>> handlers;
  return handlers;
}

// Frames printing now (events of one may run script that asks again).
std::vector<const LocalFrame*>& Printing() {
  static std::vector<const LocalFrame*> frames;
  return frames;
}

void DispatchPrintEvent(LocalFrame& frame, const char* type) {
  LocalDOMWindow* window = frame.DomWindow();
  if (!window) return;
  scoped_refptr<Event> event = Event::Create(type, false, false);
  event->SetTrusted(true);
  window->DispatchEvent(*event);
}

// The texts of the document's style sheets, for its @page rules.
std::vector<std::string> SheetTexts(Document& document) {
  std::vector<std::string> texts;
  if (DocumentLoader* loader = DocumentLoader::From(document);
      loader && !loader->IsBare()) {
    for (const ActiveStyleSheet& sheet :
         loader->GetStyleEngine().ActiveStyleSheets()) {
      // Sheets inside shadow trees are left out, so their @page rules do not shape the page.
      if (sheet.owner && sheet.owner->IsInShadowTree()) continue;
      texts.push_back(sheet.text);
    }
    return texts;
  }
  // Without a usable loader the tree is walked in document order, which matters because later
  // @page declarations override earlier ones.
  for (Node* n = document.firstChild(); n; n = n->NextInPreOrder(&document)) {
    if (!n->IsElementNode()) continue;
    auto* element = static_cast<Element*>(n);
    if (element->HasTagName("style"))
      texts.push_back(element->DescendantTextContent());
  }
  return texts;
}

}  // namespace

PrintOutput PrintFrameToPdf(LocalFrame& frame, PrintSettings settings) {
  PrintOutput output;
  auto& printing = Printing();
  if (std::find(printing.begin(), printing.end(), &frame) != printing.end()) {
    output.result = PrintResult::kAlreadyPrinting;
    return output;
  }
  LocalFrameView* view = frame.View();
  Document* document = frame.GetDocument();
  if (!view || !document) return output;
  // Listed before the event goes out, so that a print request from a "beforeprint" handler is
  // refused.
  printing.push_back(&frame);
  DispatchPrintEvent(frame, "beforeprint");
  // The handlers may have changed the document, or closed the frame.
  if (frame.View() == view && frame.GetDocument() == document) {
    // Read after "beforeprint", so a title set by its handler is the one printed.
    if (!settings.title) settings.title = document->title();
    if (!settings.url) settings.url = document->url().spec();
    view->UpdateLayout();
    output = PrintToPdf(view->layout(), SheetTexts(*document), settings);
    // The screen's layout is back; it paints again.
    view->SetNeedsPaint();
  }
  // Searched again, since the print of another frame inside a handler may have moved the entries.
  // Removal comes before "afterprint", whose handler can therefore print again.
  printing.erase(std::find(printing.begin(), printing.end(), &frame));
  DispatchPrintEvent(frame, "afterprint");
  return output;
}

void SetScriptedPrintHandler(LocalFrame& frame, std::function<void()> handler) {
  Handlers()[&frame] = std::move(handler);
}

void ClearScriptedPrintHandler(const LocalFrame* frame) {
  Handlers().erase(frame);
}

void RunScriptedPrint(LocalFrame& frame) {
  // The nearest frame with a handler wins, starting with the frame itself; frames above it are not
  // asked.
  for (LocalFrame* f = &frame; f; f = f->Parent()) {
    auto it = Handlers().find(f);
    if (it != Handlers().end()) {
      // A copy: the handler may clear itself.
      std::function<void()> handler = it->second;
      handler();
      return;
    }
  }
}

}  // namespace blink
