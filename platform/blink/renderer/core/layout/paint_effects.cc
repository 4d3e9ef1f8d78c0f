/*
 * Reads the CSS properties that change how a box is painted and paints boxes with them in z-index
 * order. LayoutBox::ReadPaintStyle turns the style into a PaintEffects, a stacking context flag
 * and a layer number, and marks the ancestors of layers. PaintStackingContents collects the layer
 * numbers and walks the children by layer and by phase, and PaintLayer draws one layer inside an
 * EffectScope, which prepares the cairo state before and composes the result after. ReadPaintStyle
 * has to run before painting, since the walks skip whatever its flags call empty. TransformOf
 * gives painting, point mapping and rectangle mapping the same matrix.
 */
#include "blink/renderer/core/layout/paint_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/page_being_printed.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/platform/graphics/blend_modes.h"
#include "blink/renderer/platform/graphics/blur.h"

namespace blink {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\n\r\f");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\n\r\f");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A list of functions "name(args) name(args)", args kept as written.
struct Function {
  // In lower case, so parsers compare it with plain literals.
  std::string name;
  std::string args;
};

// Cuts `value` into functions, counting parentheses so that nested ones stay inside the arguments:
// "drop-shadow(0 0 rgb(0, 0, 0))" is one function. Returns false for a bare word, a blank between
// name and parenthesis, or an unclosed parenthesis. An empty value succeeds with nothing added, so
// callers check the count as well.
bool SplitFunctions(const std::string& value, std::vector<Function>* out) {
  size_t i = 0;
  const size_t n = value.size();
  while (i < n) {
    while (i < n && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
    if (i >= n) break;
    size_t start = i;
    while (i < n && value[i] != '(' &&
           !std::isspace(static_cast<unsigned char>(value[i])))
      ++i;
    if (i >= n || value[i] != '(') return false;
    Function f;
    f.name = Lower(value.substr(start, i - start));
    int depth = 1;
    size_t args_start = ++i;
    while (i < n && depth > 0) {
      if (value[i] == '(') ++depth;
      if (value[i] == ')') --depth;
      ++i;
    }
    if (depth) return false;
    // `i` is one past the closing parenthesis here, hence the extra 1 taken off the length.
    f.args = value.substr(args_start, i - 1 - args_start);
    out->push_back(std::move(f));
  }
  return true;
}

// Splits on commas and blanks outside parentheses; commas are kept as
// their own tokens when `keep_commas`.
std::vector<std::string> Tokens(const std::string& s, bool keep_commas = false) {
  // With "2px, rgba(0, 0, 0, .5)" this gives "2px" and "rgba(0, 0, 0, .5)", as the inner commas
  // are at depth 1. Empty pieces are dropped, so ", " separates like a single blank.
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
  };
  for (char c : s) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && (c == ',' || std::isspace(static_cast<unsigned char>(c)))) {
      flush();
      if (c == ',' && keep_commas) out.push_back(",");
      continue;
    }
    cur += c;
  }
  flush();
  return out;
}

// Splits "1.5EM" into 1.5 and "em". The unit is whatever follows the number, empty for a bare one,
// and it is up to the caller to reject units it does not know. The number may already be written
// when this returns false.
bool ParseNumberUnit(const std::string& tok, double* number, std::string* unit) {
  if (tok.empty()) return false;
  char* end = nullptr;
  *number = std::strtod(tok.c_str(), &end);
  if (end == tok.c_str()) return false;
  *unit = Lower(end);
  // strtod also reads "inf" and "nan" and returns infinity on overflow; none of these may reach
  // the geometry.
  return std::isfinite(*number);
}

// The font sizes that em and rem lengths are multiplied by, in CSS pixels.
struct LengthContext {
  double font_size = 16;
  double root_font_size = 16;
};

// A length or percentage of `percent_base`, in CSS pixels.
bool ParseLength(const std::string& tok, double percent_base,
                 const LengthContext& ctx, double* out) {
  double v;
  std::string unit;
  if (!ParseNumberUnit(tok, &v, &unit)) return false;
  if (unit.empty()) {
    // Only zero may go without a unit: "0" is a length, "5" is not.
    if (v != 0) return false;
    *out = 0;
  } else if (unit == "px") {
    *out = v;
  } else if (unit == "%") {
    *out = v * percent_base / 100;
  } else if (unit == "em") {
    *out = v * ctx.font_size;
  } else if (unit == "rem") {
    *out = v * ctx.root_font_size;
  } else if (unit == "pt") {
    *out = v * 96 / 72;
  } else if (unit == "pc") {
    *out = v * 16;
  } else if (unit == "in") {
    *out = v * 96;
  } else if (unit == "cm") {
    *out = v * 96 / 2.54;
  } else if (unit == "mm") {
    *out = v * 96 / 25.4;
  } else {
    return false;
  }
  return true;
}

// An angle in degrees.
bool ParseAngle(const std::string& tok, double* out) {
  double v;
  std::string unit;
  if (!ParseNumberUnit(tok, &v, &unit)) return false;
  if (unit == "deg") *out = v;
  else if (unit == "rad") *out = v * 180 / kPi;
  else if (unit == "grad") *out = v * 0.9;
  else if (unit == "turn") *out = v * 360;
  else if (unit.empty() && v == 0) *out = 0;
  else return false;
  return true;
}

// A number, or a percentage as a fraction.
bool ParseAmount(const std::string& tok, double* out) {
  double v;
  std::string unit;
  if (!ParseNumberUnit(tok, &v, &unit)) return false;
  // The unit is checked before the sign, so "50%" becomes 0.5 while "-1" and "2px" are refused.
  // There is no upper bound here; filters that stop at 1 cap the amount when they are applied.
  if (unit == "%") v /= 100;
  else if (!unit.empty()) return false;
  if (v < 0) return false;
  *out = v;
  return true;
}

// Reads exactly `count` plain numbers; a unit or a percent sign fails the whole list. `out` has to
// come in empty, as its final size is what is compared with `count`.
bool ParseNumbers(const std::string& args, size_t count,
                  std::vector<double>* out) {
  for (const std::string& t : Tokens(args)) {
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end || !std::isfinite(v)) return false;
    out->push_back(v);
  }
  return out->size() == count;
}

double Radians(double degrees) { return degrees * kPi / 180; }

// `el`'s border box size and font sizes.
void BoxOf(const litehtml::element& el, double* w, double* h,
           LengthContext* ctx) {
  // The cast is there only to call get_position, which is not const; nothing is changed through
  // it. The position is the content box, so padding and border are added to reach the border box
  // that percentages refer to.
  auto& self = const_cast<litehtml::element&>(el);
  const litehtml::position& pos = self.get_position();
  *w = pos.width + el.padding_left() + el.padding_right() + el.border_left() +
       el.border_right();
  *h = pos.height + el.padding_top() + el.padding_bottom() + el.border_top() +
       el.border_bottom();
  ctx->font_size = el.get_font_size();
  auto doc = el.get_document();
  ctx->root_font_size =
      doc && doc->root() ? doc->root()->get_font_size() : ctx->font_size;
}

// Turns a position such as that of transform-origin into an offset from the border box's corner,
// starting from the centre so that anything left out stays centred. For a 200 by 100 box, "left"
// gives (0, 50), "25% 10px" gives (50, 10) and "center 10px" gives (100, 10). Only the first two
// tokens are read, so a third, the depth, is ignored. On false the offsets may be half written.
bool OriginOffset(const std::string& value, double w, double h,
                  const LengthContext& ctx, double* ox, double* oy) {
  *ox = w / 2;
  *oy = h / 2;
  std::vector<std::string> toks = Tokens(Lower(value));
  if (toks.empty()) return true;
  // Keywords may come in either order; a lone vertical keyword is y.
  bool x_set = false, y_set = false;
  std::vector<std::string> rest;
  for (size_t i = 0; i < toks.size() && i < 2; ++i) {
    const std::string& t = toks[i];
    if (t == "left") { *ox = 0; x_set = true; }
    else if (t == "right") { *ox = w; x_set = true; }
    else if (t == "top") { *oy = 0; y_set = true; }
    else if (t == "bottom") { *oy = h; y_set = true; }
    else if (t == "center") { /* either axis */ }
    else rest.push_back(t);
  }
  size_t r = 0;
  // A length belongs to x only when it is the first token; after a keyword, as in "center 10px",
  // it is the vertical one.
  if (!x_set && r < rest.size() && toks[0] == rest[r]) {
    if (!ParseLength(rest[r++], w, ctx, ox)) return false;
  }
  if (!y_set && r < rest.size()) {
    if (!ParseLength(rest[r++], h, ctx, oy)) return false;
  }
  // A length left unused means the tokens did not fit the two axes.
  return r == rest.size();
}

