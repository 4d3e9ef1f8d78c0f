#ifndef BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
#define BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_mirror.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {

class Document;
class Element;
class LocalFrame;

// What a frame's document looks like: the layout of its document (kept in
// step with the document model by a LayoutMirror), the viewport it is laid
// out in, its painting and hit testing. Layout runs lazily: changes of the
// model only mark it, and UpdateLayout() (a frame, or a script asking for
// geometry) brings it up to date.
class LocalFrameView : public LayoutMirror::Client,
                       public PageContainerClient {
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

  // The viewport in CSS pixels, and how many device pixels one is.
  void SetViewportSize(int width, int height);
  int viewport_width() const { return layout_.viewport_width(); }
  int viewport_height() const { return layout_.viewport_height(); }
  void SetDeviceScaleFactor(float scale);
  float device_scale_factor() const {
    return layout_.container()->device_scale_factor();
  }

  // Brings style and layout up to date. Returns whether anything that is
  // painted may have changed since the last call.
  bool UpdateLayout();

  // Paints the part of the viewport inside `clip` (viewport coordinates)
  // on `cr`, whose origin is the viewport's top left corner. Layout must
  // be up to date.
  void Paint(cairo_t* cr, const litehtml::position& clip);

  // The element under a viewport point (the document element when no
  // other is), after layout.
  Element* HitTest(int x, int y);

  LayoutDocument& layout() { return layout_; }
  LayoutMirror& mirror() { return mirror_; }

  // LayoutMirror::Client:
  std::vector<Sheet> CollectStyleSheets(Document& document) override;

 private:
  LocalFrame& frame_;
  LayoutDocument layout_;
  LayoutMirror mirror_;
  bool needs_layout_ = true;
  bool detached_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_LOCAL_FRAME_VIEW_H_
