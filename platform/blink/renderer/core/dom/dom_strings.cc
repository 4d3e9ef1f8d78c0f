/*
 * Provides the string work of the document model: ASCII case and whitespace handling, checks of
 * XML names, and conversion between UTF-8 bytes and UTF-16 offsets. The name checks and the offset
 * functions share one decoder, DecodeUtf8, which moves an index forward by what it has read. The
 * name checks build on each other: ValidateAndExtract calls IsValidQualifiedName, which calls
 * IsValidName. Case changes touch ASCII letters alone, so multi-byte characters pass through
 * unaltered.
 */
#include "blink/renderer/core/dom/dom_strings.h"

#include <cstdint>

#include "blink/renderer/core/dom/exception_state.h"

namespace blink {

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z')
      x = static_cast<char>(x + 32);
    // Adding 32 turns 'A' (65) into 'a' (97). Folding both sides byte by byte avoids making
    // lowercase copies.
    if (y >= 'A' && y <= 'Z')
      y = static_cast<char>(y + 32);
    if (x != y)
      return false;
  }
  return true;
}

std::vector<std::string> SplitOnAsciiWhitespace(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsHTMLSpace(s[i]))
      ++i;
    size_t start = i;
    while (i < s.size() && !IsHTMLSpace(s[i]))
      ++i;
    // Trailing whitespace ends the inner loops with start == i, and this check keeps that from
    // adding an empty token.
    if (i > start)
      out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

// The result points into the caller's text, which must outlive it.
std::string_view StripAsciiWhitespace(std::string_view s) {
  while (!s.empty() && IsHTMLSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsHTMLSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

std::string StripAndCollapseAsciiWhitespace(std::string_view s) {
  std::string out;
  bool pending_space = false;
  for (char c : s) {
    if (IsHTMLSpace(c)) {
      // A run of whitespace is remembered here and written when the next other character comes.
      // Leading runs are dropped because `out` is still empty, and a trailing run is not written:
      // "  a \n b " gives "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space)
      out.push_back(' ');
    pending_space = false;
    out.push_back(c);
  }
  return out;
}

namespace {

// Decodes one code point; invalid bytes decode as U+FFFD, one byte each.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80)
    return c;
  // The lead byte tells how many continuation bytes follow; -1 marks a continuation byte in the
  // place of a lead byte.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0)
    return 0xFFFD;
  // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F,
  // leaving 3; then (3 << 6) | 0x29 gives U+00E9.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // A byte that does not continue the sequence is not consumed, so the next call starts with it.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

bool IsNameStartChar(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         c == ':' || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) ||
         (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
  return IsNameStartChar(c) || c == '-' || c == '.' ||
         (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

}  // namespace

bool IsValidName(std::string_view name) {
  if (name.empty())
    return false;
  size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    uint32_t c = DecodeUtf8(name, i);
    if (first ? !IsNameStartChar(c) : !IsNameChar(c))
      return false;
    first = false;
  }
  return true;
}

bool IsValidQualifiedName(std::string_view name) {
  if (!IsValidName(name))
    return false;
  size_t colon = name.find(':');
  if (colon == std::string_view::npos)
    return true;
  // A colon counts as a name character, so IsValidName alone lets ":a", "a:" and "a:b:c" through;
  // they are refused here.
  if (colon == 0 || colon == name.size() - 1 ||
      name.find(':', colon + 1) != std::string_view::npos)
    return false;
  // The local part must itself start a name.
  return IsValidName(name.substr(colon + 1)) &&
         name[colon + 1] != '-' && name[colon + 1] != '.' &&
         !(name[colon + 1] >= '0' && name[colon + 1] <= '9');
}

bool ValidateAndExtract(const std::string& ns, const std::string& qualified,
                        std::string* prefix, std::string* local,
                        ExceptionState& es) {
  if (!IsValidQualifiedName(qualified)) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidCharacterError,
                         "'" + qualified + "' is not a valid qualified name.");
    return false;
  }
  // Both outputs are written before the namespace check, so they are also filled in when that
  // check fails. After an invalid name they are untouched.
  prefix->clear();
  *local = qualified;
  size_t colon = qualified.find(':');
  if (colon != std::string::npos) {
    *prefix = qualified.substr(0, colon);
    *local = qualified.substr(colon + 1);
  }
  // Refused are a prefix without a namespace, "xml" or "xmlns" with a namespace other than their
  // own, and the xmlns namespace under another name. "xlink:href" with an empty namespace fails;
  // plain "xmlns" in the xmlns namespace passes.
  if ((!prefix->empty() && ns.empty()) ||
      (*prefix == "xml" && ns != kXMLNamespace) ||
      ((*prefix == "xmlns" || qualified == "xmlns") && ns != kXMLNSNamespace) ||
      (ns == kXMLNSNamespace && *prefix != "xmlns" && qualified != "xmlns")) {
    es.ThrowDOMException(DOMExceptionCode::kNamespaceError,
                         "The namespace and qualified name do not match.");
    return false;
  }
  return true;
}

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = DecodeUtf8(utf8, i);
    // Code points from U+10000 up take a surrogate pair in UTF-16.
    n += cp >= 0x10000 ? 2 : 1;
  }
  return n;
}

size_t Utf8OffsetOfUtf16(std::string_view utf8, size_t utf16_offset) {
  size_t units = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t before = i;
    uint32_t cp = DecodeUtf8(utf8, i);
    size_t w = cp >= 0x10000 ? 2 : 1;
    // For "a", an emoji and "b", offset 2 falls inside the pair: 1 + 2 > 2, so byte 1, the start
    // of the emoji, is returned. Offset 3 gives byte 5, where "b" starts.
    if (units + w > utf16_offset)
      return before;
    units += w;
  }
  return utf8.size();
}

// Picks the length by range, then spreads the bits six to a continuation byte: U+20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace blink
