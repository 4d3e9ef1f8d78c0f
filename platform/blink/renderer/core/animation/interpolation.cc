/*
 * Works out, as text, the CSS value a fraction t of the way between two others, and sorts property
 * names by how they paint and inherit. InterpolateCssValue sends transforms down their own path,
 * which blends them function by function or through decomposed matrices; other values are split
 * into items and tokens that blend as colours or dimensions. A helper that cannot blend a pair
 * returns nothing, and the whole value then flips from one end to the other half way. No state is
 * kept between calls.
 */
#include "blink/renderer/core/animation/interpolation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/css_values.h"

namespace blink {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Six significant digits. Tiny values become 0 first, so that rounding noise such as a cosine of
// 6e-17 is not printed with an exponent, nor a negative zero as "-0".
std::string Num(double v) {
  if (std::fabs(v) < 1e-9) v = 0;
  char buf[32];
  snprintf(buf, sizeof(buf), "%.6g", v);
  return buf;
}

// t is not clamped: 10 to 20 at 1.5 gives 25. Callers clamp the result where a property has a
// range.
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// A number with its unit, the unit lower case; relative lengths and
// angles come out in px and deg.
struct Dimension {
  double value = 0;
  std::string unit;
};

std::optional<Dimension> ParseDimension(std::string_view text,
                                        const InterpolationContext& c) {
  std::string s = Trim(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod stops where the number ends and the rest is the unit. In "2em" the e is not taken for
  // an exponent, as no digits follow it. It also accepts "inf" and "nan", which the check below
  // turns away.
  double v = strtod(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return std::nullopt;
  std::string unit = Lower(std::string_view(end));
  // Anything but letters or % after the number, as in "10px/2", means this is not a single
  // dimension.
  for (char ch : unit)
    if (!isalpha(static_cast<unsigned char>(ch)) && ch != '%') return std::nullopt;
  Dimension d{v, unit};
  // With a font size of 16, 1.5em gives 24px; 12pt gives 16px and 0.25turn gives 90deg. Units not
  // listed, such as % or vw, stay as written and so only blend with their own kind.
  if (unit == "em") d = {v * c.font_size, "px"};
  else if (unit == "rem") d = {v * c.root_font_size, "px"};
  else if (unit == "pt") d = {v * 96 / 72, "px"};
  else if (unit == "in") d = {v * 96, "px"};
  else if (unit == "cm") d = {v * 96 / 2.54, "px"};
  else if (unit == "mm") d = {v * 96 / 25.4, "px"};
  else if (unit == "rad") d = {v * 180 / kPi, "deg"};
  else if (unit == "grad") d = {v * 0.9, "deg"};
  else if (unit == "turn") d = {v * 360, "deg"};
  else if (unit == "ms") d = {v / 1000, "s"};
  return d;
}

bool ParseColor(const std::string& text, litehtml::web_color* out) {
  std::string s = Lower(Trim(text));
  if (s.empty() || s == "inherit" || s == "initial" || s == "auto" ||
      s == "none" || s == "currentcolor")
    return false;
  if (s == "transparent") {
    *out = litehtml::web_color(0, 0, 0, 0);
    return true;
  }
  // Lets through only text that looks like a colour, so lengths and other keywords are left for
  // the caller to try as something else.
  if (!(s[0] == '#' || s.rfind("rgb", 0) == 0 || s.rfind("hsl", 0) == 0 ||
        litehtml::web_color::is_color(s.c_str())))
    return false;
  return ParseCssColor(s, nullptr, out);
}

// Clamps each channel and the alpha, since blending with t outside 0 to 1 can overshoot them.
// Alpha keeps three decimals, and an opaque colour is written as rgb().
std::string ColorText(double r, double g, double b, double a) {
  auto channel = [](double v) {
    return std::to_string(static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))));
  };
  a = std::clamp(a, 0.0, 1.0);
  if (a >= 1)
    return "rgb(" + channel(r) + ", " + channel(g) + ", " + channel(b) + ")";
  return "rgba(" + channel(r) + ", " + channel(g) + ", " + channel(b) + ", " +
         Num(std::round(a * 1000) / 1000) + ")";
}

