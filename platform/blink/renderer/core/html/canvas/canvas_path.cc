/*
 * Turns canvas path calls and SVG path strings into cairo path segments. The CanvasPath methods
 * get their cairo context from PathTarget() and draw nothing when there is none or when a
 * coordinate is not finite. Round shapes (arc and ellipse, arcTo, the corners of roundRect, SVG
 * arcs) end in AddArc, which writes cubic curves. The context's current point is the state they
 * share: it decides whether a segment continues a subpath or starts one. AppendSvgPathData keeps
 * its own copy of that point to resolve relative commands.
 */
#include "blink/renderer/core/html/canvas/canvas_path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

namespace {

constexpr double kTwoPi = 2 * M_PI;

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Gives a curve a starting point when the path has none. Without it cairo_get_current_point would
// report (0, 0) and the curve would start there.
void EnsureSubpath(cairo_t* cr, double x, double y) {
  if (!cairo_has_current_point(cr)) cairo_move_to(cr, x, y);
}

// The signed sweep of an arc from `start` to `end`, as canvas arcs go.
double ArcSweep(double start, double end, bool anticlockwise) {
  // Full turns are settled before fmod, which would reduce exactly 2π to 0 and lose the circle.
  // Otherwise the sweep is brought into one turn with the sign of the direction: from 0 to 3π/2 it
  // is 3π/2 clockwise and -π/2 anticlockwise.
  if (!anticlockwise && end - start >= kTwoPi) return kTwoPi;
  if (anticlockwise && start - end >= kTwoPi) return -kTwoPi;
  if (!anticlockwise) {
    double sweep = std::fmod(end - start, kTwoPi);
    if (sweep < 0) sweep += kTwoPi;
    return sweep;
  }
  double sweep = std::fmod(start - end, kTwoPi);
  if (sweep < 0) sweep += kTwoPi;
  return -sweep;
}

}  // namespace

// Appends an elliptical arc as cubic curves. Angles are in radians and the sign of `sweep` gives
// the direction. The sweep must not exceed one turn either way, since at most four segments are
// used.
void CanvasPath::AddArc(cairo_t* cr, double cx, double cy, double rx,
                        double ry, double rotation, double start,
                        double sweep) {
  const double cr_ = std::cos(rotation), sr = std::sin(rotation);
  auto point = [&](double ux, double uy, double* x, double* y) {
    // Unit circle -> ellipse -> rotated -> centred.
    double ex = ux * rx, ey = uy * ry;
    *x = cx + ex * cr_ - ey * sr;
    *y = cy + ex * sr + ey * cr_;
  };
  double x, y;
  point(std::cos(start), std::sin(start), &x, &y);
  // An arc joins the current subpath by a straight line to its first point.
  if (cairo_has_current_point(cr))
    cairo_line_to(cr, x, y);
  else
    cairo_move_to(cr, x, y);
  // An empty sweep still leaves that line or move behind.
  if (sweep == 0) return;
  // Quarter circles at most: the cubic stays within a hair of the arc.
  int segments = static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9));
  segments = std::clamp(segments, 1, 4);
  double step = sweep / segments;
  // Length of the control handles for a unit circle; a quarter turn gives about 0.5523. It is
  // negative for a negative step, which turns the handles the other way.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = start;
  for (int i = 0; i < segments; ++i) {
    double b = a + step;
    double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    double x1, y1, x2, y2, x3, y3;
    // The handles lie along the tangents: forward from the start of the segment, backward from its
    // end.
    point(ca - k * sa, sa + k * ca, &x1, &y1);
    point(cb + k * sb, sb - k * cb, &x2, &y2);
    point(cb, sb, &x3, &y3);
    cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
    a = b;
  }
}

void CanvasPath::closePath() {
  cairo_t* cr = PathTarget();
  if (cr && cairo_has_current_point(cr)) cairo_close_path(cr);
}

