/*
 * Decodes and encodes one code point at a time for UTF-8, UTF-16 and 32-bit strings. A reader
 * stores either a valid code point or U+FFFD, so its output can go straight to a writer even after
 * a failure. Readers leave `*char_index` on the last unit consumed and read the first unit without
 * a bounds check, so callers must pass an index below `src_len`. No state is kept between calls.
 */
#include "base/strings/utf_string_conversion_utils.h"

namespace base {

namespace {

// Trail bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
constexpr bool IsTrail(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// One unit is one character here, so `*char_index` stays where it is on success and on failure.
template <typename Unit>
bool ReadFromUTF32(const Unit* src,
                   size_t src_len,
                   size_t* char_index,
                   base_icu::UChar32* code_point_out) {
  // A negative unit turns into a large unsigned value, which the range check rejects before the
  // cast back to a signed type.
  uint32_t value = static_cast<uint32_t>(src[*char_index]);
  if (value > 0x10FFFF ||
      !IsValidCodepoint(static_cast<base_icu::UChar32>(value))) {
    *code_point_out = kUnicodeReplacementCharacter;
    return false;
  }
  *code_point_out = static_cast<base_icu::UChar32>(value);
  return true;
}

}  // namespace

// The lead byte gives the length and top bits, and each trail byte adds six more. For E2 82 AC,
// `value` goes 0x2, 0x82, 0x20AC, and the index ends two past the start.
bool ReadUnicodeCharacter(const char* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out) {
  const size_t start = *char_index;
  const uint8_t lead = static_cast<uint8_t>(src[start]);
  if (lead < 0x80) {
    *code_point_out = lead;
    return true;
  }

  // The accepted range of the first trail byte depends on the lead byte;
  // the narrowed ranges are what excludes overlong forms, surrogates and
  // values above U+10FFFF.
  size_t trail_count;
  uint8_t first_min = 0x80;
  uint8_t first_max = 0xBF;
  base_icu::UChar32 value;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail_count = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail_count = 2;
    value = lead & 0x0F;
    // E0 with a trail below A0 would encode a value under U+0800, and ED with one above 9F a
    // surrogate.
    if (lead == 0xE0)
      first_min = 0xA0;
    else if (lead == 0xED)
      first_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail_count = 3;
    value = lead & 0x07;
    // F0 with a trail below 90 would encode a value under U+10000, and F4 with one above 8F a
    // value over U+10FFFF.
    if (lead == 0xF0)
      first_min = 0x90;
    else if (lead == 0xF4)
      first_max = 0x8F;
  } else {
    *code_point_out = kUnicodeReplacementCharacter;
    return false;
  }

  // Counts the lead and the accepted trail bytes, so `start + consumed - 1` is the last byte used.
  size_t consumed = 1;
  for (size_t k = 0; k < trail_count; ++k) {
    size_t pos = start + 1 + k;
    // Input ended early: a final E2 82 is consumed whole and gives one U+FFFD.
    if (pos >= src_len) {
      *char_index = start + consumed - 1;
      *code_point_out = kUnicodeReplacementCharacter;
      return false;
    }
    uint8_t b = static_cast<uint8_t>(src[pos]);
    bool ok = k == 0 ? (b >= first_min && b <= first_max) : IsTrail(b);
    // The rejected byte is not consumed, so the next call can read it as a lead: C3 28 gives
    // U+FFFD and then '('.
    if (!ok) {
      *char_index = start + consumed - 1;
      *code_point_out = kUnicodeReplacementCharacter;
      return false;
    }
    value = (value << 6) | (b & 0x3F);
    ++consumed;
  }
  *char_index = start + consumed - 1;
  *code_point_out = value;
  return true;
}

// Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
bool ReadUnicodeCharacter(const char16_t* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out) {
  const char16_t unit = src[*char_index];
  if (unit < 0xD800 || unit > 0xDFFF) {
    *code_point_out = unit;
    return true;
  }
  // A lead surrogate without a trail after it, or a lone trail, fails below. The index stays put,
  // so the following unit is decoded on its own.
  if (unit <= 0xDBFF && *char_index + 1 < src_len) {
    const char16_t next = src[*char_index + 1];
    if (next >= 0xDC00 && next <= 0xDFFF) {
      *code_point_out =
          0x10000 + ((static_cast<base_icu::UChar32>(unit) - 0xD800) << 10) +
          (next - 0xDC00);
      ++*char_index;
      return true;
    }
  }
  *code_point_out = kUnicodeReplacementCharacter;
  return false;
}

bool ReadUnicodeCharacter(const char32_t* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out) {
  return ReadFromUTF32(src, src_len, char_index, code_point_out);
}

bool ReadUnicodeCharacter(const wchar_t* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out) {
  // Stops the build where wchar_t is 16 bits, since surrogate pairs would be rejected unit by
  // unit.
  static_assert(sizeof(wchar_t) == 4, "wchar_t is expected to be UTF-32");
  return ReadFromUTF32(src, src_len, char_index, code_point_out);
}

size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::string* output) {
  // Replaced before the length is chosen, so an invalid value takes the three bytes of U+FFFD.
  if (!IsValidCodepoint(code_point))
    code_point = kUnicodeReplacementCharacter;
  uint32_t cp = static_cast<uint32_t>(code_point);
  if (cp < 0x80) {
    output->push_back(static_cast<char>(cp));
    return 1;
  }
  if (cp < 0x800) {
    output->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    output->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    return 2;
  }
  // Splits the value 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
  if (cp < 0x10000) {
    output->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    output->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    output->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    return 3;
  }
  output->push_back(static_cast<char>(0xF0 | (cp >> 18)));
  output->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
  output->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  output->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  return 4;
}

size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::u16string* output) {
  if (!IsValidCodepoint(code_point))
    code_point = kUnicodeReplacementCharacter;
  if (code_point < 0x10000) {
    output->push_back(static_cast<char16_t>(code_point));
    return 1;
  }
  // The 20 bits left after the subtraction are split in half: U+1F600 gives 0xF600, then D83D and
  // DE00.
  const uint32_t v = static_cast<uint32_t>(code_point) - 0x10000;
  output->push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
  output->push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  return 2;
}

size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::u32string* output) {
  if (!IsValidCodepoint(code_point))
    code_point = kUnicodeReplacementCharacter;
  output->push_back(static_cast<char32_t>(code_point));
  return 1;
}

size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::wstring* output) {
  if (!IsValidCodepoint(code_point))
    code_point = kUnicodeReplacementCharacter;
  output->push_back(static_cast<wchar_t>(code_point));
  return 1;
}

}  // namespace base