// Premultiplied, so that a fade to transparent does not go through black.
std::string InterpolateColor(const litehtml::web_color& from,
                             const litehtml::web_color& to, double t) {
  double fa = from.alpha / 255.0, ta = to.alpha / 255.0;
  double a = std::clamp(Lerp(fa, ta, t), 0.0, 1.0);
  // Fully transparent has no colour to recover, and the division by alpha below would be by zero.
  if (a <= 0) return ColorText(0, 0, 0, 0);
  // Blends channel times alpha, then divides the blended alpha out. Opaque red to transparent at
  // 0.5 has alpha 0.5 and red 127.5 / 0.5 = 255, so it stays pure red while fading.
  auto channel = [&](double f, double tv) {
    return Lerp(f * fa, tv * ta, t) / a;
  };
  return ColorText(channel(from.red, to.red), channel(from.green, to.green),
                   channel(from.blue, to.blue), a);
}

// --- transforms --------------------------------------------------------------

struct Matrix {
  // (x, y) maps to (a x + c y + e, b x + d y + f).
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  // The product applies m first and this matrix second. The braces fill the fields in the order a
  // to f, so that order must not change.
  Matrix operator*(const Matrix& m) const {
    return {a * m.a + c * m.b,       b * m.a + d * m.b,
            a * m.c + c * m.d,       b * m.c + d * m.d,
            a * m.e + c * m.f + e,   b * m.e + d * m.f + f};
  }
};

// One transform function in a normal form: translate(x, y), scale(x, y),
// rotate(a), skew(x, y), matrix(a..f); lengths in px (or percentages),
// angles in deg.
struct TransformFunction {
  std::string name;
  std::vector<Dimension> args;
};

