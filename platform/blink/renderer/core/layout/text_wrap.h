#ifndef BLINK_RENDERER_CORE_LAYOUT_TEXT_WRAP_H_
#define BLINK_RENDERER_CORE_LAYOUT_TEXT_WRAP_H_

#include <functional>

#include <litehtml/litehtml.h>

namespace blink {

// How a box's lines are filled (text-wrap, text-wrap-style).
enum class TextWrapStyle { kAuto, kBalance, kPretty };
TextWrapStyle ReadTextWrapStyle(const litehtml::element& el);
// text-wrap: nowrap (text-wrap-mode), which keeps the text on one line.
bool ReadTextWrapNowrap(const litehtml::element& el);

// What its lines look like laid out `inset` pixels narrower than the box.
struct WrappedLines {
  int lines = 0;
  int last_line_words = 0;
};

// How much narrower than `width` to lay the lines out: for balance, as
// narrow as the same number of lines allows, when there are 2 to 6 of
// them (the lines come out of about equal length, as browsers do for
// headings); for pretty, two lines evened out so (within a third of the
// width), more a little narrower when that brings a second word to a last
// line of one, keeping the number of lines. 0 leaves the lines as they
// are.
int TextWrapInset(TextWrapStyle style, int width,
                  const std::function<WrappedLines(int inset)>& lay_out);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_TEXT_WRAP_H_
