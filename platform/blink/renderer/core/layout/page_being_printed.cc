/*
 * Keeps a per-thread stack of the pages being printed, linked through outer_: the constructor
 * makes its page current and the destructor gives the former one back, so these objects must end
 * in the reverse order of their making.
 */
#include "blink/renderer/core/layout/page_being_printed.h"

#include <algorithm>

namespace blink {

namespace {
thread_local const PageBeingPrinted* g_current = nullptr;
}  // namespace

PageBeingPrinted::PageBeingPrinted(cairo_t* cr, const litehtml::position& page)
    : outer_(g_current), page_(page) {
  double xs[2] = {static_cast<double>(page.left()), static_cast<double>(page.right())};
  double ys[2] = {static_cast<double>(page.top()), static_cast<double>(page.bottom())};
  // Starts inside out, so that the first corner sets all four edges. All corners are tried because
  // a rotated matrix may swap or flip them.
  x0_ = y0_ = 1e300;
  x1_ = y1_ = -1e300;
  for (double x : xs) {
    for (double y : ys) {
      double dx = x, dy = y;
      cairo_user_to_device(cr, &dx, &dy);
      x0_ = std::min(x0_, dx);
      y0_ = std::min(y0_, dy);
      x1_ = std::max(x1_, dx);
      y1_ = std::max(y1_, dy);
    }
  }
  g_current = this;
}

PageBeingPrinted::~PageBeingPrinted() { g_current = outer_; }

// static
const PageBeingPrinted* PageBeingPrinted::Current() { return g_current; }

void PageBeingPrinted::ClipToPage(cairo_t* cr) const {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x0_, y0_, x1_ - x0_, y1_ - y0_);
  cairo_clip(cr);
  cairo_set_matrix(cr, &m);
}

}  // namespace blink
