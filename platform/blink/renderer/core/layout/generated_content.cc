/*
 * Rewrites one quoted CSS string in two passes: the first decodes the escapes into plain text, the
 * second quotes that text again with hexadecimal escapes for the two characters that need them.
 * Input that doesn't start with a quote comes back unchanged.
 */
#include "blink/renderer/core/layout/generated_content.h"

#include <glib.h>

namespace blink {

namespace {

void AppendUtf8(gunichar c, std::string* out) {
  char buffer[6];
  int n = g_unichar_to_utf8(c, buffer);
  out->append(buffer, static_cast<size_t>(n));
}

bool IsHex(char c) { return g_ascii_isxdigit(c); }

}  // namespace

std::string ContentStringForEngine(std::string_view quoted) {
  if (quoted.empty() || (quoted[0] != '"' && quoted[0] != '\''))
    return std::string(quoted);
  const char quote = quoted[0];
  std::string text;
  size_t i = 1;
  while (i < quoted.size() && quoted[i] != quote) {
    char c = quoted[i];
    if (c != '\\') {
      text += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= quoted.size()) break;
    if (quoted[i] == '\n') {
      // An escaped line break continues the string.
      ++i;
      continue;
    }
    if (IsHex(quoted[i])) {
      size_t start = i;
      while (i < quoted.size() && i - start < 6 && IsHex(quoted[i])) ++i;
      gunichar code = static_cast<gunichar>(
          g_ascii_strtoull(std::string(quoted.substr(start, i - start)).c_str(),
                           nullptr, 16));
      // One white space ends the escape and is not part of the text.
      if (i < quoted.size() && (quoted[i] == ' ' || quoted[i] == '\t' ||
                                quoted[i] == '\n'))
        ++i;
      // These values have no valid UTF-8 form, so AppendUtf8 gets the replacement character U+FFFD
      // for them.
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
      AppendUtf8(code, &text);
      continue;
    }
    // Any other escaped character stands for itself.
    text += quoted[i];
    ++i;
  }
  std::string out = "\"";
  for (char c : text) {
    // The space ends the escape: without it a quote followed by `a` would be read as the single
    // escape `\22a`.
    if (c == '"')
      out += "\\22 ";
    else if (c == '\\')
      out += "\\5c ";
    else
      out += c;
  }
  out += '"';
  return out;
}

}  // namespace blink