// An empty list means none; nullopt means something that has no normal form here, including an
// unknown function or a wrong argument count. Callers must keep the two apart, as only the first
// can be blended.
std::optional<std::vector<TransformFunction>> ParseTransform(
    const std::string& text, const InterpolationContext& c) {
  std::vector<TransformFunction> out;
  std::string s = Lower(Trim(text));
  if (s == "none" || s.empty()) return out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    size_t open = s.find('(', i);
    // The first closing parenthesis ends the function, so an argument with its own parentheses,
    // such as calc(), does not parse as a dimension and the whole list is refused.
    size_t close = s.find(')', i);
    if (open == std::string::npos || close == std::string::npos || close < open)
      return std::nullopt;
    std::string name = Trim(std::string_view(s).substr(i, open - i));
    std::vector<Dimension> args;
    for (std::string_view arg :
         SplitCssTopLevel(std::string_view(s).substr(open + 1, close - open - 1), ',')) {
      std::optional<Dimension> d = ParseDimension(arg, c);
      if (!d) return std::nullopt;
      args.push_back(*d);
    }
    i = close + 1;
    auto px = [](Dimension d) {
      // A bare zero is a length too.
      if (d.unit.empty() && d.value == 0) d.unit = "px";
      return d;
    };
    auto deg = [](Dimension d) {
      if (d.unit.empty() && d.value == 0) d.unit = "deg";
      return d;
    };
    auto number = [](double v) { return Dimension{v, ""}; };
    TransformFunction fn;
    if ((name == "translate" && (args.size() == 1 || args.size() == 2)) ||
        (name == "translatex" && args.size() == 1) ||
        (name == "translatey" && args.size() == 1)) {
      Dimension x = name == "translatey" ? Dimension{0, "px"} : px(args[0]);
      Dimension y = name == "translatey" ? px(args[0])
                    : args.size() == 2   ? px(args[1])
                                         : Dimension{0, "px"};
      fn = {"translate", {x, y}};
    } else if ((name == "scale" && (args.size() == 1 || args.size() == 2)) ||
               ((name == "scalex" || name == "scaley") && args.size() == 1)) {
      for (const Dimension& a : args)
        if (!a.unit.empty()) return std::nullopt;
      // One argument to scale() counts for both axes, while the single-axis forms leave the other
      // at 1: scale(2) becomes (2, 2), scaleX(2) becomes (2, 1) and scaleY(3) becomes (1, 3).
      double x = name == "scaley" ? 1 : args[0].value;
      double y = name == "scalex" ? 1 : args.size() == 2 ? args[1].value : args[0].value;
      if (name == "scaley") y = args[0].value;
      fn = {"scale", {number(x), number(y)}};
    } else if ((name == "rotate" || name == "rotatez") && args.size() == 1) {
      fn = {"rotate", {deg(args[0])}};
    } else if ((name == "skew" && (args.size() == 1 || args.size() == 2)) ||
               ((name == "skewx" || name == "skewy") && args.size() == 1)) {
      // Unlike scale(), a skew() with one argument leaves y at zero: skew(10deg) becomes (10deg,
      // 0deg).
      Dimension x = name == "skewy" ? Dimension{0, "deg"} : deg(args[0]);
      Dimension y = name == "skewy"      ? deg(args[0])
                    : args.size() == 2 ? deg(args[1])
                                       : Dimension{0, "deg"};
      fn = {"skew", {x, y}};
    } else if (name == "matrix" && args.size() == 6) {
      for (const Dimension& a : args)
        if (!a.unit.empty()) return std::nullopt;
      fn = {"matrix", args};
    } else {
      return std::nullopt;
    }
    // Checked once in normal form, so later steps can count on translate holding px or % and
    // angles holding deg. A length like 2vw ends here.
    for (const Dimension& a : fn.args) {
      if (fn.name == "translate" && a.unit != "px" && a.unit != "%")
        return std::nullopt;
      if ((fn.name == "rotate" || fn.name == "skew") && a.unit != "deg")
        return std::nullopt;
    }
    out.push_back(std::move(fn));
  }
  return out;
}

// Keeps the units of fn, because paired arguments must have equal units to blend: for
// translate(50%, 10px) this gives translate(0%, 0px).
TransformFunction IdentityOf(const TransformFunction& fn) {
  if (fn.name == "translate") return {fn.name, {{0, fn.args[0].unit}, {0, fn.args[1].unit}}};
  if (fn.name == "scale") return {fn.name, {{1, ""}, {1, ""}}};
  if (fn.name == "rotate") return {fn.name, {{0, "deg"}}};
  if (fn.name == "skew") return {fn.name, {{0, "deg"}, {0, "deg"}}};
  return {"matrix", {{1, ""}, {0, ""}, {0, ""}, {1, ""}, {0, ""}, {0, ""}}};
}

std::string TransformText(const std::vector<TransformFunction>& list) {
  if (list.empty()) return "none";
  std::string out;
  for (const TransformFunction& fn : list) {
    if (!out.empty()) out += ' ';
    out += fn.name + "(";
    for (size_t i = 0; i < fn.args.size(); ++i) {
      if (i) out += ", ";
      out += Num(fn.args[i].value) + fn.args[i].unit;
    }
    out += ")";
  }
  return out;
}