// Checks the function's name but not its arguments, since percentages need the box;
// AddClipShapePath reads those at each paint. Commas are kept for polygons alone, where they
// separate the points.
bool ParseClipShape(const std::string& value, ClipShape* out) {
  std::vector<Function> fns;
  if (!SplitFunctions(value, &fns) || fns.size() != 1) return false;
  const Function& f = fns[0];
  if (f.name == "inset") out->kind = ClipShape::kInset;
  else if (f.name == "circle") out->kind = ClipShape::kCircle;
  else if (f.name == "ellipse") out->kind = ClipShape::kEllipse;
  else if (f.name == "polygon") out->kind = ClipShape::kPolygon;
  else return false;
  out->args = Tokens(f.args, out->kind == ClipShape::kPolygon);
  return true;
}

// Adds the clip shape's path for a border box at `box` to `cr`.
bool AddClipShapePath(cairo_t* cr, const ClipShape& shape,
                      const litehtml::position& box, const LengthContext& ctx) {
  const double w = box.width, h = box.height;
  auto len = [&](const std::string& t, double base, double* v) {
    return ParseLength(t, base, ctx, v);
  };
  const std::vector<std::string>& a = shape.args;
  // The " at <position>" part of circles and ellipses.
  auto center = [&](size_t at, double* cx, double* cy) {
    // Without an "at" the index is the size of the list, and the shape is centred in the box.
    if (at >= a.size()) {
      *cx = w / 2;
      *cy = h / 2;
      return true;
    }
    std::string pos;
    for (size_t i = at + 1; i < a.size(); ++i) pos += a[i] + " ";
    return OriginOffset(pos, w, h, ctx, cx, cy);
  };
  auto at_index = [&]() {
    for (size_t i = 0; i < a.size(); ++i)
      if (Lower(a[i]) == "at") return i;
    return a.size();
  };
  switch (shape.kind) {
    case ClipShape::kInset: {
      double v[4] = {0, 0, 0, 0};
      size_t count = 0;
      // Stops at "round": the corner radii after it are not used, and the inset is a plain
      // rectangle. Sides come as top, right, bottom, left, so odd ones are percentages of the
      // width and even ones of the height.
      for (; count < a.size() && count < 4 && Lower(a[count]) != "round";
           ++count) {
        if (!len(a[count], count % 2 ? w : h, &v[count])) return false;
      }
      if (count == 0) return false;
      // Missing sides are copied as in the margin shorthand: "inset(10px 20px)" gives top and
      // bottom 10, left and right 20.
      double t = v[0], r = count > 1 ? v[1] : t, b = count > 2 ? v[2] : t,
             l = count > 3 ? v[3] : r;
      // Insets that meet or cross leave an empty rectangle, which clips everything away, rather
      // than one of negative size.
      cairo_rectangle(cr, box.x + l, box.y + t, std::max(0.0, w - l - r),
                      std::max(0.0, h - t - b));
      return true;
    }
    case ClipShape::kCircle:
    case ClipShape::kEllipse: {
      size_t at = at_index();
      double cx, cy;
      if (!center(at, &cx, &cy)) return false;
      // Index `i` at or past the "at" means that no radius was given, which counts as
      // closest-side.
      auto radius = [&](size_t i, double base, double near, double far,
                        double* r) {
        if (i >= at) {
          *r = near;
          return true;
        }
        std::string t = Lower(a[i]);
        if (t == "closest-side") *r = near;
        else if (t == "farthest-side") *r = far;
        else return len(a[i], base, r);
        return true;
      };
      // Distances from the centre to the nearer and farther side on each axis. For a centre at x
      // 30 in a box 100 wide they are 30 and 70.
      double near_x = std::min(cx, w - cx), far_x = std::max(cx, w - cx);
      double near_y = std::min(cy, h - cy), far_y = std::max(cy, h - cy);
      double rx, ry;
      if (shape.kind == ClipShape::kCircle) {
        // A percentage radius of a circle refers to the diagonal over the square root of 2, which
        // for a square box is just its side.
        if (!radius(0, std::hypot(w, h) / std::sqrt(2.0),
                    std::min(near_x, near_y), std::max(far_x, far_y), &rx))
          return false;
        ry = rx;
      } else {
        if (!radius(0, w, near_x, far_x, &rx) ||
            !radius(1, h, near_y, far_y, &ry))
          return false;
      }
      // An empty rectangle still makes a clip, so a shape without area hides the box. Scaling by
      // zero below would put the cairo context in error.
      if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, box.x, box.y, 0, 0);
        return true;
      }
      // Draws a unit circle under a scale to get the ellipse. The path keeps its device
      // coordinates after the restore, so the scale does not affect later drawing.
      cairo_save(cr);
      cairo_translate(cr, box.x + cx, box.y + cy);
      cairo_scale(cr, rx, ry);
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
      cairo_restore(cr);
      return true;
    }
    case ClipShape::kPolygon: {
      size_t i = 0;
      if (i < a.size() && (Lower(a[i]) == "nonzero" || Lower(a[i]) == "evenodd")) {
        // The rule stays set on `cr` after this returns, because the caller's cairo_clip needs it;
        // the caller then puts the winding rule back.
        cairo_set_fill_rule(cr, Lower(a[i]) == "evenodd"
                                    ? CAIRO_FILL_RULE_EVEN_ODD
                                    : CAIRO_FILL_RULE_WINDING);
        i += 2;  // the rule and its comma
      }
      int points = 0;
      while (i < a.size()) {
        // Points are pairs, so an odd coordinate left over makes the polygon unreadable. A failure
        // may leave part of a path behind, which the caller clears.
        if (i + 1 >= a.size()) return false;
        double px, py;
        if (!len(a[i], w, &px) || !len(a[i + 1], h, &py)) return false;
        if (points++ == 0) cairo_move_to(cr, box.x + px, box.y + py);
        else cairo_line_to(cr, box.x + px, box.y + py);
        i += 2;
        if (i < a.size()) {
          if (a[i] != ",") return false;
          ++i;
        }
      }
      if (points < 3) return false;
      cairo_close_path(cr);
      return true;
    }
    case ClipShape::kNone:
      break;
  }
  return false;
}

// --- Pixels -------------------------------------------------------------

struct Pixels {
  // Not owned: the memory of a mapped cairo surface or of a vector. Pixels are 32 bit ARGB with
  // colours premultiplied by alpha.
  unsigned char* data;
  int width, height, stride;
  // Rows are `stride` bytes apart, which may be more than four times the width.
  uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(data + y * stride); }
};

void GaussianBlur(Pixels& p, double sigma) {
  BlurPixels(p.data, p.width, p.height, p.stride, 4, sigma);
}

