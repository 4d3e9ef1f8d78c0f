/*
 * Turns SVG path data into straight segments and measures them. FlattenSVGPath lets cairo flatten
 * the curves, then copies the result into one point list per subpath. PolylineLength and
 * PointAlong walk those lists in the same order, and neither counts the gap between subpaths.
 */
#include "blink/renderer/core/svg/svg_path.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "blink/renderer/core/html/canvas/canvas_path.h"

namespace blink {

std::vector<SVGPolyline> FlattenSVGPath(std::string_view d) {
  // The path is read as canvas reads SVG path data (Path2D), then
  // flattened by cairo.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  // Must be set before the flat copy, which uses it as the allowed distance between a curve and
  // its segments.
  cairo_set_tolerance(cr, 0.001);
  AppendSvgPathData(cr, std::string(d));
  cairo_path_t* path = cairo_copy_path_flat(cr);
  std::vector<SVGPolyline> lines;
  size_t points = 0;
  double start_x = 0, start_y = 0;
  // header.length counts the header and its points, so adding it to i lands on the next header. A
  // failed copy leaves the result empty.
  for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data &&
                  points < kMaxSVGPathPoints;
       i += path->data[i].header.length) {
    const cairo_path_data_t& data = path->data[i];
    switch (data.header.type) {
      case CAIRO_PATH_MOVE_TO:
        start_x = path->data[i + 1].point.x;
        start_y = path->data[i + 1].point.y;
        lines.push_back({{start_x, start_y}});
        ++points;
        break;
      case CAIRO_PATH_LINE_TO:
        if (lines.empty())
          lines.push_back({{0, 0}});
        lines.back().push_back({path->data[i + 1].point.x, path->data[i + 1].point.y});
        ++points;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        // Repeating the start point makes the closing edge count in the length.
        if (!lines.empty())
          lines.back().push_back({start_x, start_y});
        break;
      case CAIRO_PATH_CURVE_TO:
        break;  // none in a flat path
    }
  }
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return lines;
}

double PolylineLength(const std::vector<SVGPolyline>& lines) {
  double total = 0;
  for (const SVGPolyline& line : lines) {
    for (size_t i = 1; i < line.size(); ++i)
      total += std::hypot(line[i].first - line[i - 1].first,
                          line[i].second - line[i - 1].second);
  }
  return total;
}

std::pair<double, double> PointAlong(const std::vector<SVGPolyline>& lines,
                                     double distance) {
  std::pair<double, double> last{0, 0};
  bool any = false;
  // NaN becomes 0 too, as std::max keeps its first argument when the comparison is false.
  distance = std::max(0.0, distance);
  for (const SVGPolyline& line : lines) {
    if (line.empty())
      continue;
    if (!any) {
      last = line[0];
      any = true;
    }
    for (size_t i = 1; i < line.size(); ++i) {
      double len = std::hypot(line[i].first - line[i - 1].first,
                              line[i].second - line[i - 1].second);
      // For (0,0)-(10,0) and (20,0)-(20,10), distance 15 spends 10 on the first line and gives t =
      // 0.5 on the second: (20,5). Testing len > 0 avoids 0/0 on repeated points.
      if (distance <= len && len > 0) {
        double t = distance / len;
        return {line[i - 1].first + t * (line[i].first - line[i - 1].first),
                line[i - 1].second + t * (line[i].second - line[i - 1].second)};
      }
      distance -= len;
      last = line[i];
    }
  }
  // Past the end this is the last point, and without points (0,0).
  return last;
}

}  // namespace blink
