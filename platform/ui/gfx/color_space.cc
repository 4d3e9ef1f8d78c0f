/*
 * Builds the readable text form of a colour space. ToString() tests validity first, then joins the
 * words that four lookup functions give, one function for each enum. The lookups return string
 * literals, so nothing has to be freed and the pointers stay valid for the life of the program.
 */
#include "ui/gfx/color_space.h"

namespace gfx {

namespace {

// The switch has no default, so that a compiler that warns about unhandled enumerators can point
// out a newly added one. The return after it covers a value cast from outside the enumerators.
const char* PrimaryName(ColorSpace::PrimaryID id) {
  switch (id) {
    case ColorSpace::PrimaryID::kInvalid:
      return "INVALID";
    case ColorSpace::PrimaryID::kBT709:
      return "BT709";
    case ColorSpace::PrimaryID::kBT2020:
      return "BT2020";
    case ColorSpace::PrimaryID::kP3:
      return "P3";
    case ColorSpace::PrimaryID::kAdobeRGB:
      return "ADOBE_RGB";
  }
  return "INVALID";
}

const char* TransferName(ColorSpace::TransferID id) {
  switch (id) {
    case ColorSpace::TransferID::kInvalid:
      return "INVALID";
    case ColorSpace::TransferID::kSRGB:
      return "SRGB";
    case ColorSpace::TransferID::kLinear:
      return "LINEAR";
    case ColorSpace::TransferID::kPQ:
      return "PQ";
    case ColorSpace::TransferID::kHLG:
      return "HLG";
    case ColorSpace::TransferID::kSRGBHDR:
      return "SRGB_HDR";
  }
  return "INVALID";
}

const char* MatrixName(ColorSpace::MatrixID id) {
  switch (id) {
    case ColorSpace::MatrixID::kInvalid:
      return "INVALID";
    case ColorSpace::MatrixID::kRGB:
      return "RGB";
    case ColorSpace::MatrixID::kBT709:
      return "BT709";
    case ColorSpace::MatrixID::kBT2020NCL:
      return "BT2020_NCL";
  }
  return "INVALID";
}

const char* RangeName(ColorSpace::RangeID id) {
  switch (id) {
    case ColorSpace::RangeID::kInvalid:
      return "INVALID";
    case ColorSpace::RangeID::kFull:
      return "FULL";
    case ColorSpace::RangeID::kLimited:
      return "LIMITED";
  }
  return "INVALID";
}

}  // namespace

// One kInvalid field is enough to give "{invalid}"; the fields that are set are then not shown.
std::string ColorSpace::ToString() const {
  if (!IsValid())
    return "{invalid}";
  return std::string("{primaries:") + PrimaryName(primaries_) +
         ", transfer:" + TransferName(transfer_) +
         ", matrix:" + MatrixName(matrix_) + ", range:" + RangeName(range_) +
         "}";
}

}  // namespace gfx
