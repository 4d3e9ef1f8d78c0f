#include "base/json/string_escape.h"

#include <stdint.h>

#include "base/json/json_common.h"

namespace base {

namespace {

// Writes exactly four hex digits, so `code_unit` must not exceed 0xFFFF. The callers pass only
// ASCII bytes, U+2028 and U+2029.
void AppendUnicodeEscape(uint32_t code_unit, std::string* dest) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  dest->append("\\u");
  dest->push_back(kHex[(code_unit >> 12) & 0xF]);
  dest->push_back(kHex[(code_unit >> 8) & 0xF]);
  dest->push_back(kHex[(code_unit >> 4) & 0xF]);
  dest->push_back(kHex[code_unit & 0xF]);
}

// Returns the escape for an ASCII byte, or null when it is written as is.
const char* ShortEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

}  // namespace

bool EscapeJSONString(std::string_view str,
                      bool put_in_quotes,
                      std::string* dest) {
  // Room for the unescaped text and two quotes; escapes can still make the string grow further.
  dest->reserve(dest->size() + str.size() + 2);
  if (put_in_quotes)
    dest->push_back('"');

  bool valid = true;
  size_t i = 0;
  while (i < str.size()) {
    const uint8_t byte = static_cast<uint8_t>(str[i]);
    if (byte < 0x80) {
      if (const char* escape = ShortEscape(str[i])) {
        dest->append(escape);
      } else if (byte < 0x20 || byte == '<') {
        AppendUnicodeEscape(byte, dest);
      } else {
        dest->push_back(str[i]);
      }
      ++i;
      continue;
    }
    const size_t start = i;
    uint32_t code_point;
    // The loop relies on `i` being advanced on failure as well, because that branch continues
    // without moving it.
    if (!internal::DecodeUTF8(str, &i, &code_point)) {
      valid = false;
      internal::AppendUTF8(internal::kReplacementCodePoint, dest);
      continue;
    }
    if (code_point == 0x2028 || code_point == 0x2029)
      AppendUnicodeEscape(code_point, dest);
    else
      dest->append(str.substr(start, i - start));
  }

  if (put_in_quotes)
    dest->push_back('"');
  return valid;
}

std::string GetQuotedJSONString(std::string_view str) {
  std::string dest;
  EscapeJSONString(str, true, &dest);
  return dest;
}

}  // namespace base
