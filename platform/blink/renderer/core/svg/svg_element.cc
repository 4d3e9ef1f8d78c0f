/*
 * Implements the geometry and the script-visible values of SVG elements, with one C++ class
 * standing for every tag and branching on the local name. Nothing is cached: lengths, transforms,
 * viewBoxes and outlines are parsed from the attributes on each call, so a changed attribute
 * counts at once. Boxes, lengths and points build on LengthValue(), Outline() and the path
 * helpers, while the CTM methods multiply Transform() and ViewBoxTransform() up the ancestors. The
 * value objects keep a reference to their element and read and write its attributes, so objects
 * made for the same attribute agree.
 */
#include "blink/renderer/core/svg/svg_element.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_layout.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/geometry/dom_matrix.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/svg/svg_path.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// A null node is allowed and is not SVG. Without a tag any element in the SVG namespace matches.
// The callers cast to SVGElement on the strength of this check.
bool IsSVG(const Node* node, const char* tag = nullptr) {
  if (!node || !node->IsElementNode())
    return false;
  auto* e = static_cast<const Element*>(node);
  return e->namespaceURI() == kSVGNamespace && (!tag || e->localName() == tag);
}

// A missing attribute and an empty one both read as "". Where the difference counts, as for width
// and height in ViewBoxTransform(), the attribute's presence is tested separately.
std::string AttrText(const Element& e, const char* name) {
  const std::string* v = e.FastGetAttribute(name);
  return v ? *v : std::string();
}

// Numbers of a list ("1,2 3 4"), at most `max`.
std::vector<double> Numbers(const std::string& text, size_t max = 1 << 20) {
  std::vector<double> out;
  const char* p = text.c_str();
  while (*p && out.size() < max) {
    while (*p && (isspace(static_cast<unsigned char>(*p)) || *p == ','))
      ++p;
    if (!*p)
      break;
    char* end = nullptr;
    double v = strtod(p, &end);
    // The list ends at the first thing that is not a finite number, and what came before is kept:
    // "1 2 x 3" gives 1 and 2. The test also catches "inf" and "nan", which strtod accepts.
    if (end == p || !std::isfinite(v))
      break;
    out.push_back(v);
    p = end;
  }
  return out;
}

// Reads name(arguments) items from left to right and multiplies them in that order, so the last
// one acts on a point first. For "translate(10) scale(2)" the point (1, 1) becomes (2, 2) and then
// (12, 2).
SVGMatrix2D ParseTransform(const std::string& text) {
  SVGMatrix2D m;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('(', i);
    if (open == std::string::npos)
      break;
    size_t close = text.find(')', open);
    if (close == std::string::npos)
      break;
    std::string name(StripAsciiWhitespace(
        std::string_view(text).substr(i, open - i)));
    // The name is what lies between the previous ')' and this '(', so in "translate(1), scale(2)"
    // the second one starts out as ", scale".
    while (!name.empty() && name[0] == ',')
      name = std::string(StripAsciiWhitespace(name.substr(1)));
    std::vector<double> v = Numbers(text.substr(open + 1, close - open - 1), 6);
    SVGMatrix2D t;
    if (name == "matrix" && v.size() == 6) {
      t = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && !v.empty()) {
      t.e = v[0];
      t.f = v.size() > 1 ? v[1] : 0;
    } else if (name == "scale" && !v.empty()) {
      t.a = v[0];
      t.d = v.size() > 1 ? v[1] : v[0];
    } else if (name == "rotate" && !v.empty()) {
      double a = v[0] * M_PI / 180;
      t = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
      if (v.size() >= 3) {
        // Rotating about a centre moves the centre to the origin, rotates, and moves it back. With
        // rotate(90 10 10) the point (20, 10) becomes (10, 0), then (0, 10), then (10, 20).
        SVGMatrix2D to{1, 0, 0, 1, v[1], v[2]}, back{1, 0, 0, 1, -v[1], -v[2]};
        t = to * t * back;
      }
    } else if (name == "skewX" && !v.empty()) {
      t.c = std::tan(v[0] * M_PI / 180);
    } else if (name == "skewY" && !v.empty()) {
      t.b = std::tan(v[0] * M_PI / 180);
    } else {
      // An invalid list is no transform at all.
      return SVGMatrix2D();
    }
    m = m * t;
    i = close + 1;
  }
  return m;
}