// A 3x3 matrix on unpremultiplied colours, or per channel functions.
void ColorFilter(Pixels& p, const FilterFunction& f) {
  // Row by row, how much of the old red, green and blue goes into each new channel. It starts as
  // the identity.
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double a = f.amount;
  bool matrix = true;
  switch (f.kind) {
    case FilterFunction::kGrayscale: {
      // `s` is the share of the original colour that is kept. grayscale(25%) gives 0.75 and a
      // first entry of 0.2126 + 0.7874 * 0.75 = 0.803; at 1 the rows are equal and only luminance
      // is left. Larger amounts are capped, or the weights would run past grey.
      double s = 1 - std::min(1.0, a);
      double g[9] = {0.2126 + 0.7874 * s, 0.7152 - 0.7152 * s, 0.0722 - 0.0722 * s,
                     0.2126 - 0.2126 * s, 0.7152 + 0.2848 * s, 0.0722 - 0.0722 * s,
                     0.2126 - 0.2126 * s, 0.7152 - 0.7152 * s, 0.0722 + 0.9278 * s};
      std::copy(g, g + 9, m);
      break;
    }
    case FilterFunction::kSepia: {
      double s = 1 - std::min(1.0, a);
      double g[9] = {0.393 + 0.607 * s, 0.769 - 0.769 * s, 0.189 - 0.189 * s,
                     0.349 - 0.349 * s, 0.686 + 0.314 * s, 0.168 - 0.168 * s,
                     0.272 - 0.272 * s, 0.534 - 0.534 * s, 0.131 + 0.869 * s};
      std::copy(g, g + 9, m);
      break;
    }
    case FilterFunction::kSaturate: {
      // Not capped, unlike the two above: amounts over 1 strengthen colours. Each row sums to 1
      // whatever `s` is, so greys stay as they are.
      double s = a;
      double g[9] = {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
                     0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
                     0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
      std::copy(g, g + 9, m);
      break;
    }
    case FilterFunction::kHueRotate: {
      double c = std::cos(Radians(a)), s = std::sin(Radians(a));
      double g[9] = {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715,
                     0.072 - c * 0.072 + s * 0.928, 0.213 - c * 0.213 + s * 0.143,
                     0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283,
                     0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715,
                     0.072 + c * 0.928 + s * 0.072};
      std::copy(g, g + 9, m);
      break;
    }
    default:
      matrix = false;
  }
  for (int y = 0; y < p.height; ++y) {
    uint32_t* row = p.row(y);
    for (int x = 0; x < p.width; ++x) {
      uint32_t v = row[x];
      int alpha = v >> 24;
      // Nothing to filter in a clear pixel, and the division below would be by zero.
      if (!alpha) continue;
      // Undoes the premultiplication: red 64 at alpha 128 is really 0.5. Working on the stored
      // value instead would treat translucent pixels as darker than they are.
      double rgb[3] = {((v >> 16) & 0xff) / double(alpha),
                       ((v >> 8) & 0xff) / double(alpha),
                       (v & 0xff) / double(alpha)};
      double out[3];
      double out_alpha = alpha / 255.0;
      if (matrix) {
        for (int i = 0; i < 3; ++i)
          out[i] = m[3 * i] * rgb[0] + m[3 * i + 1] * rgb[1] + m[3 * i + 2] * rgb[2];
      } else {
        for (int i = 0; i < 3; ++i) {
          double c = rgb[i];
          switch (f.kind) {
            case FilterFunction::kBrightness: c = c * a; break;
            // Spreads values around middle grey: contrast(2) takes 0.6 to 0.7 and 0.4 to 0.3.
            case FilterFunction::kContrast: c = (c - 0.5) * a + 0.5; break;
            case FilterFunction::kInvert: {
              double t = std::min(1.0, a);
              // Moves the channel toward its opposite by the share `t`; at 0.5 every value lands
              // on middle grey.
              c = c + t * (1 - 2 * c);
              break;
            }
            default: break;
          }
          out[i] = c;
        }
        if (f.kind == FilterFunction::kOpacity) out_alpha *= std::min(1.0, a);
      }
      auto channel = [&](double c) {
        // Contrast, brightness and the matrices can leave the range 0 to 1. The clamp keeps each
        // channel at or below alpha, as premultiplied pixels require, and the 0.5 rounds to
        // nearest.
        c = std::clamp(c, 0.0, 1.0) * out_alpha * 255 + 0.5;
        return static_cast<uint32_t>(c);
      };
      row[x] = (static_cast<uint32_t>(out_alpha * 255 + 0.5) << 24) |
               (channel(out[0]) << 16) | (channel(out[1]) << 8) | channel(out[2]);
    }
  }
}

// Makes a copy of the element's alpha in the shadow's colour, shifts and blurs it, then puts the
// element on top. `sigma`, `dx` and `dy` are in device pixels. The shadow needs a buffer of its
// own, because the unblurred element is still wanted for the last step.
void DropShadow(Pixels& p, const FilterFunction& f, double sigma, int dx,
                int dy) {
  std::vector<uint32_t> shadow(static_cast<size_t>(p.width) * p.height);
  const double ca = f.color.alpha / 255.0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Each shadow pixel looks back to where it came from: with a `dx` of 3, pixel 10 takes the
      // alpha of pixel 7. Sources outside the surface count as clear.
      int sx = x - dx, sy = y - dy;
      uint32_t alpha = 0;
      if (sx >= 0 && sy >= 0 && sx < p.width && sy < p.height)
        alpha = p.row(sy)[sx] >> 24;
      double a = alpha * ca;
      // Premultiplies the shadow's colour by its alpha, since both the blur and the compositing
      // below work on premultiplied pixels.
      auto ch = [&](int c) { return static_cast<uint32_t>(c * a / 255 + 0.5); };
      shadow[static_cast<size_t>(y) * p.width + x] =
          (static_cast<uint32_t>(a + 0.5) << 24) | (ch(f.color.red) << 16) |
          (ch(f.color.green) << 8) | ch(f.color.blue);
    }
  }
  Pixels sp{reinterpret_cast<unsigned char*>(shadow.data()), p.width, p.height,
            p.width * 4};
  GaussianBlur(sp, sigma);
  // The element over its shadow.
  for (int y = 0; y < p.height; ++y) {
    uint32_t* row = p.row(y);
    for (int x = 0; x < p.width; ++x) {
      uint32_t s = shadow[static_cast<size_t>(y) * p.width + x];
      uint32_t d = row[x];
      // The shadow shows through only where the element is not opaque. An element alpha of 128
      // over a full shadow gives 128 + (255 * 127 + 127) / 255 = 255; the added 127 rounds the
      // division.
      uint32_t inv = 255 - (d >> 24);
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        uint32_t dc = (d >> (8 * c)) & 0xff, sc = (s >> (8 * c)) & 0xff;
        out |= std::min<uint32_t>(255, dc + (sc * inv + 127) / 255) << (8 * c);
      }
      row[x] = out;
    }
  }
}

// Measures a length along the x axis under the current matrix, so blurs grow with zoom and
// transforms. A rotation leaves the result alone because both components are used.
double DeviceLength(cairo_t* cr, double len) {
  double dx = len, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  return std::hypot(dx, dy);
}

// Runs the filter list over the pixels of a group surface.
void ApplyFilters(cairo_t* cr, cairo_surface_t* surface,
                  const std::vector<FilterFunction>& filters) {
  // A group may live on any cairo backend, so its pixels are reached through a mapped image. It
  // has to be unmapped on each way out, the failing one included.
  cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
    cairo_surface_unmap_image(surface, image);
    return;
  }
  cairo_surface_flush(image);
  Pixels p{cairo_image_surface_get_data(image),
           cairo_image_surface_get_width(image),
           cairo_image_surface_get_height(image),
           cairo_image_surface_get_stride(image)};
  // Each filter works on the result of the one before, so blur then drop-shadow casts the shadow
  // of the blurred picture.
  for (const FilterFunction& f : filters) {
    switch (f.kind) {
      case FilterFunction::kBlur:
        GaussianBlur(p, DeviceLength(cr, f.amount));
        break;
      case FilterFunction::kDropShadow: {
        double dx = f.dx, dy = f.dy;
        cairo_user_to_device_distance(cr, &dx, &dy);
        // Farther than the surface is wide moves the shadow out of it.
        const double limit = 2.0 * std::max(p.width, p.height) + 1;
        DropShadow(p, f, DeviceLength(cr, f.amount),
                   static_cast<int>(std::lround(std::clamp(dx, -limit, limit))),
                   static_cast<int>(std::lround(std::clamp(dy, -limit, limit))));
        break;
      }
      // The other kinds change each pixel by itself and need no conversion to device units.
      default:
        ColorFilter(p, f);
    }
  }
  // Pixels were written behind cairo's back; it must be told before it reads the surface again.
  cairo_surface_mark_dirty(image);
  cairo_surface_unmap_image(surface, image);
}

