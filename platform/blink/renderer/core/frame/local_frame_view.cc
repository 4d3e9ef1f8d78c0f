#include "blink/renderer/core/frame/local_frame_view.h"

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

LocalFrameView::LocalFrameView(LocalFrame& frame)
    : frame_(frame), layout_(this), mirror_(layout_, this) {}

LocalFrameView::~LocalFrameView() = default;

void LocalFrameView::DocumentChanged() {
  mirror_.SetDocument(frame_.GetDocument());
  needs_layout_ = true;
}

void LocalFrameView::Detach() {
  mirror_.SetDocument(nullptr);
  detached_ = true;
}

void LocalFrameView::StyleSheetsChanged() {
  mirror_.StyleSheetsChanged();
  needs_layout_ = true;
}

void LocalFrameView::SetViewportSize(int width, int height) {
  if (width == viewport_width() && height == viewport_height()) return;
  layout_.SetViewportSize(width, height);
  needs_layout_ = true;
}

void LocalFrameView::SetDeviceScaleFactor(float scale) {
  if (scale == device_scale_factor()) return;
  layout_.container()->SetDeviceScaleFactor(scale);
  needs_layout_ = true;
}

bool LocalFrameView::UpdateLayout() {
  if (!needs_layout_) return false;
  needs_layout_ = false;
  if (!detached_ && mirror_.document() != frame_.GetDocument())
    mirror_.SetDocument(frame_.GetDocument());
  mirror_.Update();
  // The whole document: laying out is cheap next to styling.
  layout_.Layout();
  if (Document* document = mirror_.document()) document->LayoutUpdated();
  return true;
}

void LocalFrameView::Paint(cairo_t* cr, const litehtml::position& clip) {
  layout_.Paint(cr, clip);
}

Element* LocalFrameView::HitTest(int x, int y) {
  UpdateLayout();
  if (litehtml::element::ptr hit = layout_.HitTest(x, y)) {
    if (Element* element = LayoutMirror::ElementOf(hit.get()))
      return element;
  }
  Document* document = mirror_.document();
  return document ? document->documentElement() : nullptr;
}

std::vector<LayoutMirror::Client::Sheet> LocalFrameView::CollectStyleSheets(
    Document& document) {
  std::vector<Sheet> sheets;
  for (Node* n = document.firstChild(); n; n = n->NextInPreOrder(&document)) {
    if (!n->IsElementNode()) continue;
    auto* element = static_cast<Element*>(n);
    if (element->HasTagName("style")) {
      const std::string* media = element->FastGetAttribute("media");
      sheets.push_back({element->DescendantTextContent(), document.url().spec(),
                        media ? *media : std::string()});
    } else if (element->HasTagName("link") &&
               static_cast<HTMLLinkElement*>(element)->IsStyleSheet()) {
      std::string url = static_cast<HTMLLinkElement*>(element)->href();
      std::string text;
      if (url.empty() || !FetchResource(url, &text)) continue;
      const std::string* media = element->FastGetAttribute("media");
      sheets.push_back({std::move(text), url, media ? *media : std::string()});
    }
  }
  return sheets;
}

}  // namespace blink