void CanvasPath::moveTo(double x, double y) {
  cairo_t* cr = PathTarget();
  if (!cr || !AllFinite({x, y})) return;
  cairo_move_to(cr, x, y);
}

void CanvasPath::lineTo(double x, double y) {
  cairo_t* cr = PathTarget();
  if (!cr || !AllFinite({x, y})) return;
  // cairo treats this as a move when there is no current point, so no EnsureSubpath is needed.
  cairo_line_to(cr, x, y);
}

void CanvasPath::quadraticCurveTo(double cpx, double cpy, double x, double y) {
  cairo_t* cr = PathTarget();
  if (!cr || !AllFinite({cpx, cpy, x, y})) return;
  EnsureSubpath(cr, cpx, cpy);
  double x0, y0;
  cairo_get_current_point(cr, &x0, &y0);
  // cairo has cubic curves only. Control points two thirds of the way from each end to the
  // quadratic's one give the same curve: ends 0 and 6 with control 3 become 2 and 4.
  cairo_curve_to(cr, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0),
                 x + 2.0 / 3 * (cpx - x), y + 2.0 / 3 * (cpy - y), x, y);
}

void CanvasPath::bezierCurveTo(double cp1x, double cp1y, double cp2x,
                               double cp2y, double x, double y) {
  cairo_t* cr = PathTarget();
  if (!cr || !AllFinite({cp1x, cp1y, cp2x, cp2y, x, y})) return;
  EnsureSubpath(cr, cp1x, cp1y);
  cairo_curve_to(cr, cp1x, cp1y, cp2x, cp2y, x, y);
}

void CanvasPath::arcTo(double x1, double y1, double x2, double y2,
                       double radius, ExceptionState& es) {
  // Values that are not finite return without an error, even next to a negative radius.
  if (!AllFinite({x1, y1, x2, y2, radius})) return;
  if (radius < 0) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The radius provided (" + std::to_string(radius) +
                             ") is negative.");
    return;
  }
  cairo_t* cr = PathTarget();
  if (!cr) return;
  // With an empty path the start becomes (x1, y1), so l1 is 0 below and the call ends as a line to
  // that point.
  EnsureSubpath(cr, x1, y1);
  double x0, y0;
  cairo_get_current_point(cr, &x0, &y0);
  double v1x = x0 - x1, v1y = y0 - y1, v2x = x2 - x1, v2y = y2 - y1;
  double l1 = std::hypot(v1x, v1y), l2 = std::hypot(v2x, v2y);
  double cross = v1x * v2y - v1y * v2x;
  // No circle fits when points coincide, the radius is 0 or the three points are in line. The
  // tolerance is scaled by both lengths, so it does not depend on the size of the drawing.
  if (l1 == 0 || l2 == 0 || radius == 0 ||
      std::fabs(cross) <= 1e-12 * l1 * l2) {
    cairo_line_to(cr, x1, y1);
    return;
  }
  v1x /= l1; v1y /= l1; v2x /= l2; v2y /= l2;
  double cos_t = std::clamp(v1x * v2x + v1y * v2y, -1.0, 1.0);
  double theta = std::acos(cos_t);
  // theta is the angle at the corner, d the distance from the corner to both tangent points and h
  // the distance to the centre along the bisector. A right angle with radius 10 gives d = 10 and h
  // = 14.14.
  double d = radius / std::tan(theta / 2);
  double t1x = x1 + v1x * d, t1y = y1 + v1y * d;
  double t2x = x1 + v2x * d, t2y = y1 + v2y * d;
  double bx = v1x + v2x, by = v1y + v2y;
  double bl = std::hypot(bx, by);
  double h = radius / std::sin(theta / 2);
  double cx = x1 + bx / bl * h, cy = y1 + by / bl * h;
  double a1 = std::atan2(t1y - cy, t1x - cx);
  double a2 = std::atan2(t2y - cy, t2x - cx);
  // The arc between the tangent points is the short one, so the difference is brought within half
  // a turn.
  double sweep = a2 - a1;
  while (sweep > M_PI) sweep -= kTwoPi;
  while (sweep < -M_PI) sweep += kTwoPi;
  cairo_line_to(cr, t1x, t1y);
  AddArc(cr, cx, cy, radius, radius, 0, a1, sweep);
}