// How far the filters reach past what they filter.
double FilterMargin(const std::vector<FilterFunction>& filters) {
  // Amounts of blurs and shadows are standard deviations, and past three of them little of a
  // Gaussian is left. The reaches add up because filters follow one another: "drop-shadow(4px 2px
  // 6px)" has an amount of 3 and needs 3 * 3 + 4 = 13 pixels.
  double m = 0;
  for (const FilterFunction& f : filters) {
    if (f.kind == FilterFunction::kBlur) m += 3 * f.amount;
    if (f.kind == FilterFunction::kDropShadow)
      m += 3 * f.amount + std::max(std::fabs(f.dx), std::fabs(f.dy));
  }
  // The clip around (the viewport at most) bounds the group anyway.
  return std::min(m, 1e5);
}

// What a box paints past its border box: shadows and outlines.
double DecorationMargin(const litehtml::element& el) {
  double m = 0;
  for (const char* name : {"box-shadow", "outline-width", "outline-offset"}) {
    const char* v = el.get_style_property(name, false, nullptr);
    if (!v) continue;
    // Every length it names, added up: a bound, not the exact reach.
    for (const std::string& t : Tokens(v)) {
      double n;
      std::string unit;
      if (ParseNumberUnit(t, &n, &unit) && (unit == "px" || unit == "em" || unit == "rem"))
        m += std::fabs(n) * (unit == "px" ? 1 : el.get_font_size());
    }
  }
  return std::min(m, 1e5);
}

litehtml::position BorderBoxAt(litehtml::element& el, int x, int y) {
  // The stored position is the content box relative to the parent. It is moved by the offset
  // painting has reached, then grown by padding and border.
  litehtml::position box = el.get_position();
  box.x += x;
  box.y += y;
  box += el.get_paddings();
  box += el.get_borders();
  return box;
}

bool IsInlineFlow(const litehtml::element& el) {
  litehtml::style_display d = el.get_display();
  return d == litehtml::display_inline || d == litehtml::display_inline_text;
}

// Returns the horizontal shift and writes the vertical one; both are 0 for boxes that do not
// stick.
int StickyDx(litehtml::element* el, int* dy) {
  int dx = 0;
  *dy = 0;
  if (LayoutBox* box = LayoutBox::From(el); box && box->is_sticky())
    box->StickyOffset(&dx, dy);
  return dx;
}

// Paints one element whose effects apply, around `paint`.
class EffectScope {
 public:
  // Prepares the context for what is drawn before the destructor runs. The order matters: clips of
  // outer boxes are fixed first, then the transform, then the clip shape in transformed
  // coordinates, then the backdrop, and last the group that collects the element's own drawing.
  // Without effects the scope does nothing.
  EffectScope(litehtml::element* el, const PaintEffects* fx,
              litehtml::uint_ptr hdc, int x, int y)
      : fx_(fx), cr_(reinterpret_cast<cairo_t*>(hdc)), el_(el) {
    if (!fx_ || !cr_) return;
    container_ = dynamic_cast<PageContainer*>(el->get_document()->container());
    // Set before the first change to the context, so that an early return below is still undone by
    // the destructor.
    active_ = true;
    cairo_save(cr_);
    // The clips of the boxes around apply where they are, not moved by
    // what this element's transform does.
    if (container_) container_->BeginClipIsolation(cr_);
    int sdy;
    int sdx = StickyDx(el, &sdy);
    litehtml::position box = BorderBoxAt(*el, x + sdx, y + sdy);
    box_ = box;
    font_size_ = el->get_font_size();
    cairo_matrix_t m;
    if (!IsInlineFlow(*el) && TransformOf(*el, box, &m)) {
      transformed_ = true;
      cairo_matrix_t inverse = m;
      // A box flattened to a line or a point shows nothing (and such a
      // matrix would put the whole page's cairo context in error).
      if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
        hidden_ = true;
        return;
      }
      cairo_transform(cr_, &m);
    }
    if (fx_->clip_path.kind != ClipShape::kNone && !IsInlineFlow(*el)) {
      double w, h;
      LengthContext ctx;
      BoxOf(*el, &w, &h, &ctx);
      // Any path left from earlier drawing would otherwise become part of the clip.
      cairo_new_path(cr_);
      if (AddClipShapePath(cr_, fx_->clip_path, box, ctx)) cairo_clip(cr_);
      // Drops the points of a shape that turned out unreadable halfway; such a box is painted
      // unclipped. The fill rule goes back as well, since a polygon may have set evenodd.
      cairo_new_path(cr_);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    }
    if (!fx_->backdrop_filters.empty() && !IsInlineFlow(*el))
      PaintBackdrop(box);
    if (fx_->NeedsGroup()) {
      // The group holds what the element paints, with room for its
      // shadows and filters.
      litehtml::position bounds = box;
      el->get_redraw_box(bounds, x + sdx, y + sdy);
      double margin = FilterMargin(fx_->filters) + DecorationMargin(*el) + 2;
      // The clip limits how large a surface the group gets. Too small a margin here would cut off
      // blurs and shadows at a straight edge.
      cairo_rectangle(cr_, bounds.x - margin, bounds.y - margin,
                      bounds.width + 2 * margin, bounds.height + 2 * margin);
      cairo_clip(cr_);
      cairo_push_group(cr_);
      grouped_ = true;
    }
  }

  // Composes in the order filter, mask, opacity with blending, and then undoes the constructor's
  // steps in reverse. The transform is still in force while the mask is built, so the mask lines
  // up with the untransformed box.
  ~EffectScope() {
    if (!active_) return;
    if (grouped_) {
      cairo_pattern_t* group = cairo_pop_group(cr_);
      cairo_surface_t* surface = nullptr;
      if (!fx_->filters.empty() &&
          cairo_pattern_get_surface(group, &surface) == CAIRO_STATUS_SUCCESS) {
        ApplyFilters(cr_, surface, fx_->filters);
      }
      cairo_pattern_t* mask =
          fx_->mask ? MaskPattern(cr_, *fx_->mask, *el_, box_, font_size_,
                                  container_)
                    : nullptr;
      // cairo_mask takes no extra alpha, so the masked picture is first drawn into a second group,
      // which can then be painted with the opacity.
      if (mask && fx_->opacity < 1) {
        cairo_push_group(cr_);
        cairo_set_source(cr_, group);
        cairo_mask(cr_, mask);
        cairo_pattern_destroy(group);
        group = cairo_pop_group(cr_);
      }
      cairo_set_source(cr_, group);
      cairo_set_operator(cr_, fx_->blend);
      if (mask && fx_->opacity >= 1) cairo_mask(cr_, mask);
      else cairo_paint_with_alpha(cr_, fx_->opacity);
      if (mask) cairo_pattern_destroy(mask);
      cairo_pattern_destroy(group);
    }
    // Balances BeginClipIsolation before the context goes back to its state ahead of it.
    if (container_) container_->EndClipIsolation();
    cairo_restore(cr_);
  }

  bool hidden() const { return hidden_; }

  // What the element's content is culled against: nothing once it moved.
  const litehtml::position* Clip(const litehtml::position* clip) const {
    // The clip is in coordinates from before the transform; testing transformed content against it
    // could drop parts that are visible.
    return transformed_ ? nullptr : clip;
  }

 private:
  // What is under the border box, filtered, shows through it.
  void PaintBackdrop(const litehtml::position& box) {
    cairo_surface_t* target = cairo_get_group_target(cr_);
    double x0 = box.x, y0 = box.y, x1 = box.right(), y1 = box.bottom();
    double ux[4] = {x0, x1, x0, x1}, uy[4] = {y0, y0, y1, y1};
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    // All four corners are mapped, as a rotated box can have its extremes at any of them. The
    // result is the upright rectangle around the box in device pixels.
    for (int i = 0; i < 4; ++i) {
      cairo_user_to_device(cr_, &ux[i], &uy[i]);
      l = std::min(l, ux[i]);
      t = std::min(t, uy[i]);
      r = std::max(r, ux[i]);
      b = std::max(b, uy[i]);
    }
    // The copy reaches past the box so that a blur near the edge mixes in what really lies there.
    double margin = DeviceLength(cr_, FilterMargin(fx_->backdrop_filters));
    int il = static_cast<int>(std::floor(l - margin));
    int it = static_cast<int>(std::floor(t - margin));
    int w = static_cast<int>(std::ceil(r + margin)) - il;
    int h = static_cast<int>(std::ceil(b + margin)) - it;
    // Nothing to do for an empty area, and one over 8192 device pixels a side is left unfiltered
    // instead of allocating the copy.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
    // Filters run on a copy, so the page outside the border box keeps its pixels.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(copy);
    double ox, oy;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_set_source_surface(c, target, -il - ox, -it - oy);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_matrix_t device;
    cairo_get_matrix(cr_, &device);
    ApplyFilters(cr_, copy, fx_->backdrop_filters);
    cairo_save(cr_);
    cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
    cairo_clip(cr_);
    // The copy is already in device pixels, so it is placed without the transform. The clip was
    // set before this and still follows the transformed box.
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, copy, il, it);
    // Replaces what is there: the copy already contains the old backdrop, and blending it would
    // count that twice.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(copy);
  }

  const PaintEffects* fx_;
  cairo_t* cr_;
  // Not owned; it has to outlive the scope, as the destructor reads its style for the mask.
  litehtml::element* el_;
  PageContainer* container_ = nullptr;
  // The border box with its sticky shift, in the coordinates before the element's own transform.
  litehtml::position box_;
  double font_size_ = 16;
  bool active_ = false;
  bool transformed_ = false;
  bool grouped_ = false;
  // The transform has no inverse, as with scale(0); the caller must then draw nothing, though the
  // destructor still has to run.
  bool hidden_ = false;
};

