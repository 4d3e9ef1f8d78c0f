#include "blink/renderer/core/layout/text_wrap.h"

#include <cstring>

namespace blink {

namespace {

constexpr int kMostBalancedLines = 6;

const char* Value(const litehtml::element& el, const char* name) {
  return el.get_style_property(name, true, nullptr);
}

bool Has(const char* value, const char* word) {
  if (!value) return false;
  const size_t n = std::strlen(word);
  for (const char* at = std::strstr(value, word); at; at = std::strstr(at + 1, word)) {
    const bool starts = at == value || at[-1] == ' ';
    const bool ends = at[n] == '\0' || at[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

TextWrapStyle ReadTextWrapStyle(const litehtml::element& el) {
  for (const char* name : {"text-wrap-style", "text-wrap"}) {
    const char* v = Value(el, name);
    if (Has(v, "balance")) return TextWrapStyle::kBalance;
    if (Has(v, "pretty")) return TextWrapStyle::kPretty;
    if (v && std::strcmp(name, "text-wrap-style") == 0) return TextWrapStyle::kAuto;
  }
  return TextWrapStyle::kAuto;
}

bool ReadTextWrapNowrap(const litehtml::element& el) {
  const char* mode = Value(el, "text-wrap-mode");
  if (mode) return Has(mode, "nowrap");
  return Has(Value(el, "text-wrap"), "nowrap");
}

int TextWrapInset(TextWrapStyle style, int width,
                  const std::function<WrappedLines(int inset)>& lay_out) {
  if (style == TextWrapStyle::kAuto || width <= 1) return 0;
  const WrappedLines natural = lay_out(0);
  if (natural.lines < 2) return 0;
  // Pretty evens out two lines as balance does, within a third of the
  // width.
  if (style == TextWrapStyle::kBalance || natural.lines == 2) {
    if (natural.lines > kMostBalancedLines) return 0;
    // The widest inset that keeps the number of lines: more inset never
    // makes fewer lines.
    int lo = 0, hi = style == TextWrapStyle::kBalance ? width - 1 : width / 3;
    while (lo < hi) {
      const int mid = lo + (hi - lo + 1) / 2;
      if (lay_out(mid).lines == natural.lines)
        lo = mid;
      else
        hi = mid - 1;
    }
    return lo;
  }
  // Longer pretty text: a last line of one word takes one more, within a
  // quarter of the width.
  if (natural.last_line_words != 1) return 0;
  for (int step = 1; step <= 4; ++step) {
    const int inset = width * step / 16;
    const WrappedLines tried = lay_out(inset);
    if (tried.lines == natural.lines && tried.last_line_words >= 2) return inset;
  }
  return 0;
}

}  // namespace blink
