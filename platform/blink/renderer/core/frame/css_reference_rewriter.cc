/*
 * Copies a style sheet's text in one forward pass and lets the caller's function replace the
 * references found on the way. It scans rather than parses: comments, escapes, strings, @import
 * and url( are recognised, and the rest is copied byte by byte. The reading helpers take an index
 * and answer the one after what they read, while the unescaped text goes to a separate string, so
 * the original spelling can still be copied when a reference is left alone.
 */
#include "blink/renderer/core/frame/css_reference_rewriter.h"

#include "base/strings/string_util.h"

namespace blink {

namespace {

// A backslash counts because an escape can continue a name, as do non-ASCII bytes. The cast is
// needed where char is signed and such bytes are negative.
bool IsNameChar(char c) {
  return base::IsAsciiAlpha(c) || base::IsAsciiDigit(c) || c == '-' ||
         c == '_' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

size_t SkipBlanks(const std::string& text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// `word` must be in lower case, as only the text's side is folded. Text that ends before the word
// does is no match.
bool MatchesAt(const std::string& text, size_t i, const char* word) {
  for (; *word; ++word, ++i) {
    if (i >= text.size() || base::ToLowerASCII(text[i]) != *word) return false;
  }
  return true;
}

void AppendCodePoint(uint32_t cp, std::string* out) {
  // Zero, surrogates and values past the last code point become the replacement character.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// text[i] is a backslash that is not the last character: appends what it
// stands for and answers the index after the escape.
size_t ReadEscape(const std::string& text, size_t i, std::string* out) {
  ++i;
  if (text[i] == '\n') return i + 1;  // an escaped line break continues
  if (!base::IsHexDigit(text[i])) {
    out->push_back(text[i]);
    return i + 1;
  }
  uint32_t cp = 0;
  size_t digits = 0;
  // Six hex digits at most, so the value cannot overflow 32 bits.
  while (i < text.size() && digits < 6 && base::IsHexDigit(text[i])) {
    cp = cp * 16 + static_cast<uint32_t>(base::HexDigitToInt(text[i]));
    ++i;
    ++digits;
  }
  AppendCodePoint(cp, out);
  // One blank after the digits belongs to the escape: "a\29 b.png" reads as "a)b.png".
  if (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// text[i] is a quote: reads the string into `value` and answers the index
// after it. A string cut by a line break ends there, as CSS reads it.
size_t ReadString(const std::string& text, size_t i, std::string* value) {
  const char quote = text[i++];
  while (i < text.size()) {
    const char c = text[i];
    if (c == quote) return i + 1;
    // The line break is left unread, so the caller copies it as ordinary text.
    if (c == '\n') return i;
    // A backslash at the very end escapes nothing and is kept as a plain character.
    if (c == '\\' && i + 1 < text.size()) {
      i = ReadEscape(text, i, value);
      continue;
    }
    value->push_back(c);
    ++i;
  }
  return i;
}

// text[i] starts a url( token: reads its reference and answers the index
// after the closing parenthesis, or npos when it is not a well-formed one.
size_t ReadURL(const std::string& text, size_t i, std::string* value) {
  // The 4 steps over "url(".
  i = SkipBlanks(text, i + 4);
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    i = SkipBlanks(text, ReadString(text, i, value));
  } else {
    while (i < text.size() && text[i] != ')' && !IsBlank(text[i])) {
      const char c = text[i];
      if (c == '"' || c == '\'' || c == '(') return std::string::npos;
      if (c == '\\' && i + 1 < text.size()) {
        i = ReadEscape(text, i, value);
        continue;
      }
      value->push_back(c);
      ++i;
    }
    i = SkipBlanks(text, i);
  }
  // Anything but blanks between the reference and the parenthesis spoils the token: "url(a b)"
  // stops at the b. `value` may then hold part of a reference, which the caller must ignore.
  if (i >= text.size() || text[i] != ')') return std::string::npos;
  return i + 1;
}

std::string QuotedURL(const std::string& url) {
  std::string out = "url(\"";
  for (char c : url) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n' || c == '\r' || c == '\f') {
      // A raw line break would end the string, so it is written as a hex escape. The blank after
      // it keeps a following hex digit out: a line break and then "b" would otherwise read as
      // U+00AB.
      out += c == '\n' ? "\\a " : c == '\r' ? "\\d " : "\\c ";
    } else {
      out.push_back(c);
    }
  }
  out += "\")";
  return out;
}

}  // namespace

std::string RewriteCSSReferences(const std::string& text,
                                 const CSSReferenceReplacer& replace) {
  std::string out;
  out.reserve(text.size());
  // After "@import" (and blanks), a string names a sheet.
  bool import_pending = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? text.size() : end + 2;
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    if (c == '\\' && i + 1 < text.size()) {
      // An escaped character is never the start of a token.
      out.append(text, i, 2);
      i += 2;
      import_pending = false;
      continue;
    }
    // Strings are consumed whole even when no import is pending, which keeps a "url(" inside them
    // from being found.
    if (c == '"' || c == '\'') {
      std::string value;
      const size_t end = ReadString(text, i, &value);
      std::optional<std::string> replacement;
      if (import_pending) replacement = replace(value, CSSReferenceKind::kImport);
      if (replacement)
        out += QuotedURL(*replacement);
      else
        out.append(text, i, end - i);
      i = end;
      import_pending = false;
      continue;
    }
    // The 7 is the length of "@import"; a name character after it, as in "@imports", makes it
    // another rule.
    if (c == '@' && MatchesAt(text, i + 1, "import") &&
        (i + 7 >= text.size() || !IsNameChar(text[i + 7]))) {
      out.append(text, i, 7);
      i += 7;
      import_pending = true;
      continue;
    }
    // The character before must not belong to a name, or "myurl(x)" would match at its "url(".
    if ((c == 'u' || c == 'U') && MatchesAt(text, i, "url(") &&
        (i == 0 || !IsNameChar(text[i - 1]))) {
      std::string value;
      const size_t end = ReadURL(text, i, &value);
      if (end == std::string::npos) {
        // Only the "url(" is copied, and scanning resumes inside the malformed token, so its
        // quotes are still read as strings.
        out.append(text, i, 4);
        i += 4;
        import_pending = false;
        continue;
      }
      const std::optional<std::string> replacement =
          replace(value, import_pending ? CSSReferenceKind::kImport
                                        : CSSReferenceKind::kURL);
      if (replacement)
        out += QuotedURL(*replacement);
      else
        out.append(text, i, end - i);
      i = end;
      import_pending = false;
      continue;
    }
    // Blanks keep an @import waiting; any other character ends the wait.
    if (!IsBlank(c)) import_pending = false;
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace blink
