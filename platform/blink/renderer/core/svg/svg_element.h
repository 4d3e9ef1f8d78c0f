#ifndef BLINK_RENDERER_CORE_SVG_SVG_ELEMENT_H_
#define BLINK_RENDERER_CORE_SVG_SVG_ELEMENT_H_

// Elements in the SVG namespace as scripts see them: SVGElement and the
// interfaces of its kinds (chosen by tag), their lengths as animated
// values (rect.x.baseVal.value, read from and written to the attributes),
// and their geometry in user units (getBBox, getCTM, path lengths),
// computed here from the attributes. Painting is the layout's (librsvg).

#include <optional>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/geometry/dom_matrix.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class SVGAnimatedLength;
class SVGAnimatedNumber;
class SVGAnimatedRect;
class SVGAnimatedString;
class SVGLength;
class SVGPoint;
class SVGSVGElement;

// An affine 2D matrix [a c e; b d f].
struct SVGMatrix2D {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  SVGMatrix2D operator*(const SVGMatrix2D& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
  }
  void Apply(double x, double y, double* ox, double* oy) const {
    *ox = a * x + c * y + e;
    *oy = b * x + d * y + f;
  }
};

struct SVGBox {
  double x = 0, y = 0, width = 0, height = 0;
  bool empty = true;
  void Add(double px, double py);
  void Add(const SVGBox& other, const SVGMatrix2D& m);
};

class SVGElement final : public Element {
 public:
  static scoped_refptr<SVGElement> Create(Document& document,
                                          std::string local_name,
                                          std::string prefix);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  // SVGElement
  SVGElement* ownerSVGElement() const;
  SVGElement* viewportElement() const { return ownerSVGElement(); }

  // SVGGraphicsElement
  scoped_refptr<DOMRect> getBBox();
  scoped_refptr<DOMMatrix> getCTM();
  scoped_refptr<DOMMatrix> getScreenCTM();
  // SVGGeometryElement
  double getTotalLength();
  scoped_refptr<SVGPoint> getPointAtLength(double distance);
  // SVGTextContentElement
  double getComputedTextLength();
  // SVGSVGElement
  scoped_refptr<SVGAnimatedRect> viewBox();
  scoped_refptr<SVGPoint> createSVGPoint();
  scoped_refptr<DOMMatrix> createSVGMatrix();
  scoped_refptr<DOMRect> createSVGRect();
  scoped_refptr<SVGLength> createSVGLength();

  // The animated values of the kinds' attributes.
  scoped_refptr<SVGAnimatedLength> x() { return Length("x"); }
  scoped_refptr<SVGAnimatedLength> y() { return Length("y"); }
  scoped_refptr<SVGAnimatedLength> width() { return Length("width"); }
  scoped_refptr<SVGAnimatedLength> height() { return Length("height"); }
  scoped_refptr<SVGAnimatedLength> rx() { return Length("rx"); }
  scoped_refptr<SVGAnimatedLength> ry() { return Length("ry"); }
  scoped_refptr<SVGAnimatedLength> cx() { return Length("cx"); }
  scoped_refptr<SVGAnimatedLength> cy() { return Length("cy"); }
  scoped_refptr<SVGAnimatedLength> r() { return Length("r"); }
  scoped_refptr<SVGAnimatedLength> fx() { return Length("fx"); }
  scoped_refptr<SVGAnimatedLength> fy() { return Length("fy"); }
  scoped_refptr<SVGAnimatedLength> x1() { return Length("x1"); }
  scoped_refptr<SVGAnimatedLength> y1() { return Length("y1"); }
  scoped_refptr<SVGAnimatedLength> x2() { return Length("x2"); }
  scoped_refptr<SVGAnimatedLength> y2() { return Length("y2"); }
  scoped_refptr<SVGAnimatedString> href();
  scoped_refptr<SVGAnimatedNumber> offset();

  // A length attribute in user units (percentages of the viewport).
  double LengthValue(const std::string& name) const;
  // The element's own transform attribute.
  SVGMatrix2D Transform() const;
  // The viewBox of an <svg> mapped into its width and height.
  SVGMatrix2D ViewBoxTransform() const;
  // The box of the element's geometry in its own user units (without its
  // transform), if it has any.
  SVGBox LocalBox() const;

 private:
  SVGElement(Document& document, std::string local_name, std::string prefix);
  scoped_refptr<SVGAnimatedLength> Length(const char* name);
  // The outline of a shape as line segments (curves flattened).
  std::vector<std::pair<double, double>> Outline(bool* closed) const;
  double ViewportSize(char axis) const;
};

// A length attribute's value.
class SVGLength final : public ScriptWrappable {
 public:
  // Attached to `element`'s attribute `name`, or free (createSVGLength).
  SVGLength(scoped_refptr<SVGElement> element, std::string name)
      : element_(std::move(element)), name_(std::move(name)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  unsigned short unitType() const;
  double value() const;
  void setValue(double v);
  double valueInSpecifiedUnits() const;
  void setValueInSpecifiedUnits(double v);
  std::string valueAsString() const;
  void setValueAsString(const std::string& text);

  // The number and unit of a length text ("10px" -> 10, "px").
  static bool Parse(const std::string& text, double* number, std::string* unit);

 private:
  std::string Text() const;
  void SetText(const std::string& text);
  scoped_refptr<SVGElement> element_;
  std::string name_;
  std::string free_text_ = "0";
};

class SVGAnimatedLength final : public ScriptWrappable {
 public:
  SVGAnimatedLength(scoped_refptr<SVGElement> element, std::string name)
      : element_(std::move(element)), name_(std::move(name)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  scoped_refptr<SVGLength> baseVal() const {
    return base::MakeRefCounted<SVGLength>(element_, name_);
  }
  // Nothing animates attributes here: the animated value is the base one.
  scoped_refptr<SVGLength> animVal() const { return baseVal(); }

 private:
  scoped_refptr<SVGElement> element_;
  std::string name_;
};

class SVGAnimatedNumber final : public ScriptWrappable {
 public:
  SVGAnimatedNumber(scoped_refptr<SVGElement> element, std::string name)
      : element_(std::move(element)), name_(std::move(name)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  double baseVal() const;
  void setBaseVal(double v);
  double animVal() const { return baseVal(); }

 private:
  scoped_refptr<SVGElement> element_;
  std::string name_;
};

class SVGAnimatedString final : public ScriptWrappable {
 public:
  explicit SVGAnimatedString(scoped_refptr<SVGElement> element)
      : element_(std::move(element)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  // href, or the older xlink:href.
  std::string baseVal() const;
  void setBaseVal(const std::string& v);
  std::string animVal() const { return baseVal(); }

 private:
  scoped_refptr<SVGElement> element_;
};

class SVGAnimatedRect final : public ScriptWrappable {
 public:
  explicit SVGAnimatedRect(scoped_refptr<SVGElement> element)
      : element_(std::move(element)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  scoped_refptr<DOMRect> baseVal() const;
  scoped_refptr<DOMRect> animVal() const { return baseVal(); }
  // The four numbers of a viewBox attribute; false when it has none.
  static bool Parse(const std::string& text, double out[4]);

 private:
  scoped_refptr<SVGElement> element_;
};

class SVGPoint final : public ScriptWrappable {
 public:
  SVGPoint(double x, double y) : x_(x), y_(y) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double x() const { return x_; }
  double y() const { return y_; }
  void setX(double v) { x_ = v; }
  void setY(double v) { y_ = v; }
  scoped_refptr<SVGPoint> matrixTransform(DOMMatrix* matrix) const;

 private:
  double x_, y_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SVG_SVG_ELEMENT_H_
