#ifndef CONTENT_TEST_SUPPORT_PAGE_VIEW_TEST_UTIL_H_
#define CONTENT_TEST_SUPPORT_PAGE_VIEW_TEST_UTIL_H_

#include <stdint.h>

namespace content {

class WebContents;

namespace test {

// The latest frame the page view of a page shows (ARGB32, premultiplied);
// `pixels` is null before the first one.
struct ShownFrame {
  uint64_t sequence = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  const uint8_t* pixels = nullptr;
};
ShownFrame GetShownFrame(WebContents* contents);

// The zoom factor the page view of `contents` draws the page at.
double GetShownZoomFactor(WebContents* contents);

}  // namespace test
}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_PAGE_VIEW_TEST_UTIL_H_