int LayerZ(const litehtml::element& el) {
  // Elements that are not a LayoutBox have no computed layer and fall back to their plain z-index.
  LayoutBox* box = LayoutBox::From(&el);
  return box ? box->layer_z() : el.get_zindex();
}

bool IsStackingContext(const litehtml::element& el) {
  LayoutBox* box = LayoutBox::From(&el);
  return box && box->is_stacking_context();
}

// Paints `el` (a positioned box or a stacking context) as one layer.
void PaintLayer(litehtml::element* el, litehtml::uint_ptr hdc, int x, int y,
                const litehtml::position* clip) {
  LayoutBox* box = LayoutBox::From(el);
  const PaintEffects* fx = box ? box->paint_effects() : nullptr;
  const bool context = box && box->is_stacking_context();
  // A fully transparent layer hides its descendants as well, so the whole subtree is skipped
  // before any group is made.
  if (fx && fx->opacity <= 0) return;
  EffectScope scope(el, fx, hdc, x, y);
  if (scope.hidden()) return;
  const litehtml::position* inner = scope.Clip(clip);
  el->draw(hdc, x, y, inner);
  // Only a stacking context paints its positioned descendants here. Those of a merely positioned
  // box belong to the context further up, which reaches them in its own walks.
  el->draw_stacking_context(hdc, x, y, inner, context);
}

// The z-index layers of the stacking context `el` roots.
void CollectLayers(litehtml::element* el, std::set<int>* out) {
  LayoutBox* self = LayoutBox::From(el);
  // The flag saves walking subtrees without layers. Elements that are not a LayoutBox carry no
  // flag and are always searched.
  if (self && !self->has_layers_below()) return;
  const size_t n = el->get_children_count();
  for (size_t i = 0; i < n; ++i) {
    litehtml::element::ptr child = el->get_child(static_cast<int>(i));
    if (!child->is_visible()) continue;
    const bool context = IsStackingContext(*child);
    if (context || child->is_positioned()) out->insert(LayerZ(*child));
    // A nested context keeps its layers to itself, while a positioned box that is no context
    // passes its descendants' layers up.
    if (!context) CollectLayers(child.get(), out);
  }
}

}  // namespace

// Works out this box's effects, whether it is a stacking context and its layer number, and tells
// the ancestors that a layer lies below them. A value that cannot be read is treated as not set,
// so it neither paints anything nor makes a context. Whether the box sticks and whether its parent
// is a flex or grid container must be known by now.
void LayoutBox::ReadPaintStyle() {
  litehtml::element* el = AsElement();
  auto prop = [el](const char* name) -> const char* {
    const char* v = el->get_style_property(name, false, nullptr);
    return v && *v ? v : nullptr;
  };
  std::unique_ptr<PaintEffects> fx;
  auto effects = [&fx]() -> PaintEffects& {
    // Created by the first effect found, so boxes without any keep a null pointer and the painting
    // code can test for that.
    if (!fx) fx = std::make_unique<PaintEffects>();
    return *fx;
  };
  bool context = false;
  if (const char* v = prop("opacity")) {
    double o;
    std::string unit;
    // Accepts "0.5" and "50%" alike; any other unit leaves the box opaque. A result of 1 changes
    // nothing, so it creates no effect and no context.
    if (ParseNumberUnit(Trim(v), &o, &unit) && (unit.empty() || unit == "%")) {
      if (unit == "%") o /= 100;
      o = std::clamp(o, 0.0, 1.0);
      if (o < 1) {
        effects().opacity = o;
        context = true;
      }
    }
  }
  if (const char* v = prop("transform"); v && std::strcmp(v, "none")) {
    cairo_matrix_t m;
    // Read once with a unit box to drop what cannot be read.
    if (ParseTransform(v, 100, 100, 16, 16, &m)) {
      effects().transform = v;
      if (const char* origin = prop("transform-origin"))
        effects().transform_origin = origin;
      context = true;
    }
  }
  LengthContext ctx;
  ctx.font_size = el->get_font_size();
  if (const char* v = prop("filter"); v && std::strcmp(v, "none")) {
    std::vector<FilterFunction> filters;
    if (ParseFilters(v, ctx.font_size, &filters) && !filters.empty()) {
      effects().filters = std::move(filters);
      context = true;
    }
  }
  for (const char* name : {"backdrop-filter", "-webkit-backdrop-filter"}) {
    const char* v = prop(name);
    if (!v || !std::strcmp(v, "none")) continue;
    std::vector<FilterFunction> filters;
    if (ParseFilters(v, ctx.font_size, &filters) && !filters.empty()) {
      effects().backdrop_filters = std::move(filters);
      context = true;
      // The first spelling that can be read wins; the prefixed one is only a fallback.
      break;
    }
  }
  if (const char* v = prop("clip-path"); v && std::strcmp(v, "none")) {
    ClipShape shape;
    if (ParseClipShape(v, &shape)) {
      effects().clip_path = shape;
      context = true;
    }
  }
  if (const char* v = prop("mix-blend-mode"); v && std::strcmp(v, "normal")) {
    cairo_operator_t op;
    // Plain "over" is how boxes are painted anyway and needs no group.
    if (BlendOperatorFromName(v, &op) && op != CAIRO_OPERATOR_OVER) {
      effects().blend = op;
      context = true;
    }
  }
  if (auto mask = ReadMaskStyle(
          *el, dynamic_cast<PageContainer*>(el->get_document()->container()))) {
    effects().mask = std::move(mask);
    context = true;
  }
  if (const char* v = prop("isolation"); v && !std::strcmp(v, "isolate")) {
    effects().isolate = true;
    context = true;
  }
  // Naming one of these properties makes a context without creating an effect, so a box can be a
  // context while its effects are null.
  if (const char* v = prop("will-change")) {
    for (const std::string& t : Tokens(Lower(v))) {
      if (t == "transform" || t == "opacity" || t == "filter" ||
          t == "clip-path" || t == "mix-blend-mode" || t == "isolation" ||
          t == "backdrop-filter") {
        context = true;
      }
    }
  }
  const char* z = prop("z-index");
  const bool z_auto = !z || !std::strcmp(z, "auto");
  const litehtml::element_position position = el->get_element_position();
  if (position == litehtml::element_position_fixed || is_sticky()) {
    context = true;
  } else if (!z_auto) {
    // Positioned boxes, and flex and grid items, with a z-index.
    auto parent = el->parent();
    LayoutBox* parent_box = parent ? LayoutBox::From(parent.get()) : nullptr;
    if (el->is_positioned() ||
        (parent_box && (parent_box->is_flex_container() ||
                        parent_box->is_grid_container())))
      context = true;
  }
  // The root paints the whole page as its context anyway.
  if (!el->have_parent()) context = false;
  // Stays 0 for a context that is neither positioned nor a flex or grid item: with "opacity: .5;
  // z-index: 5" on a plain block the z-index is ignored.
  layer_z_ = 0;
  if (!z_auto && (el->is_positioned() || context)) {
    auto parent = el->parent();
    LayoutBox* parent_box = parent ? LayoutBox::From(parent.get()) : nullptr;
    if (el->is_positioned() ||
        (parent_box && (parent_box->is_flex_container() ||
                        parent_box->is_grid_container())))
      layer_z_ = el->get_zindex();
  }
  effects_ = std::move(fx);
  stacking_context_ = context;
  if (context || el->is_positioned()) {
    // PaintChildren and CollectLayers skip subtrees by this flag, so a missed ancestor would make
    // the layer disappear. The climb stops at the first marked ancestor, because marking that one
    // also marked those above it.
    for (auto p = el->parent(); p; p = p->parent()) {
      LayoutBox* box = LayoutBox::From(p.get());
      if (!box) continue;
      if (box->has_layers_below_) break;
      box->has_layers_below_ = true;
    }
  }
}

