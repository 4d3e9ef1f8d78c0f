/*
 * Converts integers, doubles and bytes to text and back, independently of the process locale.
 * Integer parsing for the various widths, both character types and bases 10 and 16 runs through
 * one template, which clamps on overflow. Doubles are printed by rearranging the digits of
 * std::to_chars, and parsed only after the text has passed a separate syntax check. The exported
 * functions are thin wrappers that choose the type, base or letter case.
 */
#include "base/strings/string_number_conversions.h"

#include <errno.h>
#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/strings/string_util.h"

namespace base {

namespace {

template <typename T>
std::string IntToString(T value) {
  // The longest 64-bit results, such as "-9223372036854775808", take 20 characters, so to_chars
  // cannot run out of room. It writes no terminator, hence the length taken from `result.ptr`.
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof(buf), value);
  return std::string(buf, result.ptr);
}

// Widens one char to one unit, which is right only for ASCII; the callers pass nothing but
// formatted numbers.
std::u16string ASCIIWiden(std::string_view s) {
  return std::u16string(s.begin(), s.end());
}

std::string DoubleToString(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "Infinity" : "-Infinity";
  // Also catches -0.0, which is not less than 0 and so would skip the sign handling below and
  // bring its '-' into the digits.
  if (value == 0)
    return "0";

  std::string result;
  if (value < 0) {
    result.push_back('-');
    value = -value;
  }

  // Shortest round-trip digits in scientific form: "d[.ddd]e[+-]xx".
  char buf[64];
  auto conv = std::to_chars(buf, buf + sizeof(buf), value,
                            std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(conv.ptr - buf));
  size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.')
      digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exp_str = sci.substr(e_pos + 1);
  // from_chars accepts a leading '-' but not '+', so "+02" would otherwise leave the exponent at
  // 0.
  if (!exp_str.empty() && exp_str[0] == '+')
    exp_str.remove_prefix(1);
  std::from_chars(exp_str.data(), exp_str.data() + exp_str.size(), exponent);

  // value = 0.digits * 10^n.
  const int k = static_cast<int>(digits.size());
  // The decimal point belongs after the first n digits: 123.456 is "1.23456e+02", which gives
  // digits "123456", k = 6 and n = 3.
  const int n = exponent + 1;
  if (k <= n && n <= 21) {
    // A whole number, padded with zeros up to the point. 1e20 has k = 1 and n = 21, so 20 zeros
    // follow the "1"; 1e21 has n = 22 and takes the exponent form.
    result += digits;
    result.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // Here k > n, so digits remain for both sides of the point.
    result.append(digits, 0, static_cast<size_t>(n));
    result.push_back('.');
    result.append(digits, static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 0.000123 has n = -3 and gets three zeros after "0.". The lower bound lets 0.000001 (n = -5)
    // through, while 1e-7 (n = -6) goes to the exponent form.
    result += "0.";
    result.append(static_cast<size_t>(-n), '0');
    result += digits;
  } else {
    // n - 1 is the scientific exponent again, printed without the zero padding of to_chars:
    // "1e-07" becomes "1e-7".
    result.push_back(digits[0]);
    if (k > 1) {
      result.push_back('.');
      result.append(digits, 1);
    }
    result.push_back('e');
    result.push_back(n - 1 < 0 ? '-' : '+');
    result += IntToString(std::abs(n - 1));
  }
  return result;
}

// Gives -1 for a character that is no digit in `base`, which the parser takes as the end of the
// number. Letters count in base 16 only.
template <typename Char>
int DigitValue(Char c, int base) {
  if (IsAsciiDigit(c))
    return static_cast<int>(c - '0');
  if (base == 16 && IsHexDigit(c))
    return HexDigitToInt(c);
  return -1;
}

// Reads whitespace, a sign, an optional hex prefix and then digits, in that order. The output is
// zeroed first, so the early returns leave 0 behind.
template <typename T, typename Char>
bool StringToIntT(std::basic_string_view<Char> input, T* output, int base) {
  using Limits = std::numeric_limits<T>;
  *output = 0;
  const size_t n = input.size();
  size_t i = 0;
  bool valid = true;
  while (i < n && IsAsciiWhitespace(input[i])) {
    // Parsing goes on so that the number can still be stored, but the final return reports the
    // failure.
    valid = false;
    ++i;
  }
  bool negative = false;
  if (i < n && input[i] == '-') {
    // An unsigned type refuses the sign itself, so even "-0" fails.
    if constexpr (!Limits::is_signed)
      return false;
    negative = true;
    ++i;
  } else if (i < n && input[i] == '+') {
    ++i;
  }
  // The length test keeps input[i + 1] in range. A plain "0" is too short for a prefix and is
  // parsed as a digit.
  if (base == 16 && n - i >= 2 && input[i] == '0' &&
      (input[i + 1] == 'x' || input[i + 1] == 'X')) {
    i += 2;
  }
  // Reached by empty input, whitespace alone, a lone sign and a bare "0x".
  if (i == n)
    return false;

  const T b = static_cast<T>(base);
  T value = 0;
  for (; i < n; ++i) {
    int d = DigitValue(input[i], base);
    if (d < 0) {
      *output = value;
      return false;
    }
    const T digit = static_cast<T>(d);
    if (negative) {
      // The limit is tested before multiplying, because signed overflow is undefined. For a 32-bit
      // int in base 10, min / 10 is -214748364 and min % 10 is -8, so after "-214748364" the digit
      // 8 still fits and 9 clamps.
      if constexpr (Limits::is_signed) {
        // Accumulate negatively so the minimum value is reachable.
        if (value < Limits::min() / b ||
            (value == Limits::min() / b && digit > -(Limits::min() % b))) {
          *output = Limits::min();
          return false;
        }
        value = static_cast<T>(value * b - digit);
      }
    } else {
      // The same test against the upper limit: after "214748364" a 32-bit int takes 7 and clamps
      // on 8. Characters after the clamping digit are not looked at.
      if (value > Limits::max() / b ||
          (value == Limits::max() / b && digit > Limits::max() % b)) {
        *output = Limits::max();
        return false;
      }
      value = static_cast<T>(value * b + digit);
    }
  }
  *output = value;
  return valid;
}

// Checks the accepted double grammar; strtod alone would also take
// whitespace, hex, "inf" and "nan".
bool IsDoubleSyntax(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-'))
    ++i;
  // Counts digits on both sides of the point together, so ".5" and "5." pass while "." and "e5" do
  // not.
  size_t mantissa_digits = 0;
  while (i < n && IsAsciiDigit(s[i])) {
    ++i;
    ++mantissa_digits;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && IsAsciiDigit(s[i])) {
      ++i;
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0)
    return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-'))
      ++i;
    size_t exponent_digits = 0;
    while (i < n && IsAsciiDigit(s[i])) {
      ++i;
      ++exponent_digits;
    }
    // strtod would read "1e+" as 1 and stop before the 'e'; here the whole text is refused.
    if (exponent_digits == 0)
      return false;
  }
  return i == n;
}

// Created on first use and kept for the life of the process. It is null if newlocale fails, which
// the caller has to handle.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

bool StringToDoubleImpl(std::string_view input, double* output) {
  *output = 0;
  // Passing this check also means the text is not empty, which the digits[0] access below relies
  // on.
  if (!IsDoubleSyntax(input))
    return false;
  locale_t c_locale = CLocale();
  if (!c_locale) {
    // Without a C locale object, fall back to the locale-independent parser;
    // it only lacks the overflow/underflow distinction.
    std::string_view digits = input;
    // from_chars does not accept a leading '+', though the grammar does.
    if (digits[0] == '+')
      digits.remove_prefix(1);
    auto result =
        std::from_chars(digits.data(), digits.data() + digits.size(), *output);
    return result.ec == std::errc() &&
           result.ptr == digits.data() + digits.size();
  }
  // strtod_l needs a terminated string, which a string_view does not promise.
  std::string copy(input);
  // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE must be
  // wiped first.
  errno = 0;
  char* end = nullptr;
  double value = strtod_l(copy.c_str(), &end, c_locale);
  *output = value;
  if (end != copy.c_str() + copy.size())
    return false;
  // ERANGE can mean overflow or underflow. Only overflow yields infinity, so "1e400" fails here
  // and "1e-400" succeeds with its rounded value.
  if (errno == ERANGE && std::isinf(value))
    return false;
  return true;
}

std::string HexEncodeImpl(const uint8_t* bytes, size_t size, bool upper) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = upper ? kUpper : kLower;
  std::string result;
  result.resize(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first: 0xAB gives 'A', then 'B'.
    result[2 * i] = digits[bytes[i] >> 4];
    result[2 * i + 1] = digits[bytes[i] & 0xF];
  }
  return result;
}

