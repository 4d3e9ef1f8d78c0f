#ifndef BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_PATH_H_
#define BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_PATH_H_

#include <cairo.h>

#include <string>
#include <vector>

#include "v8.h"

namespace blink {

class ExceptionState;

// The path-building calls a 2D context and a Path2D share. Points are
// given in the user space of PathTarget()'s current matrix; arcs become
// cubic curves here (never cairo's own arcs, whose segment count grows
// with the radius without bound).
class CanvasPath {
 public:
  void closePath();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void quadraticCurveTo(double cpx, double cpy, double x, double y);
  void bezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y,
                     double x, double y);
  void arcTo(double x1, double y1, double x2, double y2, double radius,
             ExceptionState& es);
  void rect(double x, double y, double w, double h);
  void roundRect(double x, double y, double w, double h,
                 v8::Local<v8::Value> radii, ExceptionState& es);
  void arc(double x, double y, double radius, double start_angle,
           double end_angle, bool anticlockwise, ExceptionState& es);
  void ellipse(double x, double y, double radius_x, double radius_y,
               double rotation, double start_angle, double end_angle,
               bool anticlockwise, ExceptionState& es);

  // Adds an elliptic arc (angles in radians, sweep signed) around
  // (cx, cy), rotated by `rotation`, joined to the current point by a line.
  static void AddArc(cairo_t* cr, double cx, double cy, double rx, double ry,
                     double rotation, double start, double sweep);

 protected:
  virtual ~CanvasPath() = default;
  // Where the path is built; null drops the call (the context's transform
  // cannot be inverted).
  virtual cairo_t* PathTarget() = 0;
};

// Parses SVG path data ("M10 10 h 20 a5 5 0 0 1 ...") into `cr`'s path,
// up to the first error, as SVG renders it.
void AppendSvgPathData(cairo_t* cr, const std::string& data);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_PATH_H_
