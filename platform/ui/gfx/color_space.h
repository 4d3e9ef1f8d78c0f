/*
 * Models a colour space as four independent enum values that are set together at construction and
 * then only read or compared. A default-constructed object has every field at kInvalid, and
 * IsValid() asks for all four to be set. Construction, the two factory functions and comparison
 * are constexpr, so colour spaces can be compile-time constants.
 */
#ifndef UI_GFX_COLOR_SPACE_H_
#define UI_GFX_COLOR_SPACE_H_

#include <string>

namespace gfx {

// The colour space of a display: primaries, transfer function, matrix and
// range. Only the spaces that displays report are modelled.
class ColorSpace {
 public:
  enum class PrimaryID { kInvalid, kBT709, kBT2020, kP3, kAdobeRGB };
  enum class TransferID { kInvalid, kSRGB, kLinear, kPQ, kHLG, kSRGBHDR };
  enum class MatrixID { kInvalid, kRGB, kBT709, kBT2020NCL };
  enum class RangeID { kInvalid, kFull, kLimited };

  // Invalid.
  constexpr ColorSpace() = default;
  constexpr ColorSpace(PrimaryID primaries,
                       TransferID transfer,
                       MatrixID matrix,
                       RangeID range)
      : primaries_(primaries),
        transfer_(transfer),
        matrix_(matrix),
        range_(range) {}

  static constexpr ColorSpace CreateSRGB() {
    return ColorSpace(PrimaryID::kBT709, TransferID::kSRGB, MatrixID::kRGB,
                      RangeID::kFull);
  }
  // Differs from CreateSRGB() in the primaries alone; transfer function, matrix and range are the
  // same.
  static constexpr ColorSpace CreateDisplayP3D65() {
    return ColorSpace(PrimaryID::kP3, TransferID::kSRGB, MatrixID::kRGB,
                      RangeID::kFull);
  }

  // A partly filled colour space is as invalid as an empty one: BT709 primaries with a kInvalid
  // range give false.
  bool IsValid() const {
    return primaries_ != PrimaryID::kInvalid &&
           transfer_ != TransferID::kInvalid && matrix_ != MatrixID::kInvalid &&
           range_ != RangeID::kInvalid;
  }

  PrimaryID primaries() const { return primaries_; }
  TransferID transfer() const { return transfer_; }
  MatrixID matrix() const { return matrix_; }
  RangeID range() const { return range_; }

  // "{primaries:BT709, transfer:SRGB, matrix:RGB, range:FULL}", or
  // "{invalid}".
  std::string ToString() const;

  // Compares field by field without asking IsValid(), so two invalid colour spaces are equal only
  // if the same fields are set to the same values.
  friend constexpr bool operator==(const ColorSpace&,
                                   const ColorSpace&) = default;

 private:
  PrimaryID primaries_ = PrimaryID::kInvalid;
  TransferID transfer_ = TransferID::kInvalid;
  MatrixID matrix_ = MatrixID::kInvalid;
  RangeID range_ = RangeID::kInvalid;
};

}  // namespace gfx

#endif  // UI_GFX_COLOR_SPACE_H_