// Calls `sink(byte)` for each decoded pair. Stops at the first bad char.
template <typename Sink>
bool HexToBytesT(std::string_view input, Sink sink) {
  // Tested before the loop, so an odd length fails without a single byte reaching the sink.
  if (input.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < input.size(); i += 2) {
    // Both characters are checked before the sink runs, so a half-valid pair adds nothing.
    if (!IsHexDigit(input[i]) || !IsHexDigit(input[i + 1]))
      return false;
    sink(static_cast<uint8_t>((HexDigitToInt(input[i]) << 4) |
                              HexDigitToInt(input[i + 1])));
  }
  return true;
}

}  // namespace

// Both long and long long are covered because int64_t is one or the other depending on the
// platform.
std::string NumberToString(int value) {
  return IntToString(value);
}
std::string NumberToString(unsigned int value) {
  return IntToString(value);
}
std::string NumberToString(long value) {
  return IntToString(value);
}
std::string NumberToString(unsigned long value) {
  return IntToString(value);
}
std::string NumberToString(long long value) {
  return IntToString(value);
}
std::string NumberToString(unsigned long long value) {
  return IntToString(value);
}
std::string NumberToString(double value) {
  return DoubleToString(value);
}
std::u16string NumberToString16(int value) {
  return ASCIIWiden(IntToString(value));
}
std::u16string NumberToString16(unsigned int value) {
  return ASCIIWiden(IntToString(value));
}
std::u16string NumberToString16(long value) {
  return ASCIIWiden(IntToString(value));
}
std::u16string NumberToString16(unsigned long value) {
  return ASCIIWiden(IntToString(value));
}
std::u16string NumberToString16(long long value) {
  return ASCIIWiden(IntToString(value));
}
std::u16string NumberToString16(unsigned long long value) {
  return ASCIIWiden(IntToString(value));
}
std::u16string NumberToString16(double value) {
  return ASCIIWiden(DoubleToString(value));
}

