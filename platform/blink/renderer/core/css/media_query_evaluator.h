#ifndef BLINK_RENDERER_CORE_CSS_MEDIA_QUERY_EVALUATOR_H_
#define BLINK_RENDERER_CORE_CSS_MEDIA_QUERY_EVALUATOR_H_

#include <string_view>

namespace blink {

// What media queries are asked about: the viewport and the user's
// settings.
struct MediaValues {
  double width = 0;
  double height = 0;
  double device_pixel_ratio = 1;
  bool prefers_dark = false;
  bool prefers_reduced_motion = false;
  // The em and rem of a query: the initial font size.
  double font_size = 16;
  // Laid out for printing: print media holds, screen does not.
  bool print = false;

  bool operator==(const MediaValues& o) const {
    return width == o.width && height == o.height &&
           device_pixel_ratio == o.device_pixel_ratio &&
           prefers_dark == o.prefers_dark &&
           prefers_reduced_motion == o.prefers_reduced_motion &&
           font_size == o.font_size && print == o.print;
  }
};

// A media query list (a media attribute, @media or @import's condition,
// matchMedia()): true when any of its queries holds. An empty list holds;
// a query that cannot be read holds never ("not all"), the others of the
// list still count. Screen media: print and the unknown types never hold,
// and neither do unknown features.
bool EvaluateMediaQueryList(std::string_view list, const MediaValues& values);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_CSS_MEDIA_QUERY_EVALUATOR_H_