// Null when a function moves by a percentage (of a size not known here).
std::optional<Matrix> ToMatrix(const std::vector<TransformFunction>& list) {
  Matrix m;
  for (const TransformFunction& fn : list) {
    const auto& a = fn.args;
    // Starts as the identity on every turn, so each branch sets only the entries that differ from
    // it.
    Matrix step;
    if (fn.name == "translate") {
      if (a[0].unit == "%" || a[1].unit == "%") return std::nullopt;
      step.e = a[0].value;
      step.f = a[1].value;
    } else if (fn.name == "scale") {
      step.a = a[0].value;
      step.d = a[1].value;
    } else if (fn.name == "rotate") {
      double r = a[0].value * kPi / 180;
      step = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    } else if (fn.name == "skew") {
      // The x angle goes into c because it shifts x in proportion to y; the y angle goes into b
      // for the reverse.
      step.c = std::tan(a[0].value * kPi / 180);
      step.b = std::tan(a[1].value * kPi / 180);
    } else {
      step = {a[0].value, a[1].value, a[2].value, a[3].value, a[4].value, a[5].value};
    }
    // Multiplying on the right keeps CSS order, where the last function acts on the point first.
    // With translate(10px, 0) scale(2), the point (1, 0) is scaled to (2, 0), then moved to (12,
    // 0).
    m = m * step;
  }
  return m;
}

// A rotation after an upper triangular part: scale, shear, scale.
struct Decomposed {
  double tx, ty, angle, sx, shear, sy;
};

// Turns the first column back onto the x axis and reads the scales and shear from what is left.
// For matrix(0, 2, -3, 0, 5, 0) that is tx 5, angle 90 degrees, sx 2, shear 0 and sy 3.
Decomposed Decompose(const Matrix& m) {
  Decomposed d;
  d.tx = m.e;
  d.ty = m.f;
  // A length, so sx is never negative; a mirror shows up in sy instead. matrix(-1, 0, 0, 1, 0, 0)
  // comes out as a half turn with sx 1 and sy -1.
  d.sx = std::hypot(m.a, m.b);
  d.angle = d.sx > 0 ? std::atan2(m.b, m.a) : 0;
  double cs = std::cos(d.angle), sn = std::sin(d.angle);
  d.shear = m.c * cs + m.d * sn;
  d.sy = -m.c * sn + m.d * cs;
  return d;
}

// The inverse of Decompose: the rotation times the triangular part, with the translation put back
// unchanged. The two must change together.
Matrix Recompose(const Decomposed& d) {
  double cs = std::cos(d.angle), sn = std::sin(d.angle);
  return {d.sx * cs, d.sx * sn, d.shear * cs - d.sy * sn,
          d.shear * sn + d.sy * cs, d.tx, d.ty};
}

std::optional<std::string> InterpolateTransform(const std::string& from,
                                                const std::string& to, double t,
                                                const InterpolationContext& c) {
  auto a = ParseTransform(from, c);
  auto b = ParseTransform(to, c);
  if (!a || !b) return std::nullopt;
  // none stands for the identity of the other list's functions.
  if (a->empty())
    for (const auto& fn : *b) a->push_back(IdentityOf(fn));
  // When both lists are empty neither loop adds anything; they then match and the result is
  // "none".
  if (b->empty())
    for (const auto& fn : *a) b->push_back(IdentityOf(fn));
  // Pairs of the same function blend by their own arguments, which keeps whole turns: rotate(0deg)
  // to rotate(360deg) is at 180deg half way, though both ends have the same matrix. matrix() is
  // kept out, since blending its entries can collapse the box: the identity and matrix(-1, 0, 0,
  // -1, 0, 0) would meet at all zeros.
  bool matching = a->size() == b->size();
  for (size_t i = 0; matching && i < a->size(); ++i) {
    const auto& fa = (*a)[i];
    const auto& fb = (*b)[i];
    if (fa.name != fb.name || fa.name == "matrix") matching = false;
    for (size_t k = 0; matching && k < fa.args.size(); ++k)
      if (fa.args[k].unit != fb.args[k].unit) matching = false;
  }
  if (matching) {
    std::vector<TransformFunction> out = *a;
    for (size_t i = 0; i < out.size(); ++i)
      for (size_t k = 0; k < out[i].args.size(); ++k)
        out[i].args[k].value = Lerp((*a)[i].args[k].value, (*b)[i].args[k].value, t);
    return TransformText(out);
  }
  std::optional<Matrix> ma = ToMatrix(*a), mb = ToMatrix(*b);
  // A percentage that had no matching partner, as in 10px against 50%, ends up here and makes the
  // caller flip instead.
  if (!ma || !mb) return std::nullopt;
  Decomposed da = Decompose(*ma), db = Decompose(*mb);
  // The shorter way round.
  if (db.angle - da.angle > kPi) da.angle += 2 * kPi;
  // From 170 to -170 degrees the gap is 340, so the end becomes 190 and the half way point is 180
  // rather than 0.
  if (da.angle - db.angle > kPi) db.angle += 2 * kPi;
  Decomposed d{Lerp(da.tx, db.tx, t),       Lerp(da.ty, db.ty, t),
               Lerp(da.angle, db.angle, t), Lerp(da.sx, db.sx, t),
               Lerp(da.shear, db.shear, t), Lerp(da.sy, db.sy, t)};
  Matrix m = Recompose(d);
  return "matrix(" + Num(m.a) + ", " + Num(m.b) + ", " + Num(m.c) + ", " +
         Num(m.d) + ", " + Num(m.e) + ", " + Num(m.f) + ")";
}