scoped_refptr<DOMMatrix> ToDOMMatrix(const SVGMatrix2D& m) {
  return DOMMatrix::Create(m.a, m.b, m.c, m.d, m.e, m.f);
}

// The interface of each kind, by tag.
const WrapperTypeInfo* InterfaceOf(const std::string& tag) {
  struct Entry {
    const char* tag;
    const WrapperTypeInfo* info;
  };
  static const Entry kEntries[] = {
      {"svg", &kSVGSVGElementWrapperTypeInfo},
      {"g", &kSVGGElementWrapperTypeInfo},
      {"defs", &kSVGDefsElementWrapperTypeInfo},
      {"rect", &kSVGRectElementWrapperTypeInfo},
      {"circle", &kSVGCircleElementWrapperTypeInfo},
      {"ellipse", &kSVGEllipseElementWrapperTypeInfo},
      {"line", &kSVGLineElementWrapperTypeInfo},
      {"path", &kSVGPathElementWrapperTypeInfo},
      {"polyline", &kSVGPolylineElementWrapperTypeInfo},
      {"polygon", &kSVGPolygonElementWrapperTypeInfo},
      {"use", &kSVGUseElementWrapperTypeInfo},
      {"text", &kSVGTextElementWrapperTypeInfo},
      {"tspan", &kSVGTSpanElementWrapperTypeInfo},
      {"linearGradient", &kSVGLinearGradientElementWrapperTypeInfo},
      {"radialGradient", &kSVGRadialGradientElementWrapperTypeInfo},
      {"stop", &kSVGStopElementWrapperTypeInfo},
      {"a", &kSVGGraphicsElementWrapperTypeInfo},
      {"image", &kSVGGraphicsElementWrapperTypeInfo},
      {"switch", &kSVGGraphicsElementWrapperTypeInfo},
      {"foreignObject", &kSVGGraphicsElementWrapperTypeInfo},
  };
  // The comparison is case-sensitive, and a tag without an entry gets the plain SVGElement
  // interface. A new tag with an interface of its own needs a line in the table.
  for (const Entry& entry : kEntries) {
    if (tag == entry.tag)
      return entry.info;
  }
  return &kSVGElementWrapperTypeInfo;
}

}  // namespace

// The first point makes a box of zero size at that point, so the origin is not drawn into the box
// by accident.
void SVGBox::Add(double px, double py) {
  if (empty) {
    x = px;
    y = py;
    width = height = 0;
    empty = false;
    return;
  }
  // The far edges must be worked out before x and y move. Adding -5 to a box from 0 to 10 keeps
  // the right edge at 10 and gives width 15, whereas moving x first would put that edge at 5.
  double right = std::max(x + width, px), bottom = std::max(y + height, py);
  x = std::min(x, px);
  y = std::min(y, py);
  width = right - x;
  height = bottom - y;
}

// All four corners are mapped, since under a rotation or skew any of them can become the
// outermost. The result bounds the mapped box and not the shape inside it, so it can be larger
// than a tight fit: a 10 by 10 box turned by 45 degrees adds about 14.14 by 14.14.
void SVGBox::Add(const SVGBox& other, const SVGMatrix2D& m) {
  if (other.empty)
    return;
  const double xs[] = {other.x, other.x + other.width};
  const double ys[] = {other.y, other.y + other.height};
  for (double cx : xs) {
    for (double cy : ys) {
      double ox, oy;
      m.Apply(cx, cy, &ox, &oy);
      Add(ox, oy);
    }
  }
}

