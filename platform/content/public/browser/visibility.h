#ifndef CONTENT_PUBLIC_BROWSER_VISIBILITY_H_
#define CONTENT_PUBLIC_BROWSER_VISIBILITY_H_

namespace content {

// Whether a page can be seen: shown, hidden (its window or view is not
// shown, or is minimized), or occluded (its window is hidden but the page
// keeps painting).
enum class Visibility { HIDDEN = 0, OCCLUDED = 1, VISIBLE = 2 };

// The visibility state a page's frames report, in the page engine's
// numbers: visible 0, hidden 1, hidden but painting (occluded) 2.
enum class PageVisibilityState {
  kVisible = 0,
  kHidden = 1,
  kHiddenButPainting = 2,
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_VISIBILITY_H_