// --- everything else -----------------------------------------------------------

bool IsNonNegative(const std::string& p) {
  static const char* const kNames[] = {
      "width", "height", "min-width", "min-height", "max-width", "max-height",
      "font-size", "line-height", "border-top-width", "border-right-width",
      "border-bottom-width", "border-left-width", "border-width", "outline-width",
      "flex-grow", "flex-shrink", "border-radius", "border-top-left-radius",
      "border-top-right-radius", "border-bottom-left-radius",
      "border-bottom-right-radius", "padding", "padding-top", "padding-right",
      "padding-bottom", "padding-left", "column-gap", "row-gap", "gap"};
  for (const char* n : kNames)
    if (p == n) return true;
  return false;
}

bool IsIntegerProperty(const std::string& p) {
  return p == "z-index" || p == "order" || p == "column-count" ||
         p == "orphans" || p == "widows";
}

// Blends one component of a value. Nullopt means the pair has no value in between, which makes the
// caller give up on the whole value.
std::optional<std::string> InterpolateToken(const std::string& property,
                                            std::string_view from,
                                            std::string_view to, double t,
                                            const InterpolationContext& c) {
  std::string f = Trim(from), g = Trim(to);
  // Equal tokens pass through even when they are keywords, so "1px solid" to "3px solid" can give
  // "2px solid" half way.
  if (Lower(f) == Lower(g)) return t < 0.5 ? f : g;
  litehtml::web_color cf, cg;
  if (ParseColor(f, &cf) && ParseColor(g, &cg)) return InterpolateColor(cf, cg, t);
  std::optional<Dimension> df = ParseDimension(f, c), dg = ParseDimension(g, c);
  if (!df || !dg) return std::nullopt;
  // A bare zero takes the other's unit.
  if (df->unit.empty() && df->value == 0) df->unit = dg->unit;
  if (dg->unit.empty() && dg->value == 0) dg->unit = df->unit;
  // Units that still differ, such as px and %, cannot be blended without knowing sizes. Two plain
  // numbers both have an empty unit and pass: 1 to 2 gives 1.5 half way.
  if (df->unit != dg->unit) return std::nullopt;
  double v = Lerp(df->value, dg->value, t);
  if (property == "opacity" || property == "fill-opacity" ||
      property == "stroke-opacity")
    v = std::clamp(v, 0.0, 1.0);
  // With t past the end, 10px to 0px at 1.1 would give -1px, which these properties do not accept.
  if (IsNonNegative(property)) v = std::max(v, 0.0);
  // Halves round away from zero: a z-index from 1 to 2 is already 2 at 0.5.
  if (IsIntegerProperty(property)) v = std::round(v);
  if (property == "font-weight") v = std::clamp(std::round(v), 1.0, 1000.0);
  return Num(v) + df->unit;
}

}  // namespace