SVGElement::SVGElement(Document& document, std::string local_name,
                       std::string prefix)
    : Element(document, std::move(local_name), kSVGNamespace, std::move(prefix)) {}

scoped_refptr<SVGElement> SVGElement::Create(Document& document,
                                             std::string local_name,
                                             std::string prefix) {
  return scoped_refptr<SVGElement>(
      new SVGElement(document, std::move(local_name), std::move(prefix)));
}

// Script sees a different interface per tag although the C++ class is the same, so the choice is
// made here from the local name.
const WrapperTypeInfo* SVGElement::GetWrapperTypeInfo() const {
  return InterfaceOf(localName());
}

// The walk stops at the first ancestor outside SVG, so an <svg> inside HTML content of a
// <foreignObject> counts as outermost. Null means there is no enclosing <svg>.
SVGElement* SVGElement::ownerSVGElement() const {
  for (Element* e = parentElement(); e; e = e->parentElement()) {
    if (IsSVG(e, "svg"))
      return static_cast<SVGElement*>(e);
    if (!IsSVG(e))
      break;
  }
  return nullptr;
}

// The base for percentages: 'x' is the width, 'y' the height, and any other axis the diagonal
// divided by the square root of 2. A viewBox of 300 by 400 gives a diagonal of 500 and so about
// 353.55, which makes r="10%" about 35.36. Without a viewBox the <svg>'s own width and height are
// resolved, which may climb to the next outer <svg>. With no owner the result is 0.
double SVGElement::ViewportSize(char axis) const {
  SVGElement* svg = ownerSVGElement();
  if (!svg)
    return 0;
  double box[4];
  if (SVGAnimatedRect::Parse(AttrText(*svg, "viewBox"), box))
    return axis == 'x' ? box[2] : axis == 'y' ? box[3] : std::hypot(box[2], box[3]) / std::sqrt(2.0);
  double w = svg->LengthValue("width"), h = svg->LengthValue("height");
  return axis == 'x' ? w : axis == 'y' ? h : std::hypot(w, h) / std::sqrt(2.0);
}

// Gives the attribute in user units at 96 to the inch: 12pt is 12 * 4 / 3 = 16. A missing or
// unreadable value is 0, and a number without a unit or in px comes back unchanged.
double SVGElement::LengthValue(const std::string& name) const {
  double number = 0;
  std::string unit;
  if (!SVGLength::Parse(AttrText(*this, name.c_str()), &number, &unit))
    return 0;
  if (unit == "%") {
    // The attribute's name decides which side a percentage refers to: the listed names take the
    // width, r the diagonal, and the rest the height.
    char axis = (name == "x" || name == "width" || name == "cx" || name == "x1" ||
                 name == "x2" || name == "rx" || name == "fx")
                    ? 'x'
                    : (name == "r") ? 'd' : 'y';
    return number / 100 * ViewportSize(axis);
  }
  if (unit == "em")
    return number * 16;
  if (unit == "in")
    return number * 96;
  if (unit == "cm")
    return number * 96 / 2.54;
  if (unit == "mm")
    return number * 96 / 25.4;
  if (unit == "pt")
    return number * 4 / 3;
  if (unit == "pc")
    return number * 16;
  return number;
}

SVGMatrix2D SVGElement::Transform() const {
  return ParseTransform(AttrText(*this, "transform"));
}