// Builds one matrix from a transform list; translations in percent use `width` and `height`. One
// unknown function or bad argument makes the whole value unreadable, and `out` is then left
// untouched. 3D functions are reduced to what they do to the plane. The origin is not included;
// TransformOf adds it.
bool ParseTransform(const std::string& value, double width, double height,
                    double font_size, double root_font_size,
                    cairo_matrix_t* out) {
  std::vector<Function> fns;
  if (!SplitFunctions(value, &fns) || fns.empty()) return false;
  LengthContext ctx{font_size, root_font_size};
  cairo_matrix_t acc;
  cairo_matrix_init_identity(&acc);
  for (const Function& f : fns) {
    std::vector<std::string> a = Tokens(f.args);
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    auto lengths = [&](size_t min, size_t max, std::vector<double>* v) {
      if (a.size() < min || a.size() > max) return false;
      for (size_t i = 0; i < a.size(); ++i) {
        double d;
        // The third length of a 3D function is depth, flattened away.
        if (!ParseLength(a[i], i == 0 ? width : height, ctx, &d)) return false;
        v->push_back(d);
      }
      return true;
    };
    auto numbers = [&](size_t min, size_t max, std::vector<double>* v) {
      if (a.size() < min || a.size() > max) return false;
      for (const std::string& t : a) {
        double d;
        std::string unit;
        if (!ParseNumberUnit(t, &d, &unit)) return false;
        if (unit == "%") d /= 100;
        else if (!unit.empty()) return false;
        v->push_back(d);
      }
      return true;
    };
    auto angle = [&](double* deg) {
      return a.size() == 1 && ParseAngle(a[0], deg);
    };
    std::vector<double> v;
    double deg = 0;
    const std::string& n = f.name;
    if (n == "matrix") {
      if (!ParseNumbers(f.args, 6, &v)) return false;
      // CSS and cairo name the six numbers in the same order, so they pass straight through.
      cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (n == "matrix3d") {
      if (!ParseNumbers(f.args, 16, &v)) return false;
      // Column-major 4x4: the plane's part, depth dropped.
      cairo_matrix_init(&m, v[0], v[1], v[4], v[5], v[12], v[13]);
    } else if (n == "translate" || n == "translate3d") {
      if (!lengths(1, n == "translate" ? 2 : 3, &v)) return false;
      cairo_matrix_init_translate(&m, v[0], v.size() > 1 ? v[1] : 0);
    } else if (n == "translatex") {
      if (!lengths(1, 1, &v)) return false;
      cairo_matrix_init_translate(&m, v[0], 0);
    } else if (n == "translatey") {
      if (a.size() != 1 || !ParseLength(a[0], height, ctx, &deg)) return false;
      cairo_matrix_init_translate(&m, 0, deg);
    } else if (n == "translatez" || n == "perspective") {
      // Moves only along the depth axis, which is dropped, so the matrix stays the identity and
      // the argument's value is not read.
      if (a.size() != 1) return false;
    } else if (n == "scale" || n == "scale3d") {
      if (!numbers(n == "scale" ? 1 : 3, n == "scale" ? 2 : 3, &v)) return false;
      // One number scales both axes: scale(2) is scale(2, 2).
      cairo_matrix_init_scale(&m, v[0], v.size() > 1 ? v[1] : v[0]);
    } else if (n == "scalex") {
      if (!numbers(1, 1, &v)) return false;
      cairo_matrix_init_scale(&m, v[0], 1);
    } else if (n == "scaley") {
      if (!numbers(1, 1, &v)) return false;
      cairo_matrix_init_scale(&m, 1, v[0]);
    } else if (n == "scalez") {
      if (!numbers(1, 1, &v)) return false;
    } else if (n == "rotate" || n == "rotatez") {
      if (!angle(&deg)) return false;
      cairo_matrix_init_rotate(&m, Radians(deg));
    } else if (n == "rotatex") {
      // Seen from the front without perspective: squeezed vertically.
      if (!angle(&deg)) return false;
      // rotateX(60deg) shows the box at half its height, as the cosine is 0.5.
      cairo_matrix_init_scale(&m, 1, std::cos(Radians(deg)));
    } else if (n == "rotatey") {
      if (!angle(&deg)) return false;
      cairo_matrix_init_scale(&m, std::cos(Radians(deg)), 1);
    } else if (n == "rotate3d") {
      if (a.size() != 4 || !ParseAngle(a[3], &deg)) return false;
      double axis[3];
      for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        axis[i] = std::strtod(a[i].c_str(), &end);
        if (end == a[i].c_str() || *end || !std::isfinite(axis[i])) return false;
      }
      double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
      // A zero axis has no direction, and normalising it would divide by zero.
      if (len == 0) return false;
      double x = axis[0] / len, y = axis[1] / len, z = axis[2] / len;
      double c = std::cos(Radians(deg)), s = std::sin(Radians(deg)), t = 1 - c;
      // The rotation's upper left 2x2, as it maps the plane.
      cairo_matrix_init(&m, t * x * x + c, t * x * y + s * z, t * x * y - s * z,
                        t * y * y + c, 0, 0);
    } else if (n == "skew" || n == "skewx" || n == "skewy") {
      double ax = 0, ay = 0;
      if (n == "skew") {
        if (a.empty() || a.size() > 2 || !ParseAngle(a[0], &ax) ||
            (a.size() == 2 && !ParseAngle(a[1], &ay)))
          return false;
      } else {
        if (!angle(&deg)) return false;
        (n == "skewx" ? ax : ay) = deg;
      }
      // The x angle shifts points sideways in proportion to y, so its tangent goes in the third
      // place: skewX(45deg) moves a point at y 10 by 10 to the right.
      cairo_matrix_init(&m, 1, std::tan(Radians(ay)), std::tan(Radians(ax)), 1, 0, 0);
    } else {
      return false;
    }
    // Functions apply right to left to the box's points.
    cairo_matrix_t next;
    // cairo applies the first operand first, so the newer function acts before those to its left.
    // With "translate(10px) scale(2)" the point x 1 becomes 2 and then 12.
    cairo_matrix_multiply(&next, &m, &acc);
    acc = next;
  }
  *out = acc;
  return true;
}

