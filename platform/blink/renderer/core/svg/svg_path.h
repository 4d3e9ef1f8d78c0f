#ifndef BLINK_RENDERER_CORE_SVG_SVG_PATH_H_
#define BLINK_RENDERER_CORE_SVG_SVG_PATH_H_

#include <string_view>
#include <utility>
#include <vector>

namespace blink {

using SVGPolyline = std::vector<std::pair<double, double>>;

// A path's data ("M0 0 L10 10 A5 5 0 0 1 20 20 Z"...) as polylines, one
// per subpath, curves and arcs flattened finely enough for lengths and
// boxes. Reading stops at the first error, keeping what came before, as
// SVG asks. At most kMaxPoints points come out.
std::vector<SVGPolyline> FlattenSVGPath(std::string_view d);
inline constexpr size_t kMaxSVGPathPoints = 1 << 20;

// The length of polylines, and the point at a distance along them.
double PolylineLength(const std::vector<SVGPolyline>& lines);
std::pair<double, double> PointAlong(const std::vector<SVGPolyline>& lines,
                                     double distance);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SVG_SVG_PATH_H_