// Maps viewBox units to the <svg>'s own size. It is the identity for other tags and for a viewBox
// without a positive size, which also protects the divisions below.
SVGMatrix2D SVGElement::ViewBoxTransform() const {
  double box[4];
  if (localName() != "svg" || !SVGAnimatedRect::Parse(AttrText(*this, "viewBox"), box) ||
      box[2] <= 0 || box[3] <= 0)
    return SVGMatrix2D();
  // A missing width or height falls back to the viewBox's own, which gives a scale of 1 on that
  // axis.
  double w = FastHasAttribute("width") ? LengthValue("width") : box[2];
  double h = FastHasAttribute("height") ? LengthValue("height") : box[3];
  std::string par = AttrText(*this, "preserveAspectRatio");
  if (par.find("none") != std::string::npos)
    return {w / box[2], 0, 0, h / box[3], -box[0] * w / box[2], -box[1] * h / box[3]};
  // xMidYMid meet, the default (other alignments take its scale too).
  bool slice = par.find("slice") != std::string::npos;
  // For a viewBox of 0 0 100 50 shown at 200 by 200 the ratios are 2 and 4. Meet takes 2, so all
  // of it fits and ty is 50; slice takes 4, so the area is covered and tx is -100.
  double s = slice ? std::max(w / box[2], h / box[3]) : std::min(w / box[2], h / box[3]);
  double tx = (w - box[2] * s) / 2 - box[0] * s, ty = (h - box[3] * s) / 2 - box[1] * s;
  if (par.find("xMin") != std::string::npos)
    tx = -box[0] * s;
  if (par.find("YMin") != std::string::npos)
    ty = -box[1] * s;
  return {s, 0, 0, s, tx, ty};
}

// Lists the points of a basic shape in its own user units. The result is empty for tags not
// handled here, among them path, which its callers flatten themselves, and containers.
std::vector<std::pair<double, double>> SVGElement::Outline(bool* closed) const {
  *closed = false;
  const std::string& tag = localName();
  std::vector<std::pair<double, double>> pts;
  if (tag == "rect") {
    double x0 = LengthValue("x"), y0 = LengthValue("y");
    double w = LengthValue("width"), h = LengthValue("height");
    // The first corner is repeated at the end so that the last side counts towards lengths: 30 by
    // 20 has a perimeter of 100.
    pts = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}};
    *closed = true;
  } else if (tag == "line") {
    pts = {{LengthValue("x1"), LengthValue("y1")}, {LengthValue("x2"), LengthValue("y2")}};
  } else if (tag == "polyline" || tag == "polygon") {
    std::vector<double> v = Numbers(AttrText(*this, "points"));
    // A last coordinate without its partner is dropped.
    for (size_t i = 0; i + 1 < v.size(); i += 2)
      pts.push_back({v[i], v[i + 1]});
    if (tag == "polygon" && !pts.empty()) {
      pts.push_back(pts[0]);
      *closed = true;
    }
  } else if (tag == "circle" || tag == "ellipse") {
    double cx0 = LengthValue("cx"), cy0 = LengthValue("cy");
    double rx0 = tag == "circle" ? LengthValue("r") : LengthValue("rx");
    double ry0 = tag == "circle" ? rx0 : LengthValue("ry");
    // Starting at the rightmost point, clockwise, as the outline is drawn.
    constexpr int kSteps = 256;
    for (int i = 0; i <= kSteps; ++i) {
      double t = 2 * M_PI * i / kSteps;
      pts.push_back({cx0 + rx0 * std::cos(t), cy0 + ry0 * std::sin(t)});
    }
    *closed = true;
  }
  return pts;
}