void CanvasPath::rect(double x, double y, double w, double h) {
  cairo_t* cr = PathTarget();
  if (!cr || !AllFinite({x, y, w, h})) return;
  cairo_move_to(cr, x, y);
  cairo_rel_line_to(cr, w, 0);
  cairo_rel_line_to(cr, 0, h);
  cairo_rel_line_to(cr, -w, 0);
  cairo_close_path(cr);
  // Later segments start from the rectangle's origin, in a new subpath.
  cairo_move_to(cr, x, y);
}

void CanvasPath::roundRect(double x, double y, double w, double h,
                           v8::Local<v8::Value> radii_value,
                           ExceptionState& es) {
  // Radii: a number, a {x, y} point, or a list of one to four of them.
  struct Radius {
    double x, y;
  };
  std::vector<Radius> radii;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Reads one radius; a plain number serves for both axes and a missing x or y stays 0. Conversion
  // can run script and throw, so false means an exception is pending, which the callers pass on
  // with RethrowV8Exception.
  auto read = [&](v8::Local<v8::Value> v, Radius* out) -> bool {
    if (v->IsObject() && !v->IsArray()) {
      auto obj = v.As<v8::Object>();
      double xy[2] = {0, 0};
      const char* keys[2] = {"x", "y"};
      for (int i = 0; i < 2; ++i) {
        v8::Local<v8::Value> member;
        if (!obj->Get(context, v8::String::NewFromUtf8(isolate, keys[i])
                                   .ToLocalChecked())
                 .ToLocal(&member))
          return false;
        if (!member->IsUndefined() &&
            !member->NumberValue(context).To(&xy[i]))
          return false;
      }
      *out = {xy[0], xy[1]};
      return true;
    }
    double n = 0;
    if (!v->NumberValue(context).To(&n)) return false;
    *out = {n, n};
    return true;
  };
  if (radii_value.IsEmpty() || radii_value->IsUndefined()) {
    radii.push_back({0, 0});
  } else if (radii_value->IsArray()) {
    auto array = radii_value.As<v8::Array>();
    uint32_t n = array->Length();
    if (n < 1 || n > 4) {
      es.ThrowRangeError(std::to_string(n) +
                         " radii provided. Between one and four radii are "
                         "necessary.");
      return;
    }
    for (uint32_t i = 0; i < n; ++i) {
      v8::Local<v8::Value> item;
      Radius r;
      if (!array->Get(context, i).ToLocal(&item) || !read(item, &r)) {
        es.RethrowV8Exception();
        return;
      }
      radii.push_back(r);
    }
  } else {
    Radius r;
    if (!read(radii_value, &r)) {
      es.RethrowV8Exception();
      return;
    }
    radii.push_back(r);
  }
  for (const Radius& r : radii) {
    // This comes before the test for negative values, so a list with both NaN and -1 draws nothing
    // and throws nothing.
    if (!AllFinite({r.x, r.y})) return;
  }
  if (!AllFinite({x, y, w, h})) return;
  for (const Radius& r : radii) {
    if (r.x < 0 || r.y < 0) {
      es.ThrowRangeError("Radius value is negative.");
      return;
    }
  }
  cairo_t* cr = PathTarget();
  if (!cr) return;
  // Corners: top-left, top-right, bottom-right, bottom-left.
  Radius c[4];
  // Spreads a short list over the corners: two values go to the diagonals, and with three the
  // middle one serves both top-right and bottom-left.
  switch (radii.size()) {
    case 1: c[0] = c[1] = c[2] = c[3] = radii[0]; break;
    case 2: c[0] = c[2] = radii[0]; c[1] = c[3] = radii[1]; break;
    case 3: c[0] = radii[0]; c[1] = c[3] = radii[1]; c[2] = radii[2]; break;
    default: for (int i = 0; i < 4; ++i) c[i] = radii[i];
  }
  // Negative sizes draw the mirrored rectangle from the other corner.
  if (w < 0) { x += w; w = -w; std::swap(c[0], c[1]); std::swap(c[2], c[3]); }
  if (h < 0) { y += h; h = -h; std::swap(c[0], c[3]); std::swap(c[1], c[2]); }
  // Radii that overlap shrink together.
  double scale = 1;
  // One factor for all corners keeps their proportions. Two radii of 30 on a side of 40 give
  // 40/60, so both become 20.
  auto fit = [&](double sum, double side) {
    if (sum > side && sum > 0) scale = std::min(scale, side / sum);
  };
  fit(c[0].x + c[1].x, w);
  fit(c[3].x + c[2].x, w);
  fit(c[0].y + c[3].y, h);
  fit(c[1].y + c[2].y, h);
  for (Radius& r : c) { r.x *= scale; r.y *= scale; }
  // Goes clockwise from the end of the top-left corner. Each side ends where the next quarter arc
  // begins, so the line AddArc adds has no length; a zero radius shrinks the arc to the corner
  // itself.
  cairo_move_to(cr, x + c[0].x, y);
  cairo_line_to(cr, x + w - c[1].x, y);
  AddArc(cr, x + w - c[1].x, y + c[1].y, c[1].x, c[1].y, 0, -M_PI / 2, M_PI / 2);
  cairo_line_to(cr, x + w, y + h - c[2].y);
  AddArc(cr, x + w - c[2].x, y + h - c[2].y, c[2].x, c[2].y, 0, 0, M_PI / 2);
  cairo_line_to(cr, x + c[3].x, y + h);
  AddArc(cr, x + c[3].x, y + h - c[3].y, c[3].x, c[3].y, 0, M_PI / 2, M_PI / 2);
  cairo_line_to(cr, x, y + c[0].y);
  AddArc(cr, x + c[0].x, y + c[0].y, c[0].x, c[0].y, 0, M_PI, M_PI / 2);
  cairo_close_path(cr);
  cairo_move_to(cr, x, y);
}

