#ifndef BASE_JSON_JSON_COMMON_H_
#define BASE_JSON_JSON_COMMON_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

namespace base {
namespace internal {

// Default nesting limit of the JSON reader and writer.
inline constexpr size_t kAbsoluteMaxDepth = 200;

inline constexpr uint32_t kReplacementCodePoint = 0xFFFD;

// Decodes the UTF-8 sequence that starts at `s[*index]` (which must be in
// range). On success stores the code point, moves `*index` past the
// sequence and returns true. A malformed sequence (overlong form, encoded
// surrogate, value above U+10FFFF, stray or missing continuation byte)
// returns false and moves `*index` past its longest valid prefix, at least
// one byte, so that each bad stretch counts as one replacement character.
inline bool DecodeUTF8(std::string_view s,
                       size_t* index,
                       uint32_t* code_point) {
  size_t i = *index;
  const uint8_t lead = static_cast<uint8_t>(s[i]);
  if (lead < 0x80) {
    *code_point = lead;
    *index = i + 1;
    return true;
  }
  size_t length;
  uint32_t value;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;  // Overlong below U+0800.
    else if (lead == 0xED)
      high = 0x9F;  // Surrogates.
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;  // Overlong below U+10000.
    else if (lead == 0xF4)
      high = 0x8F;  // Above U+10FFFF.
  } else {
    *index = i + 1;
    return false;
  }
  ++i;
  for (size_t k = 1; k < length; ++k, ++i) {
    if (i >= s.size()) {
      *index = i;
      return false;
    }
    const uint8_t byte = static_cast<uint8_t>(s[i]);
    if (byte < low || byte > high) {
      *index = i;
      return false;
    }
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (byte & 0x3F);
  }
  *index = i;
  *code_point = value;
  return true;
}

// Appends `code_point` (a Unicode scalar value) as UTF-8.
inline void AppendUTF8(uint32_t code_point, std::string* out) {
  if (code_point < 0x80) {
    out->push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

}  // namespace internal
}  // namespace base

#endif  // BASE_JSON_JSON_COMMON_H_