// Reads a filter list into `out` in the order written. One bad function fails the whole value;
// entries added before it remain in `out`, so callers pass a fresh vector and drop it on false.
bool ParseFilters(const std::string& value, double font_size,
                  std::vector<FilterFunction>* out) {
  std::vector<Function> fns;
  if (!SplitFunctions(value, &fns) || fns.empty()) return false;
  LengthContext ctx{font_size, font_size};
  static const std::pair<const char*, FilterFunction::Kind> kKinds[] = {
      {"blur", FilterFunction::kBlur},
      {"brightness", FilterFunction::kBrightness},
      {"contrast", FilterFunction::kContrast},
      {"drop-shadow", FilterFunction::kDropShadow},
      {"grayscale", FilterFunction::kGrayscale},
      {"hue-rotate", FilterFunction::kHueRotate},
      {"invert", FilterFunction::kInvert},
      {"opacity", FilterFunction::kOpacity},
      {"saturate", FilterFunction::kSaturate},
      {"sepia", FilterFunction::kSepia},
  };
  for (const Function& fn : fns) {
    FilterFunction f;
    bool known = false;
    for (const auto& [name, kind] : kKinds) {
      if (fn.name == name) {
        f.kind = kind;
        known = true;
      }
    }
    if (!known) return false;
    std::vector<std::string> a = Tokens(fn.args);
    switch (f.kind) {
      case FilterFunction::kBlur:
        f.amount = 0;
        if (a.size() > 1 || (a.size() == 1 && !ParseLength(a[0], 0, ctx, &f.amount)) ||
            f.amount < 0)
          return false;
        break;
      case FilterFunction::kHueRotate:
        // An empty "blur()" is allowed and means 0; hue-rotate below does the same.
        f.amount = 0;
        if (a.size() > 1 || (a.size() == 1 && !ParseAngle(a[0], &f.amount)))
          return false;
        break;
      case FilterFunction::kDropShadow: {
        std::vector<double> lens;
        bool has_color = false;
        f.color = litehtml::web_color(0, 0, 0, 255);
        for (const std::string& t : a) {
          double d;
          // Lengths are tried first, and a single token that is not one is taken as the colour,
          // wherever it stands. A second such token is an error.
          if (ParseLength(t, 0, ctx, &d)) {
            lens.push_back(d);
          } else if (!has_color) {
            f.color = litehtml::web_color::from_string(t.c_str(), nullptr);
            has_color = true;
          } else {
            return false;
          }
        }
        if (lens.size() < 2 || lens.size() > 3) return false;
        f.dx = lens[0];
        f.dy = lens[1];
        // The blur radius is twice the standard deviation, so "drop-shadow(0 0 10px)" stores 5. A
        // shadow without a blur radius has a sharp edge.
        f.amount = lens.size() > 2 ? lens[2] / 2 : 0;
        if (f.amount < 0) return false;
        break;
      }
      default:
        // The remaining functions default to 1 when their parentheses are empty, which for
        // grayscale is full effect and for brightness no change.
        f.amount = 1;
        if (a.size() > 1 || (a.size() == 1 && !ParseAmount(a[0], &f.amount)))
          return false;
    }
    out->push_back(f);
  }
  return true;
}

// The matrix that takes points of the untransformed page to where `el` shows them, with
// `border_box` in the same coordinates as those points. Returns false when the box is to be drawn
// as it is: no transform, inline flow, or a matrix that cannot be used. `out` may have been
// written by then, so callers go by the return value.
bool TransformOf(const litehtml::element& el,
                 const litehtml::position& border_box, cairo_matrix_t* out) {
  LayoutBox* box = LayoutBox::From(&el);
  const PaintEffects* fx = box ? box->paint_effects() : nullptr;
  if (!fx || !fx->has_transform() || IsInlineFlow(el)) return false;
  double w, h;
  LengthContext ctx;
  BoxOf(el, &w, &h, &ctx);
  cairo_matrix_t m;
  if (!ParseTransform(fx->transform, w, h, ctx.font_size, ctx.root_font_size, &m))
    return false;
  double ox, oy;
  // An unreadable origin does not cancel the transform; it falls back to the centre, overwriting
  // any half written offset.
  if (!OriginOffset(fx->transform_origin, w, h, ctx, &ox, &oy)) {
    ox = w / 2;
    oy = h / 2;
  }
  ox += border_box.x;
  oy += border_box.y;
  // Moved so that the origin stays put.
  cairo_matrix_t to, from, t;
  cairo_matrix_init_translate(&to, -ox, -oy);
  cairo_matrix_init_translate(&from, ox, oy);
  // For scale(2) on a 100 by 50 box at (20, 10) the origin is (70, 35). The corner (20, 10) goes
  // to (-50, -25), doubles to (-100, -50) and ends at (-30, -15), while the centre stays.
  cairo_matrix_multiply(&t, &to, &m);
  cairo_matrix_multiply(out, &t, &from);
  // Huge factors overflow: such a page gets its box untransformed.
  for (double v : {out->xx, out->yx, out->xy, out->yy, out->x0, out->y0})
    if (!std::isfinite(v) || std::fabs(v) > 1e9) return false;
  return true;
}

// Takes a point on the screen back to the coordinates `el` was laid out in, using the matrix it is
// painted with. An untransformed box returns true with the point unchanged. False means the box is
// flattened and no point can be on it.
bool UntransformPoint(const litehtml::element& el,
                      const litehtml::position& border_box, int* x, int* y) {
  cairo_matrix_t m;
  if (!TransformOf(el, border_box, &m)) return true;
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return false;
  // Maps the middle of the pixel, not its corner. With scale(2) about 0, pixel 5 becomes 5.5 / 2 =
  // 2.75 and so pixel 2. Floor also rounds negative positions the right way, where a cast would
  // move them toward 0.
  double px = *x + 0.5, py = *y + 0.5;
  cairo_matrix_transform_point(&m, &px, &py);
  *x = static_cast<int>(std::floor(px));
  *y = static_cast<int>(std::floor(py));
  return true;
}

// Gives the upright rectangle around the transformed `rect`, so under a rotation it covers more
// than the shape itself.
litehtml::position TransformRect(const litehtml::element& el,
                                 const litehtml::position& border_box,
                                 const litehtml::position& rect) {
  cairo_matrix_t m;
  if (!TransformOf(el, border_box, &m)) return rect;
  double xs[4] = {double(rect.x), double(rect.right()), double(rect.x),
                  double(rect.right())};
  double ys[4] = {double(rect.y), double(rect.y), double(rect.bottom()),
                  double(rect.bottom())};
  double l = 1e18, t = 1e18, r = -1e18, b = -1e18;
  for (int i = 0; i < 4; ++i) {
    cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
    l = std::min(l, xs[i]);
    t = std::min(t, ys[i]);
    r = std::max(r, xs[i]);
    b = std::max(b, ys[i]);
  }
  // The edges are rounded first and the size is their difference, so rectangles that share an edge
  // still share it after rounding.
  int il = static_cast<int>(std::lround(l)), it = static_cast<int>(std::lround(t));
  return litehtml::position(il, it, static_cast<int>(std::lround(r)) - il,
                            static_cast<int>(std::lround(b)) - it);
}

namespace {

std::string Number(double v) {
  // Hides the dust of trigonometry and negative zero: rotate(90deg) has a cosine near 6e-17, which
  // should read "0".
  if (std::fabs(v) < 5e-7) v = 0;
  char buf[32];
  snprintf(buf, sizeof(buf), "%g", v);
  return buf;
}

}  // namespace

// Writes the transform as a matrix() with lengths resolved against the box's current size, or
// "none". The origin is left out: translate(50%) on a 200 pixel wide box gives "matrix(1, 0, 0, 1,
// 100, 0)".
std::string ComputedTransform(const litehtml::element& el) {
  LayoutBox* box = LayoutBox::From(&el);
  const PaintEffects* fx = box ? box->paint_effects() : nullptr;
  if (!fx || !fx->has_transform()) return "none";
  double w, h;
  LengthContext ctx;
  BoxOf(el, &w, &h, &ctx);
  cairo_matrix_t m;
  if (!ParseTransform(fx->transform, w, h, ctx.font_size, ctx.root_font_size, &m))
    return "none";
  return "matrix(" + Number(m.xx) + ", " + Number(m.yx) + ", " + Number(m.xy) +
         ", " + Number(m.yy) + ", " + Number(m.x0) + ", " + Number(m.y0) + ")";
}

