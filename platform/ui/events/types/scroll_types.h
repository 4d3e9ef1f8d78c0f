#ifndef UI_EVENTS_TYPES_SCROLL_TYPES_H_
#define UI_EVENTS_TYPES_SCROLL_TYPES_H_

namespace ui {

// The unit of a scroll delta.
enum class ScrollGranularity {
  kScrollByPrecisePixel = 0,
  kScrollByPixel = 1,
  kScrollByLine = 2,
  kScrollByPage = 3,
  kScrollByDocument = 4,
};

}  // namespace ui

#endif  // UI_EVENTS_TYPES_SCROLL_TYPES_H_
