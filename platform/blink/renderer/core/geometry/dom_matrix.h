#ifndef BLINK_RENDERER_CORE_GEOMETRY_DOM_MATRIX_H_
#define BLINK_RENDERER_CORE_GEOMETRY_DOM_MATRIX_H_

#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;

// The members of a 2D matrix a script may give (DOMMatrix2DInit).
struct DOMMatrix2DInitDict {
  std::optional<double> a, b, c, d, e, f;
  std::optional<double> m11, m12, m21, m22, m41, m42;
};

// A 2D affine matrix [a c e; b d f; 0 0 1] as scripts see it (the 2D
// subset: 3D matrices are not supported).
class DOMMatrix final : public ScriptWrappable {
 public:
  static scoped_refptr<DOMMatrix> Create(double a = 1, double b = 0,
                                         double c = 0, double d = 1,
                                         double e = 0, double f = 0);
  // new DOMMatrix([a, b, c, d, e, f]); the 16-value form only when it
  // is 2D.
  static scoped_refptr<DOMMatrix> Create(
      const std::optional<std::vector<double>>& init, ExceptionState& es);
  // The dictionary's matrix, with a/m11... agreeing as scripts must
  // make them; false (and a TypeError) when they disagree.
  static bool FromInit(const DOMMatrix2DInitDict& init, double out[6],
                       ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  double a() const { return m_[0]; }
  double b() const { return m_[1]; }
  double c() const { return m_[2]; }
  double d() const { return m_[3]; }
  double e() const { return m_[4]; }
  double f() const { return m_[5]; }
  void setA(double v) { m_[0] = v; }
  void setB(double v) { m_[1] = v; }
  void setC(double v) { m_[2] = v; }
  void setD(double v) { m_[3] = v; }
  void setE(double v) { m_[4] = v; }
  void setF(double v) { m_[5] = v; }
  bool is2D() const { return true; }
  bool isIdentity() const;
  scoped_refptr<DOMMatrix> multiply(DOMMatrix* other) const;
  scoped_refptr<DOMMatrix> inverse() const;
  scoped_refptr<DOMMatrix> translate(double tx, double ty) const;
  scoped_refptr<DOMMatrix> scale(double sx, std::optional<double> sy) const;
  std::string toString() const;
  const double* values() const { return m_; }

 private:
  DOMMatrix(double a, double b, double c, double d, double e, double f)
      : m_{a, b, c, d, e, f} {}
  double m_[6];
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_GEOMETRY_DOM_MATRIX_H_
