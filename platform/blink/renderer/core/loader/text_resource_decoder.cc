/*
 * Picks a character encoding for raw resource bytes and converts them to UTF-8. Decode tries a
 * byte order mark, then the charset label, then for HTML the <meta> prescan, and settles on UTF-8
 * when none of them helps; the encoding then selects a converter. Labels from the caller and from
 * the markup both go through FromLabel, so they accept the same aliases. Nothing is kept between
 * calls.
 */
#include "blink/renderer/core/loader/text_resource_decoder.h"

#include <cstdint>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversion_utils.h"
#include "base/strings/utf_string_conversions.h"

namespace blink {

namespace {

// Strict check that lets DecodeUTF8 copy good input unchanged. Multi-byte sequences are rebuilt
// into their code point, because the bit patterns alone do not reveal overlong forms or
// surrogates.
bool IsValidUTF8(std::string_view s) {
  size_t i = 0, n = s.size();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Written as n - i, which cannot underflow since i < n here. A sequence cut off by the end of
    // the input is invalid.
    if (n - i < len)
      return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by sequence length, so slots 0 and 1 are not read. C0 80 has length 2 but
    // value 0, below 0x80, and is refused; ED A0 80 yields 0xD800 and is refused as a surrogate.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string DecodeUTF8(std::string_view bytes) {
  if (IsValidUTF8(bytes))
    return std::string(bytes);
  // The round trip through UTF-16 is made for its side effect: malformed sequences come out as
  // U+FFFD.
  return base::UTF16ToUTF8(base::UTF8ToUTF16(bytes));
}

std::string DecodeUTF16(std::string_view bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    // The bytes 41 00 give 0x0041 in little endian and 0x4100 in big endian.
    units.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b
                                                     : (b << 8) | a));
  }
  // Converted as a whole, so that the two units of a surrogate pair are joined into one character.
  std::string out = base::UTF16ToUTF8(units);
  // An odd last byte forms no unit; it becomes one U+FFFD, spelled here in UTF-8.
  if (bytes.size() % 2)
    out += "\xEF\xBF\xBD";
  return out;
}

// windows-1252's 0x80..0x9F; the rest is ISO-8859-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string DecodeWindows1252(std::string_view bytes) {
  std::string out;
  // A lower bound: bytes from 0x80 up take two or three bytes in the output.
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
      continue;
    }
    // 0x80 becomes U+20AC through the table, while 0xE9 stays U+00E9. Every byte has a mapping, so
    // no input is malformed here.
    char16_t cp = c < 0xA0 ? kWindows1252High[c - 0x80] : c;
    base::WriteUnicodeCharacter(cp, &out);
  }
  return out;
}

// The value of `name`="..." (or unquoted) inside one tag's text.
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
  // The search is case-sensitive, so callers pass lower-cased text. The returned view points into
  // the tag's storage and must not outlive it.
  size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    size_t before = at;
    at += name.size();
    // A match counts at the start of the text or after whitespace, '/' or ';', so the "charset"
    // within "data-charset" is passed over.
    if (before > 0 && !base::IsAsciiWhitespace(tag[before - 1]) &&
        tag[before - 1] != '/' && tag[before - 1] != ';')
      continue;
    size_t i = at;
    while (i < tag.size() && base::IsAsciiWhitespace(tag[i]))
      ++i;
    if (i >= tag.size() || tag[i] != '=')
      continue;
    ++i;
    while (i < tag.size() && base::IsAsciiWhitespace(tag[i]))
      ++i;
    if (i >= tag.size())
      return {};
    char quote = tag[i];
    if (quote == '"' || quote == '\'') {
      size_t end = tag.find(quote, i + 1);
      // Without a closing quote the value runs to the end of the text. With quotes at 0 and 6 the
      // count is 6 - 0 - 1 = 5, leaving both quotes out.
      return tag.substr(i + 1, end == std::string_view::npos ? end
                                                             : end - i - 1);
    }
    size_t end = i;
    while (end < tag.size() && !base::IsAsciiWhitespace(tag[end]) &&
           tag[end] != '>' && tag[end] != ';' && tag[end] != '"' &&
           tag[end] != '\'')
      ++end;
    return tag.substr(i, end - i);
  }
  return {};
}

