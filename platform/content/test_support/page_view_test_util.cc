/*
 * Reads from a page's view what it currently shows, so that tests can check it.
 */
#include "content/test_support/page_view_test_util.h"

#include "content/browser/renderer_host/page_view.h"
#include "content/public/browser/web_contents.h"

namespace content::test {

ShownFrame GetShownFrame(WebContents* contents) {
  // The cast is unchecked: the page must have a view, and it must be a PageView.
  auto* view = static_cast<PageView*>(contents->GetPageView());
  ShownFrame frame;
  frame.sequence = view->shown_sequence();
  frame.width = view->shown_width();
  frame.height = view->shown_height();
  frame.stride = view->shown_stride();
  // Copies only the pointer; the returned frame doesn't own the pixels.
  frame.pixels = view->shown_pixels();
  return frame;
}

double GetShownZoomFactor(WebContents* contents) {
  return static_cast<PageView*>(contents->GetPageView())->zoom_factor();
}

}  // namespace content::test