void CanvasPath::arc(double x, double y, double radius, double start_angle,
                     double end_angle, bool anticlockwise, ExceptionState& es) {
  // The checks for finite values and negative radii are left to ellipse().
  ellipse(x, y, radius, radius, 0, start_angle, end_angle, anticlockwise, es);
}

void CanvasPath::ellipse(double x, double y, double radius_x, double radius_y,
                         double rotation, double start_angle, double end_angle,
                         bool anticlockwise, ExceptionState& es) {
  if (!AllFinite({x, y, radius_x, radius_y, rotation, start_angle, end_angle}))
    return;
  if (radius_x < 0 || radius_y < 0) {
    es.ThrowDOMException(
        DOMExceptionCode::kIndexSizeError,
        std::string("The ") + (radius_x < 0 ? "major" : "minor") +
            "-axis radius provided (" +
            std::to_string(radius_x < 0 ? radius_x : radius_y) +
            ") is negative.");
    return;
  }
  cairo_t* cr = PathTarget();
  if (!cr) return;
  // Equal angles give a sweep of 0, which still adds the line to the arc's first point.
  AddArc(cr, x, y, radius_x, radius_y, rotation, start_angle,
         ArcSweep(start_angle, end_angle, anticlockwise));
}

// --- SVG path data ---------------------------------------------------------------

namespace {

// A cursor over path data. It keeps a reference to the string, which must outlive it.
class SvgPathReader {
 public:
  explicit SvgPathReader(const std::string& s) : s_(s) {}