// A charset declared by a <meta> in the first 1024 bytes.
bool PrescanMeta(std::string_view bytes, TextResourceDecoder::Encoding* out) {
  // Owns the lower-cased copy that the views in the loop point into, so it must outlive them.
  std::string head = base::ToLowerASCII(bytes.substr(0, 1024));
  size_t at = 0;
  while ((at = head.find("<meta", at)) != std::string::npos) {
    size_t end = head.find('>', at);
    // For "<meta charset=x>" at 0 the '>' is at 15, giving 15 - 0 - 5 = 10 characters: "
    // charset=x". A tag with no '>' takes the rest of the head.
    std::string_view tag = std::string_view(head).substr(
        at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
    at += 5;
    std::string_view label = AttributeValue(tag, "charset");
    // The http-equiv form is a fallback for a missing or empty charset attribute. A content of
    // "text/html; charset=latin1" is cut to start at "charset", so AttributeValue can read it like
    // an attribute and return "latin1".
    if (label.empty() && AttributeValue(tag, "http-equiv") == "content-type") {
      std::string_view content = AttributeValue(tag, "content");
      size_t c = content.find("charset");
      if (c != std::string_view::npos)
        label = AttributeValue(content.substr(c), "charset");
    }
    // An unknown label does not end the scan; a later <meta> may still name a known one.
    if (!label.empty() && TextResourceDecoder::FromLabel(label, out)) {
      // A page that says UTF-16 in ASCII bytes is not UTF-16.
      if (*out == TextResourceDecoder::Encoding::kUTF16LE ||
          *out == TextResourceDecoder::Encoding::kUTF16BE)
        *out = TextResourceDecoder::Encoding::kUTF8;
      return true;
    }
  }
  return false;
}

}  // namespace

// Compares whole labels after lower-casing and trimming. The output is written only on success,
// which lets callers chain fallbacks on the same variable.
bool TextResourceDecoder::FromLabel(std::string_view raw, Encoding* encoding) {
  std::string label = base::ToLowerASCII(raw);
  // Labels come with surrounding whitespace in headers and attributes.
  size_t b = label.find_first_not_of(" \t\n\r\f");
  size_t e = label.find_last_not_of(" \t\n\r\f");
  // For " UTF-8 " b is 1 and e is 5, so 5 characters remain. A label of whitespace alone becomes
  // empty and matches no entry.
  label = b == std::string::npos ? std::string() : label.substr(b, e - b + 1);
  static const struct {
    const char* label;
    Encoding encoding;
  } kLabels[] = {
      {"utf-8", Encoding::kUTF8},          {"utf8", Encoding::kUTF8},
      {"unicode-1-1-utf-8", Encoding::kUTF8},
      {"utf-16", Encoding::kUTF16LE},      {"utf-16le", Encoding::kUTF16LE},
      {"utf-16be", Encoding::kUTF16BE},    {"windows-1252", Encoding::kWindows1252},
      {"cp1252", Encoding::kWindows1252},  {"x-cp1252", Encoding::kWindows1252},
      {"iso-8859-1", Encoding::kWindows1252},
      {"iso8859-1", Encoding::kWindows1252},
      {"iso_8859-1", Encoding::kWindows1252},
      {"latin1", Encoding::kWindows1252},  {"l1", Encoding::kWindows1252},
      {"us-ascii", Encoding::kWindows1252},
      {"ascii", Encoding::kWindows1252},
  };
  for (const auto& entry : kLabels) {
    if (label == entry.label) {
      *encoding = entry.encoding;
      return true;
    }
  }
  return false;
}

const char* TextResourceDecoder::Name(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUTF8:
      return "UTF-8";
    case Encoding::kUTF16LE:
      return "UTF-16LE";
    case Encoding::kUTF16BE:
      return "UTF-16BE";
    case Encoding::kWindows1252:
      return "windows-1252";
  }
  // Reached only for a value outside the enumerators.
  return "UTF-8";
}

TextResourceDecoder::Result TextResourceDecoder::Decode(
    std::string_view bytes, const std::string& charset, bool is_html) {
  Result result;
  size_t bom = 0;
  // Short input needs no length check: substr returns what there is, and that cannot equal a
  // longer mark.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    result.encoding = Encoding::kUTF8;
    bom = 3;
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    result.encoding = Encoding::kUTF16LE;
    bom = 2;
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    result.encoding = Encoding::kUTF16BE;
    bom = 2;
  } else if (!FromLabel(charset, &result.encoding) &&
             !(is_html && PrescanMeta(bytes, &result.encoding))) {
    result.encoding = Encoding::kUTF8;
  }
  // The mark is dropped so that the text does not begin with U+FEFF; without a mark this removes
  // nothing.
  bytes.remove_prefix(bom);
  switch (result.encoding) {
    case Encoding::kUTF8:
      result.text = DecodeUTF8(bytes);
      break;
    case Encoding::kUTF16LE:
      result.text = DecodeUTF16(bytes, false);
      break;
    case Encoding::kUTF16BE:
      result.text = DecodeUTF16(bytes, true);
      break;
    case Encoding::kWindows1252:
      result.text = DecodeWindows1252(bytes);
      break;
  }
  return result;
}

}  // namespace blink