// The box is in the element's own user units and leaves out its own transform, which whoever
// places the box in another space has to apply.
SVGBox SVGElement::LocalBox() const {
  SVGBox box;
  const std::string& tag = localName();
  if (tag == "path") {
    for (const SVGPolyline& line : FlattenSVGPath(AttrText(*this, "d"))) {
      for (const auto& [px, py] : line)
        box.Add(px, py);
    }
    return box;
  }
  if (tag == "circle" || tag == "ellipse") {
    double cx0 = LengthValue("cx"), cy0 = LengthValue("cy");
    double rx0 = tag == "circle" ? LengthValue("r") : LengthValue("rx");
    double ry0 = tag == "circle" ? rx0 : LengthValue("ry");
    // Two opposite corners give the exact box, with no need for the polygon that Outline() draws.
    box.Add(cx0 - rx0, cy0 - ry0);
    box.Add(cx0 + rx0, cy0 + ry0);
    return box;
  }
  if (tag == "text" || tag == "tspan") {
    double fs = 16;
    if (DocumentLayout* layout = GetDocument().Layout()) {
      std::string size = layout->ComputedValue(*this, "font-size");
      if (!size.empty())
        fs = std::max(0.0, atof(size.c_str()));
    }
    double w = const_cast<SVGElement*>(this)->getComputedTextLength();
    double x0 = LengthValue("x"), y0 = LengthValue("y");
    // The y attribute is the baseline, and the box takes 0.8 of the font size above it and 0.2
    // below: size 20 at y = 100 spans 84 to 104.
    box.Add(x0, y0 - fs * 0.8);
    box.Add(x0 + w, y0 + fs * 0.2);
    return box;
  }
  if (tag == "use") {
    std::string ref = SVGAnimatedString(const_cast<SVGElement*>(this)).baseVal();
    Element* target = ref.size() > 1 && ref[0] == '#'
                          ? GetDocument().getElementById(ref.substr(1))
                          : nullptr;
    // A target that is this element or contains it is skipped, because its box would depend on the
    // box being computed.
    if (IsSVG(target) && target != this && !target->contains(this)) {
      auto* svg = static_cast<SVGElement*>(target);
      SVGMatrix2D at{1, 0, 0, 1, LengthValue("x"), LengthValue("y")};
      // The target's own transform acts first, then the shift by the x and y of the <use>.
      box.Add(svg->LocalBox(), at * svg->Transform());
    }
    return box;
  }
  bool closed;
  std::vector<std::pair<double, double>> pts = Outline(&closed);
  if (!pts.empty()) {
    for (const auto& [px, py] : pts)
      box.Add(px, py);
    return box;
  }
  // Containers: their children's boxes in their own user units. The walk
  // is iterative: trees may be deeper than any stack.
  struct Item {
    const SVGElement* element;
    SVGMatrix2D to_here;
  };
  std::vector<Item> stack;
  for (Element* child = firstElementChild(); child; child = child->nextElementSibling()) {
    if (IsSVG(child))
      stack.push_back({static_cast<SVGElement*>(child), SVGMatrix2D()});
  }
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    const std::string& t = item.element->localName();
    // These are not drawn where they stand, so neither they nor their children count towards the
    // box.
    if (t == "defs" || t == "linearGradient" || t == "radialGradient" ||
        t == "stop" || t == "clipPath" || t == "mask" || t == "pattern" ||
        t == "symbol" || t == "marker" || t == "title" || t == "desc" ||
        t == "style" || t == "script")
      continue;
    SVGMatrix2D m = item.to_here * item.element->Transform();
    bool is_container = t == "g" || t == "a" || t == "switch" || t == "svg";
    if (is_container) {
      // A nested <svg> puts two more steps between its children and itself: its viewBox scaling,
      // then the shift to its x and y. Other containers pass their matrix on as it is.
      SVGMatrix2D inner = t == "svg" ? m * SVGMatrix2D{1, 0, 0, 1, item.element->LengthValue("x"), item.element->LengthValue("y")} * item.element->ViewBoxTransform() : m;
      for (Element* child = item.element->firstElementChild(); child;
           child = child->nextElementSibling()) {
        if (IsSVG(child))
          stack.push_back({static_cast<SVGElement*>(child), inner});
      }
      // Containers add nothing of their own; only what is inside them does. The order in which the
      // stack yields items does not matter, as the boxes are merged.
      continue;
    }
    box.Add(item.element->LocalBox(), m);
  }
  return box;
}

// A rect at x = 5 with translate(10) still reports 5, since the element's own transform is not
// part of its box.
scoped_refptr<DOMRect> SVGElement::getBBox() {
  SVGBox box = LocalBox();
  return DOMRect::Create({box.x, box.y, box.width, box.height});
}

