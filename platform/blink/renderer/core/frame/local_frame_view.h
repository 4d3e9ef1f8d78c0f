#ifndef BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
#define BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_

#include <cairo.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/css/inserted_style_sheets.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/editing/find_in_page.h"
#include "blink/renderer/core/frame/inspector_overlay.h"
#include "blink/renderer/core/frame/smooth_scroll.h"
#include "blink/renderer/core/html/forms/select_popup.h"
#include "blink/renderer/core/html/forms/validation_bubble.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_mirror.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "ui/gfx/geometry/point_f.h"

namespace blink {

class FrameAnimations;

class Document;
class Element;
class HTMLSelectElement;
class LocalFrame;

// What a frame's document looks like: the layout of its document (kept in
// step with the document model by a LayoutMirror), the viewport it is laid
// out in, its painting and hit testing. Layout runs lazily: changes of the
// model only mark it, and UpdateLayout() (a frame, or a script asking for
// geometry) brings it up to date.
class LocalFrameView : public LayoutMirror::Client,
                       public PageContainerClient,
                       public DocumentLayout {
 public:
  explicit LocalFrameView(LocalFrame& frame);
  LocalFrameView(const LocalFrameView&) = delete;
  LocalFrameView& operator=(const LocalFrameView&) = delete;
  ~LocalFrameView() override;

  LocalFrame& frame() const { return frame_; }
  Document* document() const { return mirror_.document(); }

  // The frame shows a new document; Detach() lets go of it for good.
  void DocumentChanged();
  void Detach();
  // Something of the document changed; layout is due.
  void SetNeedsLayout() { needs_layout_ = true; }
  bool NeedsLayout() const { return needs_layout_; }
  void StyleSheetsChanged();
  // The embedder's sheets of the current document.
  InsertedStyleSheets& inserted_style_sheets() { return inserted_sheets_; }
  // The user's search in the document, painted over it.
  FindInPage& find_in_page() { return find_in_page_; }
  InspectorOverlay& inspector_overlay() { return inspector_overlay_; }
  // The overlay changed: the next frame paints it.
  void InspectorOverlayChanged() {
    needs_paint_ = true;
    ScheduleFrame();
  }
  // An image the document shows was decoded: sizes and pixels change.
  void ImagesChanged();

  // The viewport in CSS pixels, and how many device pixels one is.
  void SetViewportSize(int width, int height);
  int viewport_width() const { return layout_.viewport_width(); }
  int viewport_height() const { return layout_.viewport_height(); }
  void SetDeviceScaleFactor(float scale);
  float device_scale_factor() const {
    return layout_.container()->device_scale_factor();
  }

  // The size of the window around the viewport (window.outerWidth...).
  void SetOuterSize(int width, int height);
  // The user's colour scheme (prefers-color-scheme).
  void SetPrefersDarkColorScheme(bool dark);
  void SetPrefersReducedMotion(bool reduce);

  // Brings style and layout up to date. Returns whether it ran.
  bool UpdateLayout();

  // What a frame does before its animation frame callbacks: the resize
  // event when the viewport changed, the scroll events of what scrolled,
  // the change events of media query lists whose answer changed.
  void DispatchFrameEvents();
  // Something scrolled (null: the viewport); its scroll event goes at
  // the next frame.
  void ScrollHappened(Element* element);

  // Whether something painted changed since the last Paint (here or in
  // the frames of its iframes, painted with it).
  bool NeedsPaint() const;
  void SetNeedsPaint() { needs_paint_ = true; }
  // The image of a drag in the page (local_frame_view_drag_image.cc): a
  // picture of `element`'s box, taken now, painted over the page with its
  // top left corner at `at` (viewport coordinates) until cleared.
  void StartDragImage(const Element& element, const gfx::PointF& at);
  void MoveDragImage(const gfx::PointF& at);
  void ClearDragImage();
  void PaintDragImage(cairo_t* cr);
  // Paints the part of the viewport inside `clip` (viewport coordinates)
  // on `cr`, whose origin is the viewport's top left corner. Layout must
  // be up to date.
  void Paint(cairo_t* cr, const litehtml::position& clip);

  // The element under a viewport point (the document element when no
  // other is), after layout.
  Element* HitTest(int x, int y);
  // The text position nearest to a viewport point in the text under it
  // (for selecting with the mouse); false over no text.
  bool TextPositionAtPoint(double x, double y, Node** node, unsigned* offset);
  std::vector<LayoutRect> TextRects(const Text& text, unsigned from,
                                    unsigned to) override;
  // Where the document of the iframe `owner` shows: its content box in
  // viewport coordinates; none when it has no box.
  std::optional<litehtml::position> EmbeddedContentBox(const Element& owner);
  // Whether the element has a box (it and its ancestors are displayed).
  bool IsRendered(const Element& element);
  // The user scrolls by (dx, dy) from `from` outwards: the innermost
  // scroll container that can still move that way, else the document.
  // Returns whether anything moved; its scroll event goes at the next
  // frame.
  bool ScrollForUser(Element* from, int dx, int dy);
  // For a text control: the byte offset into its value nearest to the
  // viewport point, as the control shows its value; none when it has no
  // box.
  std::optional<size_t> TextOffsetAt(const Element& control, int x, int y);
  // For a textarea: where the caret at `offset` goes by the Up (Down) key;
  // none when it has no box.
  std::optional<size_t> OffsetOnAdjacentLine(const Element& control,
                                             size_t offset, bool down);

  // The boxes of a laid out control in viewport coordinates.
  struct ControlBoxes {
    litehtml::position content;
    litehtml::position padding;
    litehtml::position border;
  };
  std::optional<ControlBoxes> ControlBoxesOf(const Element& control);
  SelectPopup& select_popup() { return select_popup_; }
  // Shows an invalid control's message in a bubble at it.
  void ShowValidationMessage(const Element& control, const std::string& message);
  ValidationBubble& validation_bubble() { return validation_bubble_; }
  // The option of a list box (a select showing its options) at a point
  // of the viewport: its index, -1 for none.
  int ListBoxOptionAt(const Element& select, int x, int y);
  // Opens the list of `select` at it; false when it is not laid out.
  bool OpenSelectPopup(HTMLSelectElement& select);

  LayoutDocument& layout() { return layout_; }
  LayoutMirror& mirror() { return mirror_; }

  // LayoutMirror::Client:
  std::vector<Sheet> CollectStyleSheets(Document& document) override;
  // PageContainerClient: a loaded document's imports are the texts its
  // loader fetched.
  void OnImportCss(const std::string& url, std::string* text) override;
  // ... and its images the ones its loader fetched and decoded (a
  // background not fetched yet is asked for).
  cairo_surface_t* FetchedImage(const std::string& url) override;
  // ... and its fonts through its loader.
  void FetchFont(const std::string& url, WebFonts::FetchCallback done) override;
  void OnWebFontsChanged() override;
  void PaintEmbeddedContent(Element* owner, cairo_t* cr,
                            const litehtml::position& content_box) override;

  // DocumentLayout:
  std::vector<LayoutRect> ClientRects(const Element& element) override;
  BoxMetrics Metrics(const Element& element) override;
  void ScrollElementTo(Element& element, std::optional<double> left,
                       std::optional<double> top) override;
  void ScrollIntoView(Element& element, ScrollAlignment block,
                      ScrollAlignment inline_axis) override;
  Element* ElementFromPoint(double x, double y) override;
  std::string ComputedValue(const Element& element,
                            const std::string& property) override;
  const std::vector<std::string>& ComputedProperties() override;
  // A property not inherited, as the cascade left it on the element's
  // box: empty when unset or not rendered. Runs no layout.
  std::string SpecifiedValue(const Element& element, const char* property);
  // How many layouts ran: work after a frame can skip one that ran none.
  uint64_t layout_count() const { return layout_count_; }
  ViewportMetrics Viewport() override;
  void ScrollViewportTo(std::optional<double> x,
                        std::optional<double> y) override;
  bool MatchMedia(const std::string& query) override;
  DocumentAnimations* Animations() override;
  WebFonts* Fonts() override { return &layout_.container()->web_fonts(); }
  // Out of a frame: the next one paints what it laid out.
  void LayOutNow() override {
    if (UpdateLayout()) ScheduleFrame();
  }
  // A frame of the frame clock: the document's animations and smooth
  // scrolls move on.
  void TickAnimations(double now_ms);
  void ScrollSmoothly(const std::function<void()>& scrolls) override;
  bool ScrollBehaviorIsSmooth(const Element* element) override;

 private:
  // The box of a laid out element (null when it, or an ancestor, is not
  // displayed), after layout.
  litehtml::element::ptr RenderedBox(const Element& element);
  void ScheduleFrame();
  void SheetsCollected(const std::vector<Sheet>& sheets);
  // Each child frame's viewport is its iframe's content box (0 x 0 when
  // the iframe has none); their layouts follow.
  void LayOutChildFrames();

  LocalFrame& frame_;
  LayoutDocument layout_;
  LayoutMirror mirror_;
  bool needs_layout_ = true;
  // Layout is due for more than the document's own changes (viewport,
  // sheets, images...).
  bool geometry_changed_ = true;
  bool needs_paint_ = true;
  cairo_surface_t* drag_image_ = nullptr;
  gfx::PointF drag_image_at_;
  uint64_t layout_count_ = 0;
  bool detached_ = false;
  int outer_width_ = 0;
  int outer_height_ = 0;
  bool prefers_dark_ = false;
  bool prefers_reduced_motion_ = false;
  // The viewport size the page last heard of (its resize event).
  int reported_width_ = -1;
  int reported_height_ = -1;
  // The viewport width and device pixel ratio images last chose for.
  int chosen_for_width_ = -1;
  float chosen_for_scale_ = -1;
  std::vector<scoped_refptr<Element>> scrolled_elements_;
  std::vector<std::unique_ptr<BufferedResourceLoader>> font_fetches_;
  bool viewport_scrolled_ = false;
  // Smooth scrolls under way, and the scrolls (null: the viewport) whose
  // scrollend goes at the next frame.
  SmoothScroll smooth_scroll_;
  std::vector<scoped_refptr<Element>> scroll_ends_;
  bool viewport_scroll_ended_ = false;
  // Inside ScrollSmoothly: where each box scrolled there started.
  struct ScrollStart {
    scoped_refptr<Element> target;
    int x, y;
  };
  std::optional<std::vector<ScrollStart>> smooth_starts_;
  // A programmatic scroll of `target` (null: the viewport) from (x, y):
  // noted for ScrollSmoothly, else it ends any smooth scroll of it.
  void WillScroll(Element* target, int x, int y);
  // An instant or smooth scroll of `target` came to its end.
  void ScrollEnded(Element* target);
  bool SetScrollOf(Element* target, int x, int y, bool* moved);
  void DispatchScrollEnds(Document& document);
  bool ScrollOf(Element* target, int* x, int* y);
  std::unique_ptr<FrameAnimations> animations_;
  InsertedStyleSheets inserted_sheets_;
  FindInPage find_in_page_;
  InspectorOverlay inspector_overlay_;
  SelectPopup select_popup_;
  ValidationBubble validation_bubble_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
