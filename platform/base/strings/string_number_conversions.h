#ifndef BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
#define BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/containers/span.h"

namespace base {

// Number -> string. Doubles use the shortest form that reads back to the
// same value, laid out like JavaScript's Number#toString: 1.0 -> "1",
// 0.1 -> "0.1", 1e21 -> "1e+21", 1e-7 -> "1e-7", NaN -> "NaN",
// infinity -> "Infinity", -0 -> "0".
std::string NumberToString(int value);
std::string NumberToString(unsigned int value);
std::string NumberToString(long value);
std::string NumberToString(unsigned long value);
std::string NumberToString(long long value);
std::string NumberToString(unsigned long long value);
std::string NumberToString(double value);
std::u16string NumberToString16(int value);
std::u16string NumberToString16(unsigned int value);
std::u16string NumberToString16(long value);
std::u16string NumberToString16(unsigned long value);
std::u16string NumberToString16(long long value);
std::u16string NumberToString16(unsigned long long value);
std::u16string NumberToString16(double value);

// String -> number. Decimal digits with an optional leading '-' (signed
// types only) or '+'. The whole input must be consumed: leading or trailing
// whitespace and any other trailing characters make the result false.
//   - On overflow the output is clamped to the type's limit and false is
//     returned.
//   - With leading whitespace or trailing junk, the output holds what the
//     digits before the junk denote, and false is returned.
//   - Empty input and a lone sign give 0 and false.
bool StringToInt(std::string_view input, int* output);
bool StringToInt(std::u16string_view input, int* output);
bool StringToUint(std::string_view input, unsigned* output);
bool StringToUint(std::u16string_view input, unsigned* output);
bool StringToInt64(std::string_view input, int64_t* output);
bool StringToInt64(std::u16string_view input, int64_t* output);
bool StringToUint64(std::string_view input, uint64_t* output);
bool StringToUint64(std::u16string_view input, uint64_t* output);
bool StringToSizeT(std::string_view input, size_t* output);
bool StringToSizeT(std::u16string_view input, size_t* output);

// Accepts [+-]digits[.digits][(e|E)[+-]digits], also with nothing before or
// after the '.' (but at least one mantissa digit). No hex, no "inf"/"nan",
// no whitespace. A value too large for a double stores +-infinity and
// returns false; values that underflow round towards zero and succeed.
bool StringToDouble(std::string_view input, double* output);
bool StringToDouble(std::u16string_view input, double* output);

// Two upper-case (or lower-case) hex digits per byte.
std::string HexEncode(const void* bytes, size_t size);
std::string HexEncode(span<const uint8_t> bytes);
std::string HexEncode(std::string_view chars);
std::string HexEncodeLower(span<const uint8_t> bytes);
std::string HexEncodeLower(std::string_view chars);

// Hex -> integer, with an optional sign and optional "0x"/"0X" prefix,
// otherwise following the StringToInt rules (clamping on overflow, so
// "80000000" is an overflow for int; use HexStringToUInt for bit patterns).
bool HexStringToInt(std::string_view input, int* output);
bool HexStringToUInt(std::string_view input, uint32_t* output);
bool HexStringToInt64(std::string_view input, int64_t* output);
bool HexStringToUInt64(std::string_view input, uint64_t* output);

// Hex pairs -> bytes, no prefix. False on odd length or a non-hex character;
// bytes decoded before the bad character are kept in `output`.
bool HexStringToBytes(std::string_view input, std::vector<uint8_t>* output);
bool HexStringToString(std::string_view input, std::string* output);
// Fills `output` exactly; false (and `output` unspecified) unless `input`
// is exactly 2 * output.size() hex digits.
bool HexStringToSpan(std::string_view input, span<uint8_t> output);

}  // namespace base

#endif  // BASE_STRINGS_STRING_NUMBER_CONVERSIONS_H_