namespace {

// The declarations of a style attribute but those that only paint, as
// written (trimmed), in order.
std::vector<std::string> LayoutDeclarations(const std::string& style) {
  // A property belongs here only if changing it moves and resizes no box. One listed wrongly would
  // let StylesDifferOnlyInPaint report a layout change as paint only. Names are in lower case, as
  // the comparison lowers the declaration's name.
  static const char* const kPaintOnly[] = {
      "opacity",        "transform",     "transform-origin",
      "filter",         "backdrop-filter", "-webkit-backdrop-filter",
      "clip-path",      "mix-blend-mode",  "isolation",
      "z-index",        "will-change",   "-webkit-transform"};
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  char quote = 0;
  auto flush = [&] {
    std::string decl = Trim(cur);
    cur.clear();
    if (decl.empty()) return;
    std::string name = Lower(Trim(decl.substr(0, decl.find(':'))));
    for (const char* p : kPaintOnly)
      if (name == p) return;
    out.push_back(decl);
  };
  // A semicolon ends a declaration only outside quotes and parentheses, so
  // "url(data:image/png;base64,...)" stays in one piece. Parentheses inside quotes are not
  // counted.
  for (char c : style) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ';' && depth == 0) {
      flush();
      continue;
    }
    cur += c;
  }
  // The last declaration needs no semicolon after it.
  flush();
  return out;
}

}  // namespace

bool StylesDifferOnlyInPaint(const std::string& before,
                             const std::string& after) {
  // Compares the remaining declarations as text and in order. "color: red; opacity: .5" and
  // "color: red" are equal here, whereas swapping two layout declarations counts as a difference,
  // which errs toward laying out again.
  return LayoutDeclarations(before) == LayoutDeclarations(after);
}

int PaintLayerOrder(const litehtml::element& el) {
  if (!el.is_positioned() && !IsStackingContext(el)) return 0;
  // Negative layers lie under the normal flow.
  const int z = LayerZ(el);
  // Leaves 0 for the normal flow: layer -1 stays -1, layer 0 becomes 1 and layer 5 becomes 6, so a
  // positioned box sorts above the flow even without a z-index.
  return z < 0 ? z : 1 + z;
}

// One walk over `children` for the phase `flag`; the other phases are separate walks over the same
// children. The flow phases pass over positioned boxes and contexts, which only draw_positioned
// paints, in the walk whose `zindex` is their layer. This keeps each box from being painted twice.
void PaintChildren(LayoutBox* self, litehtml::element* el,
                   const litehtml::elements_vector& children,
                   litehtml::uint_ptr hdc, int x, int y,
                   const litehtml::position* clip, litehtml::draw_flag flag,
                   int zindex) {
  // Without layers below, the walk is the plain flow's, and the walks of
  // the layers have nothing to find here.
  const bool layers = self->has_layers_below();
  if (!layers && flag == litehtml::draw_positioned) return;
  const litehtml::position& own = el->get_position();
  const int ox = x + own.x, oy = y + own.y;
  for (const litehtml::element::ptr& holder : children) {
    litehtml::element* c = holder.get();
    if (!c->is_visible()) continue;
    LayoutBox* box = layers ? LayoutBox::From(c) : nullptr;
    const bool context = box && box->is_stacking_context();
    const bool positioned = layers && c->is_positioned();
    // A plain child without layers below has nothing for this phase, so its subtree is not walked
    // again for each z-index.
    if (flag == litehtml::draw_positioned && !context && !positioned && box &&
        !box->has_layers_below()) {
      continue;
    }
    int cx = ox, cy = oy;
    const litehtml::position* child_clip = clip;
    std::optional<FixedBoxOnPrintedPage> on_page;
    // Fixed boxes are placed from the client rectangle, not from the parent's position.
    if (positioned && c->get_element_position() == litehtml::element_position_fixed) {
      litehtml::position client;
      el->get_document()->container()->get_client_rect(client);
      cx = client.x;
      cy = client.y;
      // Held in a variable outside the switch, so it lasts through both drawing calls of this
      // child. It gets the address of `child_clip`, so those calls read the clip after it is set
      // up.
      if (flag == litehtml::draw_positioned) on_page.emplace(hdc, &child_clip);
    }
    const bool floating = c->get_float() != litehtml::float_none;
    const bool inline_block = c->get_display() == litehtml::display_inline_block;
    switch (flag) {
      case litehtml::draw_positioned:
        if (context || positioned) {
          // Boxes of other layers are left for the walk with their number.
          if (LayerZ(*c) == zindex) PaintLayer(c, hdc, cx, cy, child_clip);
          // The positioned boxes inside one with z-index auto are layers
          // of this context.
          if (!context) c->draw_children(hdc, cx, cy, child_clip, flag, zindex);
          continue;
        }
        c->draw_children(hdc, cx, cy, clip, flag, zindex);
        continue;
      case litehtml::draw_block:
        // Floats and layers are left to their own phases, subtree and all. An inline-block is not
        // entered either, since the inline phase paints it as a unit.
        if (context || positioned || floating) continue;
        if (!c->is_inline_box()) c->draw(hdc, cx, cy, clip);
        if (!inline_block) c->draw_children(hdc, cx, cy, clip, flag, zindex);
        continue;
      case litehtml::draw_floats:
        if (context || positioned) continue;
        if (floating) {
          c->draw(hdc, cx, cy, clip);
          // A float paints all its phases at once, as if it were a small context. The false leaves
          // its positioned descendants to the context they belong to.
          c->draw_stacking_context(hdc, cx, cy, clip, false);
          continue;
        }
        if (!inline_block) c->draw_children(hdc, cx, cy, clip, flag, zindex);
        continue;
      case litehtml::draw_inlines:
        if (context || positioned || floating) continue;
        // Other inline boxes draw themselves and then their children; an inline-block has painted
        // its contents already, so the walk stops there.
        if (c->is_inline_box()) {
          c->draw(hdc, cx, cy, clip);
          if (inline_block) {
            c->draw_stacking_context(hdc, cx, cy, clip, false);
            continue;
          }
        }
        c->draw_children(hdc, cx, cy, clip, flag, zindex);
        continue;
      default:
        continue;
    }
  }
}

void PaintPositionedBox(litehtml::element* el, litehtml::uint_ptr hdc, int x,
                        int y, const litehtml::position* clip) {
  PaintLayer(el, hdc, x, y, clip);
}

// Paints the contents of `el` from back to front: negative layers, block backgrounds, floats,
// inline content, then layers from 0 up. With layers -1, 0 and 5 there are six walks, in the order
// -1, block, floats, inlines, 0, 5. Without `with_positioned` only the three flow phases run, and
// an outer context paints the layers.
void PaintStackingContents(litehtml::element* el, litehtml::uint_ptr hdc,
                           int x, int y, const litehtml::position* clip,
                           bool with_positioned) {
  if (!el->is_visible()) return;
  std::set<int> layers;
  if (with_positioned) CollectLayers(el, &layers);
  // The set is sorted and free of duplicates, so each layer is walked once and the lowest comes
  // first.
  for (auto it = layers.begin(); it != layers.end() && *it < 0; ++it)
    el->draw_children(hdc, x, y, clip, litehtml::draw_positioned, *it);
  el->draw_children(hdc, x, y, clip, litehtml::draw_block, 0);
  el->draw_children(hdc, x, y, clip, litehtml::draw_floats, 0);
  el->draw_children(hdc, x, y, clip, litehtml::draw_inlines, 0);
  for (auto it = layers.lower_bound(0); it != layers.end(); ++it)
    el->draw_children(hdc, x, y, clip, litehtml::draw_positioned, *it);
}

}  // namespace blink