  void SkipSeparators() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) ||
                              s_[i_] == ','))
      ++i_;
  }
  bool AtEnd() {
    SkipSeparators();
    return i_ >= s_.size();
  }
  // Looks at one character only, so "-x" passes here and fails later in Number().
  bool PeekNumber() {
    SkipSeparators();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' ||
           c == '+' || c == '.';
  }
  // Does no bounds check; call it only after AtEnd() has returned false, which also skips the
  // separators before the letter.
  char Command() { return s_[i_++]; }
  // Scans by hand to find where the number ends, as numbers may touch: "10-5" is 10 and -5, and
  // "1.5.5" is 1.5 and .5. False when there are no digits or the value overflows.
  bool Number(double* out) {
    SkipSeparators();
    size_t start = i_;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    bool digits = false;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      ++i_;
      digits = true;
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        ++i_;
        digits = true;
      }
    }
    if (!digits) return false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      size_t save = i_++;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
          ++i_;
      } else {
        // An 'e' without digits after it is not an exponent; step back so it is read as the next
        // character.
        i_ = save;
      }
    }
    *out = std::strtod(s_.substr(start, i_ - start).c_str(), nullptr);
    return std::isfinite(*out);
  }
  // Arc flags are single digits, which may run into what follows.
  bool Flag(bool* out) {
    SkipSeparators();
    if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return false;
    *out = s_[i_++] == '1';
    return true;
  }

 private:
  const std::string& s_;
  size_t i_ = 0;
};

// The arc of SVG's endpoint form, as canvas arcs.
void SvgArc(cairo_t* cr, double x0, double y0, double rx, double ry,
            double angle_deg, bool large, bool sweep, double x, double y) {
  // An arc that ends where it starts draws nothing.
  if (x0 == x && y0 == y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    cairo_line_to(cr, x, y);
    return;
  }
  double phi = angle_deg * M_PI / 180;
  double cp = std::cos(phi), sp = std::sin(phi);
  double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  // Half the chord, turned into the ellipse's own axes, with the chord's midpoint as origin.
  double x1p = cp * dx + sp * dy, y1p = -sp * dx + cp * dy;
  double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // The radii are too short to reach both ends, so they grow just enough. From (0, 0) to (20, 0)
  // with radii of 5, lambda is 4 and the radii become 10.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After such growth `num` is about 0 and rounding may push it below; the max keeps sqrt from
  // giving NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses pass through both ends; the flags choose between their centres.
  if (large == sweep) coef = -coef;
  double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  double cx = cp * cxp - sp * cyp + (x0 + x) / 2;
  double cy = sp * cxp + cp * cyp + (y0 + y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx,
                    (-y1p - cyp) / ry);
  // atan2 gives the short way round. A full turn is added or taken off when its sign disagrees
  // with the sweep flag.
  if (!sweep && dt > 0) dt -= kTwoPi;
  if (sweep && dt < 0) dt += kTwoPi;
  CanvasPath::AddArc(cr, cx, cy, rx, ry, phi, t1, dt);
}

}  // namespace

