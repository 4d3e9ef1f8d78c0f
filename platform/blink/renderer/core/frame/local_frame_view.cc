/*
 * Keeps the layout of a frame's document in step with the document, its style sheets and its
 * viewport, and paints the result. Changes mostly just set needs_layout_ and geometry_changed_;
 * UpdateLayout() takes those flags, restyles through the mirror, lays out if boxes may have moved
 * and sets needs_paint_, which painting clears. Sizes go down from a parent to its child frames,
 * while requests for a frame climb from child to parent. Scrolls are noted as they happen and
 * become events in DispatchFrameEvents(). Sheets, images and fonts come from the document's loader
 * where it has a usable one.
 */
#include "blink/public/web/web_autofill_client.h"
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/frame/local_frame_view.h"

#include <algorithm>

#include "base/functional/bind.h"
#include "blink/renderer/core/animation/frame_animations.h"
#include "blink/renderer/core/css/cssom/css_style_sheet.h"
#include "blink/renderer/core/css/font_face.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/image_loader.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "net/base/net_errors.h"

namespace blink {

// mirror_ is built from layout_, so layout_ must stay declared before it in the class: members are
// initialised in declaration order, whatever the order written here.
LocalFrameView::LocalFrameView(LocalFrame& frame)
    : frame_(frame),
      layout_(this),
      mirror_(layout_, this),
      animations_(std::make_unique<FrameAnimations>(*this)) {
  // The popup is painted by this view's Paint(), so a change in it needs a new picture but no
  // layout. The callback captures this view; Detach() takes it away again.
  select_popup_.set_changed_callback([this] {
    needs_paint_ = true;
    ScheduleFrame();
  });
  validation_bubble_.set_changed_callback([this] {
    needs_paint_ = true;
    ScheduleFrame();
  });
}

// drag_image_ is a raw cairo surface pointer, which no member's destructor would release.
LocalFrameView::~LocalFrameView() { ClearDragImage(); }

// The frame must already return the new document, since it is read from there. What belonged to
// the old page goes (inserted sheets, search, popups, page scale), while the viewport size and the
// user's preferences stay for the next one.
void LocalFrameView::DocumentChanged() {
  inserted_sheets_.Clear();
  find_in_page_.Clear();
  if (SpellChecker* spelling = frame_.GetSpellChecker()) spelling->Clear();
  select_popup_.Close();
  validation_bubble_.Hide();
  frame_.page_scale().Reset();
  mirror_.SetDocument(frame_.GetDocument());
  animations_->DocumentChanged(frame_.GetDocument() != nullptr);
  needs_layout_ = geometry_changed_ = true;
}

void LocalFrameView::Detach() {
  find_in_page_.Clear();
  // Taken away before closing, so that closing the popup cannot ask for a frame on a view being
  // let go. The bubble below is handled the same way.
  select_popup_.set_changed_callback(nullptr);
  select_popup_.Close();
  validation_bubble_.set_changed_callback(nullptr);
  validation_bubble_.Hide();
  ClearDragImage();
  mirror_.SetDocument(nullptr);
  animations_->DocumentChanged(false);
  // From here on UpdateLayout() no longer gives the mirror the frame's document again, and a
  // parent no longer paints this view.
  detached_ = true;
}

// Marks the work but asks for no frame; a caller that needs one soon asks itself, as
// OnWebFontsChanged() does.
void LocalFrameView::StyleSheetsChanged() {
  mirror_.StyleSheetsChanged();
  needs_layout_ = geometry_changed_ = true;
}

void LocalFrameView::ImagesChanged() {
  // geometry_changed_ matters here: an image's new size is no style change, so the mirror alone
  // could report an update that needs no layout.
  needs_layout_ = geometry_changed_ = true;
  ScheduleFrame();
}

void LocalFrameView::SetViewportSize(int width, int height) {
  // LayOutChildFrames() calls this on every pass. Without the early return each pass would mark
  // the child again and ask for yet another frame.
  if (width == viewport_width() && height == viewport_height()) return;
  layout_.SetViewportSize(width, height);
  needs_layout_ = geometry_changed_ = true;
  ScheduleFrame();
}

void LocalFrameView::SetOuterSize(int width, int height) {
  outer_width_ = width;
  outer_height_ = height;
}

void LocalFrameView::SetPrefersDarkColorScheme(bool dark) {
  if (dark == prefers_dark_) return;
  prefers_dark_ = dark;
  layout_.SetPrefersDarkColorScheme(dark);
  // The page's @media rules may hold differently now.
  needs_layout_ = geometry_changed_ = true;
  ScheduleFrame();
}

void LocalFrameView::SetPrefersReducedMotion(bool reduce) {
  if (reduce == prefers_reduced_motion_) return;
  prefers_reduced_motion_ = reduce;
  layout_.SetPrefersReducedMotion(reduce);
  needs_layout_ = geometry_changed_ = true;
  ScheduleFrame();
}

void LocalFrameView::ScheduleFrame() {
  if (FrameClient* client = frame_.client()) client->ScheduleAnimationFrame();
  // A child frame is painted in its parent's frame.
  if (LocalFrame* parent = frame_.Parent()) {
    if (LocalFrameView* view = parent->View()) view->ScheduleFrame();
  }
}

// Looks down the tree because a child that becomes dirty sets only its own flag, not its parent's.
bool LocalFrameView::NeedsPaint() const {
  if (needs_paint_ || needs_layout_) return true;
  for (LocalFrame* child : frame_.Children()) {
    if (child->View() && child->View()->NeedsPaint()) return true;
  }
  return false;
}

void LocalFrameView::SetDeviceScaleFactor(float scale) {
  if (scale == device_scale_factor()) return;
  layout_.container()->SetDeviceScaleFactor(scale);
  needs_layout_ = geometry_changed_ = true;
}

bool LocalFrameView::UpdateLayout() {
  // A child frame's viewport comes from its parent's layout.
  if (LocalFrame* parent = frame_.Parent()) {
    // The parent goes first, and its pass sizes this view and may lay it out too. The parent
    // clears its needs_layout_ before it reaches its children, so the nested call finds it clean
    // and the recursion ends. This view may then have nothing left to do below.
    if (LocalFrameView* view = parent->View(); view && view->NeedsLayout())
      view->UpdateLayout();
  }
  if (!needs_layout_) {
    // A clean view can still have children that are due, so they are visited either way.
    LayOutChildFrames();
    return false;
  }
  // Both flags are cleared before the work, so a change marked while styling or laying out
  // survives for the next pass.
  needs_layout_ = false;
  // Tells the two kinds of change apart. SetNeedsLayout() alone leaves it false, so an opacity
  // change restyles and skips Layout(); a viewport going from 800 to 600 wide sets it, and
  // Layout() runs even if the mirror reports a paint-only update.
  const bool geometry_changed = geometry_changed_;
  geometry_changed_ = false;
  if (!detached_ && mirror_.document() != frame_.GetDocument())
    mirror_.SetDocument(frame_.GetDocument());
  {
    // The braces end the scope before StyleUpdated() runs, so only the mirror's update happens
    // inside it.
    DocumentAnimations::StyleScope scope(animations_->collected());
    mirror_.Update();
  }
  animations_->StyleUpdated();
  // The whole document: laying out is cheap next to styling. Not when only
  // opacity, transforms and the like changed: the boxes stay put.
  if (geometry_changed || !mirror_.paint_only_update()) layout_.Layout();
  // Set even when Layout() was skipped, since a change of opacity or transform still changes the
  // pixels.
  needs_paint_ = true;
  ++layout_count_;
  if (Document* document = mirror_.document()) document->LayoutUpdated();
  LayOutChildFrames();
  return true;
}

void LocalFrameView::LayOutChildFrames() {
  for (LocalFrame* child : frame_.Children()) {
    LocalFrameView* view = child->View();
    HTMLIFrameElement* owner = child->Owner();
    if (!view || !owner) continue;
    // Not through RenderedBox, which lays this document out (and so its
    // children) first.
    litehtml::element::ptr box = mirror_.BoxOf(*owner);
    // A hidden ancestor hides the iframe as well, so the walk goes up to the root and any display:
    // none leaves it without a box.
    for (auto e = box; e; e = e->parent()) {
      if (e->get_display() == litehtml::display_none) box = nullptr;
    }
    int width = 0, height = 0;
    if (box) {
      width = box->get_position().width;
      height = box->get_position().height;
    }
    view->SetViewportSize(width, height);
    view->SetDeviceScaleFactor(device_scale_factor());
    // A child without area gets its 0 x 0 viewport but no layout from here. Its needs_layout_
    // stays set, so it is laid out once the iframe has a size again.
    if (width > 0 && height > 0) view->UpdateLayout();
  }
}

std::optional<litehtml::position> LocalFrameView::EmbeddedContentBox(
    const Element& owner) {
  litehtml::element::ptr box = RenderedBox(owner);
  if (!box) return std::nullopt;
  // The border box is moved from document to viewport coordinates by taking off the scroll, then
  // inwards by border and padding: at x = 100, scrolled by 30, with a border of 2 and padding of
  // 8, the content starts at 80. The box's own position already has the content's width and
  // height.
  litehtml::position border = layout_.BorderBox(*box);
  litehtml::position content(
      border.x - layout_.scroll_x() + box->border_left() + box->padding_left(),
      border.y - layout_.scroll_y() + box->border_top() + box->padding_top(),
      box->get_position().width, box->get_position().height);
  return content;
}

void LocalFrameView::PaintEmbeddedContent(
    Element* owner, cairo_t* cr, const litehtml::position& content_box) {
  // The cast below is valid only for an iframe, so the tag is checked first.
  if (!owner->HasTagName("iframe")) return;
  LocalFrame* child = static_cast<HTMLIFrameElement*>(owner)->content_frame();
  LocalFrameView* view = child ? child->View() : nullptr;
  if (!view || view->detached_) return;
  view->UpdateLayout();
  cairo_save(cr);
  // The child paints from its own (0, 0), so the origin is moved to the content box; the save and
  // restore around it keep that from the rest of the parent's painting.
  cairo_translate(cr, content_box.x, content_box.y);
  view->layout_.Paint(cr,
                      litehtml::position(0, 0, content_box.width,
                                         content_box.height),
                      false);
  // NeedsPaint() of the parent asks its children, so without this the parent would stay dirty
  // after painting them.
  view->needs_paint_ = false;
  cairo_restore(cr);
}

// The order of the calls is the stacking order: each paints over those before it, with the drag
// image on top. The selection is marked first because the layout's painting has to show it.
void LocalFrameView::Paint(cairo_t* cr, const litehtml::position& clip) {
  mirror_.MarkSelection();
  layout_.Paint(cr, clip);
  find_in_page_.Paint(*this, cr);
  inspector_overlay_.Paint(cr);
  if (SpellChecker* spelling = frame_.GetSpellChecker())
    spelling->PaintEditableMarkers(*this, cr);
  // An open select's list lies over everything.
  select_popup_.Paint(cr);
  validation_bubble_.Paint(cr);
  PaintDragImage(cr);
  needs_paint_ = false;
}

void LocalFrameView::ScrollHappened(Element* element) {
  // The list of an open select would no longer be at its select, nor a
  // validation message at its control.
  select_popup_.Close();
  validation_bubble_.Hide();
  needs_paint_ = true;
  if (element) {
    // Listed once however often it scrolls before the next frame, so ten scrolls give one event.
    // The reference keeps the element alive until then.
    if (std::find(scrolled_elements_.begin(), scrolled_elements_.end(),
                  element) == scrolled_elements_.end())
      scrolled_elements_.emplace_back(element);
  } else {
    viewport_scrolled_ = true;
  }
  ScheduleFrame();
}

void LocalFrameView::DispatchFrameEvents() {
  LocalDOMWindow* window = frame_.DomWindow();
  Document* document = frame_.GetDocument();
  if (!window || !document) return;
  if (reported_width_ < 0) {
    // The first size is no resize.
    reported_width_ = viewport_width();
    reported_height_ = viewport_height();
  } else if (reported_width_ != viewport_width() ||
             reported_height_ != viewport_height()) {
    // Stored before the event goes out, so if a handler changes the size again, the next frame
    // sees the difference and reports it.
    reported_width_ = viewport_width();
    reported_height_ = viewport_height();
    scoped_refptr<Event> resize = Event::Create("resize", false, false);
    resize->SetTrusted(true);
    window->DispatchEvent(*resize);
  }
  std::vector<scoped_refptr<Element>> scrolled;
  // Swapped out because handlers run page script: what they scroll goes into the emptied member
  // for the next frame, and the loop's vector does not change under it.
  scrolled.swap(scrolled_elements_);
  for (const auto& element : scrolled) {
    // A handler that ran earlier in this loop may have removed the element.
    if (!element->isConnected()) continue;
    scoped_refptr<Event> scroll = Event::Create("scroll", false, false);
    scroll->SetTrusted(true);
    element->DispatchEvent(*scroll);
  }
  if (viewport_scrolled_) {
    // Cleared before dispatching, so a scroll made by the handler is kept for the next frame.
    viewport_scrolled_ = false;
    // The document's scroll event goes on to the window.
    scoped_refptr<Event> scroll = Event::Create("scroll", true, false);
    scroll->SetTrusted(true);
    document->DispatchEvent(*scroll);
    if (WebAutofillClient* autofill = frame_.GetAutofillClient())
      autofill->DidChangeScrollOffset();
  }
  DispatchScrollEnds(*document);
  window->EvaluateMediaQueryLists();
  if (chosen_for_width_ != viewport_width() ||
      chosen_for_scale_ != device_scale_factor()) {
    // Only width and scale count, so a change of height alone does not make images choose again.
    // Both start at -1, which lets the first frame through.
    chosen_for_width_ = viewport_width();
    chosen_for_scale_ = device_scale_factor();
    DocumentLoader* loader = DocumentLoader::From(*document);
    if (loader && !loader->IsBare())
      loader->GetImageLoader().EnvironmentChanged(*document);
  }
  // A copy, as the events may run script that removes frames. Each pointer is looked up in the
  // current list before it is used, so one that is gone is only compared and not followed.
  std::vector<LocalFrame*> children = frame_.Children();
  for (LocalFrame* child : children) {
    const auto& now = frame_.Children();
    if (std::find(now.begin(), now.end(), child) != now.end() && child->View())
      child->View()->DispatchFrameEvents();
  }
}

Element* LocalFrameView::HitTest(int x, int y) {
  UpdateLayout();
  if (litehtml::element::ptr hit = layout_.HitTest(x, y)) {
    // A box may belong to no element; the point then falls to the document element, as it does
    // when nothing is hit.
    if (Element* element = LayoutMirror::ElementOf(hit.get()))
      return element;
  }
  Document* document = mirror_.document();
  return document ? document->documentElement() : nullptr;
}

DocumentAnimations* LocalFrameView::Animations() {
  return animations_->animations();
}

void LocalFrameView::TickAnimations(double now_ms) {
  animations_->Tick(now_ms);
  if (!smooth_scroll_.active()) return;
  // Scroll positions are set on laid out boxes, so the layout has to be current before the scrolls
  // move on.
  UpdateLayout();
  std::vector<scoped_refptr<Element>> ended;
  smooth_scroll_.Tick(
      now_ms,
      [this](Element* target, int x, int y) {
        bool moved = false;
        // False tells the scroller that the target could not be scrolled. A step that leaves the
        // position as it was succeeds but notes no scroll event.
        if (!SetScrollOf(target, x, y, &moved)) return false;
        if (moved) ScrollHappened(target);
        return true;
      },
      &ended);
  // Reported after Tick() has returned, so nothing done for an ended scroll happens while the
  // scroller is still going through its list.
  for (const auto& target : ended) ScrollEnded(target.get());
  // Keeps the motion going: each tick asks for the next until no scroll is active.
  if (smooth_scroll_.active()) ScheduleFrame();
}

void LocalFrameView::OnImportCss(const std::string& url, std::string* text) {
  Document* doc = document();
  DocumentLoader* loader = doc ? DocumentLoader::From(*doc) : nullptr;
  if (!loader || loader->IsBare()) {
    PageContainerClient::OnImportCss(url, text);
    return;
  }
  // Nothing is fetched here. An import the style engine does not have becomes an empty sheet.
  const std::string* imported =
      loader->GetStyleEngine().ImportedStyleSheet(GURL(url));
  if (imported)
    *text = *imported;
  else
    text->clear();
}

cairo_surface_t* LocalFrameView::FetchedImage(const std::string& url) {
  Document* doc = document();
  DocumentLoader* loader = doc ? DocumentLoader::From(*doc) : nullptr;
  if (!loader || loader->IsBare())
    return nullptr;
  GURL image_url(url);
  ImageLoader& images = loader->GetImageLoader();
  if (ImageResourceContent* image = images.ImageForURL(image_url))
    return image->surface();
  // The first request gets no image and starts the fetch. When the image is decoded,
  // ImagesChanged() brings another layout, which finds it above.
  images.FetchForLayout(image_url);
  return nullptr;
}

void LocalFrameView::FetchFont(const std::string& url,
                               WebFonts::FetchCallback done) {
  Document* doc = document();
  DocumentLoader* loader = doc ? DocumentLoader::From(*doc) : nullptr;
  if (!loader || loader->IsBare() || loader->IsStopped()) {
    PageContainerClient::FetchFont(url, std::move(done));
    return;
  }
  GURL font_url(url);
  // Finished loaders are swept out when the next font is asked for, not in their own callback,
  // where that would destroy the object still running it.
  font_fetches_.erase(
      std::remove_if(font_fetches_.begin(), font_fetches_.end(),
                     [](const auto& f) { return !f->IsLoading(); }),
      font_fetches_.end());
  auto fetch = std::make_unique<BufferedResourceLoader>(kMaxFontBytes);
  // Stays valid after the move below, which hands over ownership and leaves the object where it
  // is.
  BufferedResourceLoader* raw = fetch.get();
  font_fetches_.push_back(std::move(fetch));
  raw->Start(loader->Fetcher(),
             loader->MakeRequest(font_url, RequestDestination::kFont),
             base::BindOnce(
                 [](base::WeakPtr<DocumentLoader> loader, GURL url,
                    WebFonts::FetchCallback done, FetchResult result) {
                   // The loader is held weakly, as the answer can come after it is gone; the
                   // failure then goes unreported. done is run on both paths, with no value for a
                   // failure, so whoever waits for the font gets an answer.
                   if (result.net_error != net::OK) {
                     if (loader) loader->ReportLoadFailure(url, result.net_error);
                     std::move(done).Run(std::nullopt);
                     return;
                   }
                   std::move(done).Run(std::move(result.body));
                 },
                 loader->GetWeakPtr(), font_url, std::move(done)));
}

void LocalFrameView::OnWebFontsChanged() {
  // Every text measured in the fallback is measured again.
  StyleSheetsChanged();
  ScheduleFrame();
  if (Document* doc = document()) {
    // The set exists only once something asked for it; until then there is nobody to tell.
    if (FontFaceSet* fonts = doc->fonts_if_created()) fonts->FontsChanged();
  }
}

void LocalFrameView::SheetsCollected(const std::vector<Sheet>& sheets) {
  // Their @keyframes rules are the animations'.
  std::vector<std::string> texts;
  for (const Sheet& sheet : sheets) texts.push_back(sheet.text);
  animations_->SetStyleSheets(texts);
}

std::vector<LayoutMirror::Client::Sheet> LocalFrameView::CollectStyleSheets(
    Document& document) {
  // The order of this list is the order of the cascade: at equal weight the later sheet wins. With
  // a user sheet saying red, a style element blue and an adopted sheet green, the text is green.
  std::vector<Sheet> sheets;
  // A loaded document's sheets, as its loader fetched them (with their
  // imports), in document order.
  if (DocumentLoader* loader = DocumentLoader::From(document);
      loader && !loader->IsBare()) {
    // The embedder's user sheets lose to the document's, its author
    // sheets win.
    for (const InsertedStyleSheets::Sheet* sheet : inserted_sheets_.OfOrigin(true))
      sheets.push_back({sheet->text, document.url().spec(), std::string()});
    for (const ActiveStyleSheet& sheet :
         loader->GetStyleEngine().ActiveStyleSheets()) {
      // A shadow tree's sheets style that tree only (the mirror's).
      if (sheet.owner && sheet.owner->IsInShadowTree()) continue;
      sheets.push_back({sheet.text, sheet.base_url.spec(), sheet.media});
    }
    for (auto& adopted : AdoptedStyleSheets::TextsFor(document))
      sheets.push_back({std::move(adopted.text), document.url().spec(),
                        std::move(adopted.media)});
    for (const InsertedStyleSheets::Sheet* sheet : inserted_sheets_.OfOrigin(false))
      sheets.push_back({sheet->text, document.url().spec(), std::string()});
    SheetsCollected(sheets);
    return sheets;
  }
  // Without a usable loader the sheets are read straight from the tree, in document order, and
  // linked ones are fetched on the spot.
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
      // A link without an address or whose fetch fails is left out, and the remaining sheets still
      // apply.
      if (url.empty() || !FetchResource(url, &text)) continue;
      const std::string* media = element->FastGetAttribute("media");
      sheets.push_back({std::move(text), url, media ? *media : std::string()});
    }
  }
  SheetsCollected(sheets);
  return sheets;
}

}  // namespace blink