scoped_refptr<DOMMatrix> SVGElement::getCTM() {
  // From this element's user units to its nearest viewport's.
  SVGMatrix2D m = Transform();
  // Each ancestor's matrix goes on the left, so the innermost acts first: a point at 1 under
  // scale(2) inside a <g> with translate(10) ends at 12. The walk passes through nested <svg>
  // elements and ends after the outermost one.
  for (Element* e = parentElement(); e && IsSVG(e); e = e->parentElement()) {
    auto* svg = static_cast<SVGElement*>(e);
    if (svg->localName() == "svg") {
      m = svg->ViewBoxTransform() * m;
      // A nested viewport sits at its x and y in the outer one.
      if (svg->ownerSVGElement())
        m = SVGMatrix2D{1, 0, 0, 1, svg->LengthValue("x"), svg->LengthValue("y")} * m;
      else
        break;
    } else {
      m = svg->Transform() * m;
    }
  }
  // The outermost <svg> has no SVG ancestors to collect, and its viewBox mapping is the whole
  // answer.
  if (localName() == "svg" && !ownerSVGElement())
    m = ViewBoxTransform();
  return ToDOMMatrix(m);
}

scoped_refptr<DOMMatrix> SVGElement::getScreenCTM() {
  // getCTM() placed where the outermost <svg> is in the viewport.
  SVGElement* outer = localName() == "svg" ? this : nullptr;
  for (SVGElement* s = ownerSVGElement(); s; s = s->ownerSVGElement())
    outer = s;
  scoped_refptr<DOMMatrix> ctm = getCTM();
  DocumentLayout* layout = GetDocument().Layout();
  // Without an enclosing <svg>, a layout or a rendered box there is no position to add, and the
  // plain CTM is returned.
  if (!outer || !layout)
    return ctm;
  std::vector<LayoutRect> rects = layout->ClientRects(*outer);
  if (rects.empty())
    return ctm;
  const double* v = ctm->values();
  SVGMatrix2D m{v[0], v[1], v[2], v[3], v[4], v[5]};
  // The offset goes on the left so that it is added after all scaling: with an offset of 8 and a
  // scale of 2, the point 1 lands at 10.
  return ToDOMMatrix(SVGMatrix2D{1, 0, 0, 1, rects[0].x, rects[0].y} * m);
}

double SVGElement::getTotalLength() {
  if (localName() == "path")
    return PolylineLength(FlattenSVGPath(AttrText(*this, "d")));
  // Exact for circles. An ellipse is measured along its 256-sided outline, which comes out very
  // slightly short.
  if (localName() == "circle")
    return 2 * M_PI * LengthValue("r");
  bool closed;
  return PolylineLength({Outline(&closed)});
}

// Distances run along the order of points in Outline(), so for a 30 by 20 rect at the origin a
// distance of 40 is (30, 10), 10 down the right side. Circles use the 256-sided outline here, not
// the exact arc.
scoped_refptr<SVGPoint> SVGElement::getPointAtLength(double distance) {
  std::pair<double, double> p{0, 0};
  if (localName() == "path") {
    p = PointAlong(FlattenSVGPath(AttrText(*this, "d")), distance);
  } else {
    bool closed;
    p = PointAlong({Outline(&closed)}, distance);
  }
  return base::MakeRefCounted<SVGPoint>(p.first, p.second);
}