// Appends the segments one by one and stops at the first error, keeping what was drawn before it.
// Relative coordinates count from (0, 0) at first, not from a point already in the context.
void AppendSvgPathData(cairo_t* cr, const std::string& data) {
  SvgPathReader r(data);
  double cx = 0, cy = 0;        // current point
  double sx = 0, sy = 0;        // start of the subpath
  double lcx = 0, lcy = 0;      // last control point
  char last = 0;
  char cmd = 0;
  while (!r.AtEnd()) {
    // A number where a command could stand repeats the previous command, so "L 1 1 2 2" draws two
    // lines. Other characters are taken as a command, and unknown ones end the parse in the
    // default case.
    if (!r.PeekNumber()) {
      cmd = r.Command();
    } else if (!cmd || cmd == 'Z' || cmd == 'z') {
      return;  // numbers with no command before them
    }
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    double a[7];
    auto numbers = [&](int n) {
      for (int i = 0; i < n; ++i) {
        if (!r.Number(&a[i])) return false;
      }
      return true;
    };
    switch (up) {
      case 'Z':
        cairo_close_path(cr);
        // After closing, the next relative command counts from the start of the subpath.
        cx = sx;
        cy = sy;
        break;
      case 'M':
        if (!numbers(2)) return;
        cx = rel ? cx + a[0] : a[0];
        cy = rel ? cy + a[1] : a[1];
        cairo_move_to(cr, cx, cy);
        sx = cx;
        sy = cy;
        // Pairs after the first are lines.
        cmd = rel ? 'l' : 'L';
        break;
      case 'L':
        if (!numbers(2)) return;
        cx = rel ? cx + a[0] : a[0];
        cy = rel ? cy + a[1] : a[1];
        cairo_line_to(cr, cx, cy);
        break;
      case 'H':
        if (!numbers(1)) return;
        cx = rel ? cx + a[0] : a[0];
        cairo_line_to(cr, cx, cy);
        break;
      case 'V':
        if (!numbers(1)) return;
        cy = rel ? cy + a[0] : a[0];
        cairo_line_to(cr, cx, cy);
        break;
      case 'C':
      case 'S': {
        double x1, y1;
        int n = up == 'C' ? 6 : 4;
        if (!numbers(n)) return;
        double* p = a;
        if (up == 'C') {
          x1 = rel ? cx + p[0] : p[0];
          y1 = rel ? cy + p[1] : p[1];
          p += 2;
        } else {
          // The first control point mirrors the last one through the current point: 10 with a
          // control at 7 gives 13. After a command of another kind lcx and lcy are stale, so the
          // current point is used.
          bool smooth = last == 'C' || last == 'S';
          x1 = smooth ? 2 * cx - lcx : cx;
          y1 = smooth ? 2 * cy - lcy : cy;
        }
        double x2 = rel ? cx + p[0] : p[0], y2 = rel ? cy + p[1] : p[1];
        double x = rel ? cx + p[2] : p[2], y = rel ? cy + p[3] : p[3];
        EnsureSubpath(cr, cx, cy);
        cairo_curve_to(cr, x1, y1, x2, y2, x, y);
        lcx = x2;
        lcy = y2;
        cx = x;
        cy = y;
        break;
      }
      case 'Q':
      case 'T': {
        double qx, qy;
        int n = up == 'Q' ? 4 : 2;
        if (!numbers(n)) return;
        double* p = a;
        if (up == 'Q') {
          qx = rel ? cx + p[0] : p[0];
          qy = rel ? cy + p[1] : p[1];
          p += 2;
        } else {
          // Only a preceding Q or T counts here. A T stores its mirrored control point too, so a
          // chain of them keeps alternating.
          bool smooth = last == 'Q' || last == 'T';
          qx = smooth ? 2 * cx - lcx : cx;
          qy = smooth ? 2 * cy - lcy : cy;
        }
        double x = rel ? cx + p[0] : p[0], y = rel ? cy + p[1] : p[1];
        EnsureSubpath(cr, cx, cy);
        cairo_curve_to(cr, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy),
                       x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y);
        lcx = qx;
        lcy = qy;
        cx = x;
        cy = y;
        break;
      }
      case 'A': {
        bool large, sweep;
        // The flags must be read in their place by Flag(): in "0110" Number() would take the
        // digits as one value.
        if (!r.Number(&a[0]) || !r.Number(&a[1]) || !r.Number(&a[2]) ||
            !r.Flag(&large) || !r.Flag(&sweep) || !r.Number(&a[3]) ||
            !r.Number(&a[4]))
          return;
        double x = rel ? cx + a[3] : a[3], y = rel ? cy + a[4] : a[4];
        EnsureSubpath(cr, cx, cy);
        SvgArc(cr, cx, cy, a[0], a[1], a[2], large, sweep, x, y);
        cx = x;
        cy = y;
        break;
      }
      default:
        return;
    }
    // Holds the command just drawn. `cmd` would not do, since M has already changed it to a line
    // for the pairs that follow.
    last = up;
  }
}

}  // namespace blink
