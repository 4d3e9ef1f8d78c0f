/*
 * Builds 2D affine matrices from numbers, script sequences or dictionaries and does the arithmetic
 * scripts ask of them. The six values sit in m_ in the order a to f, so a point (x, y) maps to
 * (a*x + c*y + e, b*x + d*y + f). The operations leave their operands alone and return a new
 * matrix. Bad script input raises a TypeError and gives null or false, which the caller has to
 * check first.
 */
#include "blink/renderer/core/geometry/dom_matrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

scoped_refptr<DOMMatrix> DOMMatrix::Create(double a, double b, double c,
                                           double d, double e, double f) {
  return scoped_refptr<DOMMatrix>(new DOMMatrix(a, b, c, d, e, f));
}

scoped_refptr<DOMMatrix> DOMMatrix::Create(
    const std::optional<std::vector<double>>& init, ExceptionState& es) {
  // No sequence gives the identity, through the default arguments.
  if (!init) return Create();
  const std::vector<double>& v = *init;
  if (v.size() == 6) return Create(v[0], v[1], v[2], v[3], v[4], v[5]);
  if (v.size() == 16) {
    // Only matrices that stay in the plane.
    const int flat[] = {2, 3, 6, 7, 8, 9, 11, 14};
    for (int i : flat) {
      if (v[i] != 0) {
        es.ThrowTypeError("3D matrices are not supported.");
        return nullptr;
      }
    }
    if (v[10] != 1 || v[15] != 1) {
      es.ThrowTypeError("3D matrices are not supported.");
      return nullptr;
    }
    // The 16 values run column by column, so the translation is at 12 and 13.
    return Create(v[0], v[1], v[4], v[5], v[12], v[13]);
  }
  es.ThrowTypeError("The sequence must contain 6 elements for a 2D matrix "
                    "or 16 elements for a 3D matrix.");
  return nullptr;
}

bool DOMMatrix::FromInit(const DOMMatrix2DInitDict& init, double out[6],
                         ExceptionState& es) {
  const std::optional<double>* pairs[6][2] = {
      {&init.a, &init.m11}, {&init.b, &init.m12}, {&init.c, &init.m21},
      {&init.d, &init.m22}, {&init.e, &init.m41}, {&init.f, &init.m42}};
  const double defaults[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    const auto& short_name = *pairs[i][0];
    const auto& long_name = *pairs[i][1];
    // Two NaNs agree here although NaN != NaN. On a mismatch the entries of `out` before this one
    // are already written.
    if (short_name && long_name && *short_name != *long_name &&
        !(std::isnan(*short_name) && std::isnan(*long_name))) {
      es.ThrowTypeError("Property mismatch on matrix initialization.");
      return false;
    }
    out[i] = long_name ? *long_name : short_name ? *short_name : defaults[i];
  }
  return true;
}

bool DOMMatrix::isIdentity() const {
  return m_[0] == 1 && m_[1] == 0 && m_[2] == 0 && m_[3] == 1 && m_[4] == 0 &&
         m_[5] == 0;
}

// The result applies `other` to a point first, then this matrix. A null `other` counts as the
// identity and gives a copy.
scoped_refptr<DOMMatrix> DOMMatrix::multiply(DOMMatrix* other) const {
  if (!other) return Create(m_[0], m_[1], m_[2], m_[3], m_[4], m_[5]);
  const double* o = other->m_;
  return Create(m_[0] * o[0] + m_[2] * o[1], m_[1] * o[0] + m_[3] * o[1],
                m_[0] * o[2] + m_[2] * o[3], m_[1] * o[2] + m_[3] * o[3],
                m_[0] * o[4] + m_[2] * o[5] + m_[4],
                m_[1] * o[4] + m_[3] * o[5] + m_[5]);
}

scoped_refptr<DOMMatrix> DOMMatrix::inverse() const {
  double det = m_[0] * m_[3] - m_[1] * m_[2];
  // A matrix that cannot be inverted gives six NaNs, not an exception.
  if (det == 0 || !std::isfinite(det)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return Create(nan, nan, nan, nan, nan, nan);
  }
  double a = m_[3] / det, b = -m_[1] / det, c = -m_[2] / det, d = m_[0] / det;
  // The new translation undoes the old one after the linear part: scale 2 with e = 10 gives a =
  // 0.5 and e = -5.
  return Create(a, b, c, d, -(a * m_[4] + c * m_[5]), -(b * m_[4] + d * m_[5]));
}

// The offset goes through the linear part: under scale 2, translate(5, 0) adds 10 to e.
scoped_refptr<DOMMatrix> DOMMatrix::translate(double tx, double ty) const {
  return Create(m_[0], m_[1], m_[2], m_[3], m_[0] * tx + m_[2] * ty + m_[4],
                m_[1] * tx + m_[3] * ty + m_[5]);
}

scoped_refptr<DOMMatrix> DOMMatrix::scale(double sx,
                                          std::optional<double> sy) const {
  double y = sy ? *sy : sx;
  return Create(m_[0] * sx, m_[1] * sx, m_[2] * y, m_[3] * y, m_[4], m_[5]);
}

std::string DOMMatrix::toString() const {
  std::string out = "matrix(";
  for (int i = 0; i < 6; ++i) {
    char buf[32];
    // NaN never compares equal in the loop below, so this text is what it keeps.
    std::snprintf(buf, sizeof(buf), "%.17g", m_[i]);
    // The shortest form that reads back the same.
    for (int p = 1; p <= 17; ++p) {
      char shorter[32];
      std::snprintf(shorter, sizeof(shorter), "%.*g", p, m_[i]);
      if (std::strtod(shorter, nullptr) == m_[i]) {
        std::snprintf(buf, sizeof(buf), "%s", shorter);
        break;
      }
    }
    if (i) out += ", ";
    out += buf;
  }
  return out + ")";
}

}  // namespace blink