double SVGElement::getComputedTextLength() {
  // The text of nested elements is included but measured in this element's font, as a single run.
  std::string text = DescendantTextContent();
  if (text.empty())
    return 0;
  std::string family = "sans-serif";
  double size = 16;
  if (DocumentLayout* layout = GetDocument().Layout()) {
    std::string f = layout->ComputedValue(*this, "font-family");
    std::string s = layout->ComputedValue(*this, "font-size");
    if (!f.empty())
      family = f;
    if (!s.empty())
      size = std::max(0.0, atof(s.c_str()));
  }
  // The width of the text as pango lays it out in that font.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* pango = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string(family.c_str());
  // An absolute size is in pango units per pixel, not points, so the font map's resolution does
  // not change the result. The width read below is in the same units and is divided back.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(pango, font);
  // The length is in bytes of UTF-8, not characters.
  pango_layout_set_text(pango, text.data(), static_cast<int>(text.size()));
  int width = 0, height = 0;
  pango_layout_get_size(pango, &width, &height);
  // The layout made its own copy of the description, so this one is freed here. The font map is
  // the default one owned by pango and must not be released.
  pango_font_description_free(font);
  g_object_unref(pango);
  g_object_unref(context);
  return static_cast<double>(width) / PANGO_SCALE;
}

scoped_refptr<SVGAnimatedRect> SVGElement::viewBox() {
  return base::MakeRefCounted<SVGAnimatedRect>(this);
}

scoped_refptr<SVGPoint> SVGElement::createSVGPoint() {
  return base::MakeRefCounted<SVGPoint>(0, 0);
}

scoped_refptr<DOMMatrix> SVGElement::createSVGMatrix() {
  return DOMMatrix::Create();
}

scoped_refptr<DOMRect> SVGElement::createSVGRect() {
  return DOMRect::Create(LayoutRect());
}

// With no element to write to, this length keeps its text in free_text_.
scoped_refptr<SVGLength> SVGElement::createSVGLength() {
  return base::MakeRefCounted<SVGLength>(nullptr, std::string());
}

// A new object on each call, so script comparing two of them finds them different although they
// show the same attribute.
scoped_refptr<SVGAnimatedLength> SVGElement::Length(const char* name) {
  return base::MakeRefCounted<SVGAnimatedLength>(this, name);
}

scoped_refptr<SVGAnimatedString> SVGElement::href() {
  return base::MakeRefCounted<SVGAnimatedString>(this);
}

scoped_refptr<SVGAnimatedNumber> SVGElement::offset() {
  return base::MakeRefCounted<SVGAnimatedNumber>(this, "offset");
}

// --- values

bool SVGLength::Parse(const std::string& text, double* number, std::string* unit) {
  // Whatever follows the number is the unit, in lower case and unchecked: "12PT" gives 12 and
  // "pt". On failure neither output is written, so callers set their defaults beforehand.
  std::string t(StripAsciiWhitespace(text));
  if (t.empty())
    return false;
  char* end = nullptr;
  double v = strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(v))
    return false;
  *number = v;
  *unit = AsciiLower(end);
  return true;
}

void SVGLength::Trace(ScriptWrappableVisitor& visitor) const {
  if (element_)
    visitor.Trace(element_.get());
}

std::string SVGLength::Text() const {
  if (!element_)
    return free_text_;
  const std::string* v = element_->FastGetAttribute(name_);
  return v ? *v : "0";
}

void SVGLength::SetText(const std::string& text) {
  if (element_)
    element_->SetAttributeInternal(name_, text);
  else
    free_text_ = text;
}

// The result is the unit's place in the table plus one, so "px" gives 5 and "mm" gives 7. The
// order is therefore part of the interface and must stay. Unreadable text counts as a plain
// number, 1, and an unknown unit gives 0.
unsigned short SVGLength::unitType() const {
  double n;
  std::string unit;
  if (!Parse(Text(), &n, &unit))
    return 1;
  static const char* const kUnits[] = {"", "%", "em", "ex", "px", "cm", "mm", "in", "pt", "pc"};
  for (unsigned short i = 0; i < 10; ++i) {
    if (unit == kUnits[i])
      return i + 1;
  }
  return 0;
}

double SVGLength::value() const {
  // Attached to an element, "1in" reads as 96 here, while valueInSpecifiedUnits() gives 1.
  if (element_)
    return element_->LengthValue(name_);
  double n = 0;
  std::string unit;
  return Parse(free_text_, &n, &unit) ? n : 0;
}