bool StringToInt(std::string_view input, int* output) {
  return StringToIntT(input, output, 10);
}
bool StringToInt(std::u16string_view input, int* output) {
  return StringToIntT(input, output, 10);
}
bool StringToUint(std::string_view input, unsigned* output) {
  return StringToIntT(input, output, 10);
}
bool StringToUint(std::u16string_view input, unsigned* output) {
  return StringToIntT(input, output, 10);
}
bool StringToInt64(std::string_view input, int64_t* output) {
  return StringToIntT(input, output, 10);
}
bool StringToInt64(std::u16string_view input, int64_t* output) {
  return StringToIntT(input, output, 10);
}
bool StringToUint64(std::string_view input, uint64_t* output) {
  return StringToIntT(input, output, 10);
}
bool StringToUint64(std::u16string_view input, uint64_t* output) {
  return StringToIntT(input, output, 10);
}
bool StringToSizeT(std::string_view input, size_t* output) {
  return StringToIntT(input, output, 10);
}
bool StringToSizeT(std::u16string_view input, size_t* output) {
  return StringToIntT(input, output, 10);
}

bool StringToDouble(std::string_view input, double* output) {
  return StringToDoubleImpl(input, output);
}
bool StringToDouble(std::u16string_view input, double* output) {
  // Narrowing keeps only the low byte, which would turn U+0135 into the digit '5' (0x35), so
  // non-ASCII input must be refused first.
  if (!IsStringASCII(input)) {
    *output = 0;
    return false;
  }
  std::string narrow(input.begin(), input.end());
  return StringToDoubleImpl(narrow, output);
}

std::string HexEncode(const void* bytes, size_t size) {
  return HexEncodeImpl(static_cast<const uint8_t*>(bytes), size, true);
}
std::string HexEncode(span<const uint8_t> bytes) {
  return HexEncodeImpl(bytes.data(), bytes.size(), true);
}
std::string HexEncode(std::string_view chars) {
  return HexEncodeImpl(reinterpret_cast<const uint8_t*>(chars.data()),
                       chars.size(), true);
}
std::string HexEncodeLower(span<const uint8_t> bytes) {
  return HexEncodeImpl(bytes.data(), bytes.size(), false);
}
std::string HexEncodeLower(std::string_view chars) {
  return HexEncodeImpl(reinterpret_cast<const uint8_t*>(chars.data()),
                       chars.size(), false);
}

bool HexStringToInt(std::string_view input, int* output) {
  return StringToIntT(input, output, 16);
}
bool HexStringToUInt(std::string_view input, uint32_t* output) {
  return StringToIntT(input, output, 16);
}
bool HexStringToInt64(std::string_view input, int64_t* output) {
  return StringToIntT(input, output, 16);
}
bool HexStringToUInt64(std::string_view input, uint64_t* output) {
  return StringToIntT(input, output, 16);
}

// Appends to `output` without clearing it, so earlier contents stay in front.
bool HexStringToBytes(std::string_view input, std::vector<uint8_t>* output) {
  return HexToBytesT(input, [output](uint8_t b) { output->push_back(b); });
}
bool HexStringToString(std::string_view input, std::string* output) {
  return HexToBytesT(
      input, [output](uint8_t b) { output->push_back(static_cast<char>(b)); });
}
bool HexStringToSpan(std::string_view input, span<uint8_t> output) {
  // The lambda writes output[i++] with no check of its own; this equality is what keeps `i` within
  // the span.
  if (input.size() != output.size() * 2)
    return false;
  size_t i = 0;
  return HexToBytesT(input, [&output, &i](uint8_t b) { output[i++] = b; });
}

}  // namespace base