std::string InterpolateCssValue(const std::string& property,
                                const std::string& from, const std::string& to,
                                double t, const InterpolationContext& context) {
  // The fallback for values that do not blend: the start below 0.5, the end from 0.5 on.
  auto discrete = [&] { return t < 0.5 ? from : to; };
  if (property == "visibility") {
    // Visible all the way while either end is.
    bool fv = Lower(Trim(from)) == "visible", tv = Lower(Trim(to)) == "visible";
    if (fv != tv && t > 0 && t < 1) return "visible";
    // Reached at or beyond the ends, or when both or neither are visible; hidden to collapse, for
    // one, flips half way.
    return t <= 0 ? from : t >= 1 ? to : discrete();
  }
  if (property == "transform") {
    if (auto v = InterpolateTransform(from, to, t, context)) return *v;
    return discrete();
  }
  // Lists of components (margins, positions, shadows' parts), each a
  // length, number, angle or colour; a comma list item by item.
  std::vector<std::string_view> items_from = SplitCssTopLevel(from, ',');
  std::vector<std::string_view> items_to = SplitCssTopLevel(to, ',');
  if (items_from.size() != items_to.size() || items_from.empty())
    return discrete();
  std::string out;
  for (size_t i = 0; i < items_from.size(); ++i) {
    std::vector<std::string_view> a = SplitCssTopLevel(items_from[i], ' ');
    std::vector<std::string_view> b = SplitCssTopLevel(items_to[i], ' ');
    // Items pair up only with equal component counts: "1px 2px" against "1px 2px 3px" flips as a
    // whole.
    if (a.size() != b.size() || a.empty()) return discrete();
    if (i) out += ", ";
    for (size_t k = 0; k < a.size(); ++k) {
      std::optional<std::string> v = InterpolateToken(property, a[k], b[k], t, context);
      // One component that cannot blend throws away what was built so far, so the result never
      // mixes blended parts with flipped ones.
      if (!v) return discrete();
      if (k) out += ' ';
      out += *v;
    }
  }
  return out;
}

// Side colours are matched by prefix and suffix, so border-top-color passes and border-top-width
// does not. The size test keeps the subtraction from wrapping below zero.
bool IsPaintOnlyProperty(const std::string& p) {
  return p == "opacity" || p == "transform" || p == "color" ||
         p == "background-color" || p == "visibility" || p == "outline-color" ||
         p == "box-shadow" || p == "text-shadow" || p == "filter" ||
         p == "fill" || p == "stroke" || p == "text-decoration-color" ||
         p == "caret-color" || p == "background-position" ||
         (p.rfind("border-", 0) == 0 && p.size() > 6 &&
          p.compare(p.size() - 6, 6, "-color") == 0) ||
         p == "border-color";
}

// Overlaps IsPaintOnlyProperty without being part of it: clip-path is only here, background-color
// only there. A property added to one list needs its own decision for the other.
bool IsReadAtPaint(const std::string& p) {
  return p == "opacity" || p == "transform" || p == "filter" ||
         p == "backdrop-filter" || p == "box-shadow" || p == "text-shadow" ||
         p == "clip-path" || p == "mix-blend-mode" || p == "rotate" ||
         p == "scale" || p == "translate" || p == "transform-origin";
}

// The "font" prefix takes in font-size, font-weight and the like; the "--" prefix takes in custom
// properties, which inherit by default.
bool IsInheritedProperty(const std::string& p) {
  return p == "color" || p == "visibility" || p.rfind("font", 0) == 0 ||
         p == "letter-spacing" || p == "word-spacing" || p == "line-height" ||
         p == "text-indent" || p == "text-shadow" || p == "fill" ||
         p == "stroke" || p == "caret-color" || p.rfind("--", 0) == 0;
}

}  // namespace blink