namespace {

std::string FormatNumber(double v) {
  char buf[32];
  // Six significant digits hide rounding noise, so 0.1 + 0.2 is written as 0.3. Large values get
  // an exponent, which the parser reads back.
  snprintf(buf, sizeof(buf), "%.6g", v);
  return buf;
}

}  // namespace

// The new value is in user units and replaces the unit too: "1in" set to 48 becomes "48".
void SVGLength::setValue(double v) {
  SetText(FormatNumber(v));
}

double SVGLength::valueInSpecifiedUnits() const {
  double n = 0;
  std::string unit;
  return Parse(Text(), &n, &unit) ? n : 0;
}

void SVGLength::setValueInSpecifiedUnits(double v) {
  double n = 0;
  std::string unit;
  Parse(Text(), &n, &unit);
  // The unit stays and only the number changes: "50%" set to 25 becomes "25%".
  SetText(FormatNumber(v) + unit);
}

std::string SVGLength::valueAsString() const {
  return std::string(StripAsciiWhitespace(Text()));
}

void SVGLength::setValueAsString(const std::string& text) {
  SetText(text);
}

void SVGAnimatedLength::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

void SVGAnimatedNumber::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

double SVGAnimatedNumber::baseVal() const {
  std::string text = AttrText(*element_, name_.c_str());
  double n = 0;
  std::string unit;
  if (!SVGLength::Parse(text, &n, &unit))
    return 0;
  // An offset may be a percentage.
  return unit == "%" ? n / 100 : n;
}

void SVGAnimatedNumber::setBaseVal(double v) {
  // The number is written plainly, so an offset of "25%", which reads as 0.25, becomes a fraction
  // once it is set.
  element_->SetAttributeInternal(name_, FormatNumber(v));
}

void SVGAnimatedString::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

std::string SVGAnimatedString::baseVal() const {
  // A plain href wins over xlink:href as soon as it is present, even when empty. The setter writes
  // href, so a new value is what the next read returns.
  if (const std::string* v = element_->FastGetAttribute("href"))
    return *v;
  std::optional<std::string> xlink =
      element_->getAttributeNS(std::string(kXLinkNamespace), "href");
  return xlink ? *xlink : std::string();
}

void SVGAnimatedString::setBaseVal(const std::string& v) {
  element_->SetAttributeInternal("href", v);
}

void SVGAnimatedRect::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(element_.get());
}

bool SVGAnimatedRect::Parse(const std::string& text, double out[4]) {
  // Five numbers are asked for so that a list with one too many is noticed and refused. A size of
  // 0 passes here, and ViewBoxTransform() rules it out itself.
  std::vector<double> v = Numbers(text, 5);
  if (v.size() != 4 || v[2] < 0 || v[3] < 0)
    return false;
  for (int i = 0; i < 4; ++i)
    out[i] = v[i];
  return true;
}

scoped_refptr<DOMRect> SVGAnimatedRect::baseVal() const {
  // No (valid) viewBox reads as an empty rectangle.
  double box[4] = {0, 0, 0, 0};
  // The result can be ignored, because a failed parse leaves the zeros in place.
  Parse(AttrText(*element_, "viewBox"), box);
  return DOMRect::Create({box[0], box[1], box[2], box[3]});
}

// Returns a new point and leaves this one as it is; without a matrix the new one is a copy. With
// values 2, 0, 0, 2, 10, 0 the point (1, 1) becomes (12, 2).
scoped_refptr<SVGPoint> SVGPoint::matrixTransform(DOMMatrix* matrix) const {
  if (!matrix)
    return base::MakeRefCounted<SVGPoint>(x_, y_);
  const double* m = matrix->values();
  return base::MakeRefCounted<SVGPoint>(m[0] * x_ + m[2] * y_ + m[4],
                                        m[1] * x_ + m[3] * y_ + m[5]);
}

}  // namespace blink
