#ifndef BLINK_RENDERER_CORE_LAYOUT_PAGE_BEING_PRINTED_H_
#define BLINK_RENDERER_CORE_LAYOUT_PAGE_BEING_PRINTED_H_

#include <cairo.h>

#include <litehtml/litehtml.h>

namespace blink {

// The page being printed, while its band of the document is painted:
// fixed boxes stand in the page's whole box on every page (not only in
// the band the page shows of the flow), painted where their z-index puts
// them among the page's other boxes.
class PageBeingPrinted {
 public:
  // `page` in the user space of `cr` as it is now.
  PageBeingPrinted(cairo_t* cr, const litehtml::position& page);
  ~PageBeingPrinted();
  PageBeingPrinted(const PageBeingPrinted&) = delete;
  PageBeingPrinted& operator=(const PageBeingPrinted&) = delete;

  static const PageBeingPrinted* Current();
  const litehtml::position& page() const { return page_; }
  // Replaces the clip of `cr` by the page's box.
  void ClipToPage(cairo_t* cr) const;

 private:
  const PageBeingPrinted* const outer_;
  litehtml::position page_;
  double x0_, y0_, x1_, y1_;  // the page in device space
};

// Around the painting of a fixed box: while a page prints, the box is
// clipped to the page, not the band; `clip` (the culling rectangle) is
// the page's then.
class FixedBoxOnPrintedPage {
 public:
  FixedBoxOnPrintedPage(litehtml::uint_ptr hdc, const litehtml::position** clip) {
    const PageBeingPrinted* page = PageBeingPrinted::Current();
    cr_ = reinterpret_cast<cairo_t*>(hdc);
    if (!page || !cr_) {
      cr_ = nullptr;
      return;
    }
    cairo_save(cr_);
    page->ClipToPage(cr_);
    *clip = &page->page();
  }
  ~FixedBoxOnPrintedPage() {
    if (cr_) cairo_restore(cr_);
  }
  FixedBoxOnPrintedPage(const FixedBoxOnPrintedPage&) = delete;
  FixedBoxOnPrintedPage& operator=(const FixedBoxOnPrintedPage&) = delete;

 private:
  cairo_t* cr_ = nullptr;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PAGE_BEING_PRINTED_H_
