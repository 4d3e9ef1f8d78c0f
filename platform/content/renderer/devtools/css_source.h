#ifndef CONTENT_RENDERER_DEVTOOLS_CSS_SOURCE_H_
#define CONTENT_RENDERER_DEVTOOLS_CSS_SOURCE_H_

// A style sheet's text read for the DevTools Styles pane: its style rules
// with where each selector, block and declaration stands in the text, so
// that the pane can show them and write edits back at the same places.
// Reading follows the browser's recovery rules closely enough for that:
// strings, comments and nested brackets are skipped whole, an at-rule
// without a block ends at its semicolon, and a declaration commented out
// (as the pane does when a property is switched off) is kept as disabled.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// Byte offsets into the text, [begin, end).
struct CssSpan {
  size_t begin = 0;
  size_t end = 0;
};

struct CssSourceDeclaration {
  std::string name;   // lower case, but for custom properties
  std::string value;  // without !important
  bool important = false;
  // Written inside a comment: switched off.
  bool disabled = false;
  // The whole declaration, its semicolon included when it has one.
  CssSpan span;
};

struct CssSourceRule {
  // The selector list as written (trimmed) and its selectors one by one.
  std::string selector_text;
  CssSpan selector_span;
  std::vector<std::string> selectors;
  std::vector<CssSpan> selector_spans;
  // Between the braces.
  CssSpan body;
  std::vector<CssSourceDeclaration> declarations;
  // The conditions of the @media and @supports blocks around the rule,
  // outermost first.
  std::vector<std::string> media;
  std::vector<std::string> supports;
};

// A line and column pair as the protocol counts them: from 0, columns in
// UTF-16 code units.
struct CssPosition {
  int line = 0;
  int column = 0;
};

class CssSource {
 public:
  // Style rules nested deeper in conditional blocks are left out (reading
  // is recursive).
  static constexpr int kMaxNesting = 32;

  explicit CssSource(std::string text);

  const std::string& text() const { return text_; }
  const std::vector<CssSourceRule>& rules() const { return rules_; }

  CssPosition PositionOf(size_t offset) const;
  // The offset of a position; null when the text has no such place.
  std::optional<size_t> OffsetOf(CssPosition position) const;

  // The declarations of a block (a rule's body or a style attribute)
  // that spans [begin, end) of `text`.
  static std::vector<CssSourceDeclaration> ParseDeclarations(
      std::string_view text, size_t begin, size_t end);

 private:
  void ParseRules(size_t begin, size_t end, std::vector<std::string>& media,
                  std::vector<std::string>& supports, int depth);

  std::string text_;
  std::vector<size_t> line_starts_;
  std::vector<CssSourceRule> rules_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_DEVTOOLS_CSS_SOURCE_H_
