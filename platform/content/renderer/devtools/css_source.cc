/*
 * Scans a style sheet when a CssSource is built and keeps a flat list of its rules, with
 * selectors, bodies and declarations tied to byte offsets in the text. ParseRules() walks a range,
 * recurses into the grouping at-rules it knows and hands each rule's body to ParseDeclarations().
 * The helpers look for boundaries without a full tokenizer, stepping over strings, comments and
 * escapes; the searches return `end` when they find nothing. PositionOf() and OffsetOf() convert
 * between offsets and line and column pairs through a table of line starts.
 */
#include "content/renderer/devtools/css_source.h"

#include <algorithm>
#include <cctype>

namespace content {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool StartsComment(std::string_view text, size_t i, size_t end) {
  return i + 1 < end && text[i] == '/' && text[i + 1] == '*';
}

// Past the string that starts at `i` (its closing quote included).
size_t SkipString(std::string_view text, size_t i, size_t end) {
  const char quote = text[i++];
  while (i < end) {
    if (text[i] == '\\') {
      i += 2;
      continue;
    }
    // An unescaped newline ends the string too, so a missing quote spoils one line and not the
    // rest of the sheet.
    if (text[i] == quote || text[i] == '\n')
      return i + 1;
    ++i;
  }
  return end;
}

// Past the comment that starts at `i`; an unclosed one runs to the end.
size_t SkipComment(std::string_view text, size_t i, size_t end) {
  // The search starts behind the opening mark, so its star cannot also close the comment. Only the
  // tail is cut off, so the result is still an offset into `text`.
  size_t close = text.substr(0, end).find("*/", i + 2);
  return close == std::string_view::npos ? end : close + 2;
}

size_t SkipSpaceAndComments(std::string_view text, size_t i, size_t end) {
  while (i < end) {
    if (IsSpace(text[i])) {
      ++i;
    } else if (StartsComment(text, i, end)) {
      i = SkipComment(text, i, end);
    } else {
      break;
    }
  }
  return i;
}

// Moves `i` past the string, comment or escape it stands on; false (and
// `i` kept) where it stands on code.
bool SkipNonCode(std::string_view text, size_t& i, size_t end) {
  char c = text[i];
  if (c == '"' || c == '\'') {
    i = SkipString(text, i, end);
    return true;
  }
  if (StartsComment(text, i, end)) {
    i = SkipComment(text, i, end);
    return true;
  }
  if (c == '\\') {
    // A backslash in last place leaves `i` one past `end`; the callers loop on `i < end` and then
    // return `end` itself.
    i += 2;
    return true;
  }
  return false;
}

// The first of `stops` at the top level from `i` (outside strings,
// comments and brackets), or `end`.
size_t FindTopLevel(std::string_view text, size_t i, size_t end,
                    std::string_view stops) {
  // Round and square brackets share one count, and a stray closing one at depth 0 is ignored. With
  // ";" as the stop, "url(a;b);c" gives 8, because the semicolon at 5 lies at depth 1.
  int depth = 0;
  while (i < end) {
    if (SkipNonCode(text, i, end))
      continue;
    char c = text[i];
    if (depth == 0 && stops.find(c) != std::string_view::npos)
      return i;
    if (c == '(' || c == '[')
      ++depth;
    else if ((c == ')' || c == ']') && depth > 0)
      --depth;
    ++i;
  }
  return end;
}

// The '}' that closes the block whose contents start at `i`, or `end`.
size_t FindBlockEnd(std::string_view text, size_t i, size_t end) {
  // Counts blocks opened since `i`: in "a{b}c}" the brace at 3 closes the inner block, so the
  // result is 5.
  int depth = 0;
  while (i < end) {
    if (SkipNonCode(text, i, end))
      continue;
    char c = text[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0)
        return i;
      --depth;
    }
    ++i;
  }
  return end;
}

CssSpan Trimmed(std::string_view text, size_t begin, size_t end) {
  while (begin < end && IsSpace(text[begin]))
    ++begin;
  while (end > begin && IsSpace(text[end - 1]))
    --end;
  return {begin, end};
}

std::string_view Slice(std::string_view text, CssSpan span) {
  return text.substr(span.begin, span.end - span.begin);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower() is undefined for negative values other than EOF, hence the detour through unsigned
  // char for non-ASCII bytes.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The text without its comments (strings kept whole).
std::string StripComments(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"' || text[i] == '\'') {
      size_t next = SkipString(text, i, text.size());
      out.append(text.substr(i, next - i));
      i = next;
    } else if (StartsComment(text, i, text.size())) {
      i = SkipComment(text, i, text.size());
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// One declaration at `span` (trimmed, semicolon excluded): false when it
// is not `name: value`.
bool ReadDeclaration(std::string_view text, CssSpan span,
                     CssSourceDeclaration* out) {
  std::string_view body = Slice(text, span);
  // The first colon outside strings and brackets splits name from value; later ones stay in the
  // value.
  size_t colon = FindTopLevel(body, 0, body.size(), ":");
  if (colon == body.size())
    return false;
  std::string name = StripComments(body.substr(0, colon));
  CssSpan name_span = Trimmed(name, 0, name.size());
  name = std::string(Slice(name, name_span));
  // A gap, semicolon or brace within the name means other text, as in "see note: x". `out` has not
  // been written yet, so a false return leaves it unchanged.
  if (name.empty() || name.find_first_of(" \t\n\r\f;{}") != std::string::npos)
    return false;
  std::string value = StripComments(body.substr(colon + 1));
  CssSpan value_span = Trimmed(value, 0, value.size());
  value = std::string(Slice(value, value_span));
  // "!important", with any space after the "!", ends the value.
  size_t bang = value.rfind('!');
  // Only the last "!" counts, and only when nothing but the word follows it, in any case. "red !
  // Important" becomes "red" with the flag set, while a quoted "hi!" keeps its mark.
  if (bang != std::string::npos) {
    CssSpan rest = Trimmed(value, bang + 1, value.size());
    if (Lower(Slice(value, rest)) == "important") {
      out->important = true;
      value.erase(bang);
      value = std::string(Slice(value, Trimmed(value, 0, value.size())));
    }
  }
  // Custom property names are case-sensitive in CSS; other names are folded, so "Color" and
  // "color" come out alike.
  out->name = name.rfind("--", 0) == 0 ? name : Lower(name);
  out->value = value;
  return true;
}

}  // namespace

CssSource::CssSource(std::string text) : text_(std::move(text)) {
  line_starts_.push_back(0);
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] == '\n')
      line_starts_.push_back(i + 1);
  }
  std::vector<std::string> media;
  std::vector<std::string> supports;
  ParseRules(0, text_.size(), media, supports, 0);
}

CssPosition CssSource::PositionOf(size_t offset) const {
  offset = std::min(offset, text_.size());
  auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  size_t line = static_cast<size_t>(it - line_starts_.begin()) - 1;
  // Columns count UTF-16 units, not bytes: a two-byte or three-byte character adds 1.
  int column = 0;
  for (size_t i = line_starts_[line]; i < offset; ++i) {
    unsigned char c = static_cast<unsigned char>(text_[i]);
    if ((c & 0xC0) == 0x80)
      continue;  // a continuation byte
    column += c >= 0xF0 ? 2 : 1;  // four bytes: a surrogate pair
  }
  return {static_cast<int>(line), column};
}

// The inverse of PositionOf(). Nullopt for a negative position, a line that does not exist or a
// column the line is too short for.
std::optional<size_t> CssSource::OffsetOf(CssPosition position) const {
  if (position.line < 0 || position.column < 0 ||
      static_cast<size_t>(position.line) >= line_starts_.size()) {
    return std::nullopt;
  }
  size_t i = line_starts_[position.line];
  const size_t line_end = static_cast<size_t>(position.line) + 1 <
                                  line_starts_.size()
                              ? line_starts_[position.line + 1]
                              : text_.size();
  int column = 0;
  while (column < position.column) {
    if (i >= line_end)
      return std::nullopt;
    unsigned char c = static_cast<unsigned char>(text_[i]);
    // Each pass takes one whole character, so `i` rests on a first byte. A four-byte character
    // moves the column from 0 to 2; a request for column 1 therefore overshoots and fails the test
    // below.
    column += c >= 0xF0 ? 2 : 1;
    ++i;
    while (i < line_end && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80)
      ++i;
  }
  if (column != position.column)
    return std::nullopt;  // inside a surrogate pair
  return i;
}

// Appends the rules of [begin, end) to rules_ in source order. `media` and `supports` are stacks
// of the enclosing conditions, outermost first, and are back to their old contents on return.
void CssSource::ParseRules(size_t begin, size_t end,
                           std::vector<std::string>& media,
                           std::vector<std::string>& supports, int depth) {
  std::string_view text = text_;
  size_t i = begin;
  while (true) {
    i = SkipSpaceAndComments(text, i, end);
    if (i >= end)
      return;
    // Without this step a stray brace or semicolon would become part of the next selector.
    if (text[i] == '}' || text[i] == ';') {
      ++i;
      continue;
    }
    if (text[i] == '@') {
      size_t name_end = i + 1;
      while (name_end < end &&
             (std::isalnum(static_cast<unsigned char>(text[name_end])) ||
              text[name_end] == '-')) {
        ++name_end;
      }
      std::string name = Lower(text.substr(i + 1, name_end - i - 1));
      size_t stop = FindTopLevel(text, name_end, end, "{;");
      if (stop >= end)
        return;
      // A statement such as "@import" has no block and yields no rule.
      if (text[stop] == ';') {
        i = stop + 1;
        continue;
      }
      // For an unclosed block this is `end`, so its contents are still read.
      size_t close = FindBlockEnd(text, stop + 1, end);
      std::string prelude =
          StripComments(Slice(text, Trimmed(text, name_end, stop)));
      // Bounds the recursion: at the limit a block is stepped over unread and the scan goes on
      // behind it.
      if (depth < kMaxNesting) {
        if (name == "media") {
          // In place only for the nested scan. In "@media print { a {} } b {}" the rule for `a`
          // copies "print", and `b` gets an empty list.
          media.push_back(prelude);
          ParseRules(stop + 1, close, media, supports, depth + 1);
          media.pop_back();
        } else if (name == "supports") {
          supports.push_back(prelude);
          ParseRules(stop + 1, close, media, supports, depth + 1);
          supports.pop_back();
        } else if (name == "layer" || name == "container" || name == "scope") {
          // Rules inside these groups are collected, but the group's own prelude is not recorded
          // with them. Blocks of other at-rules, such as "@font-face" and "@keyframes", are
          // skipped.
          ParseRules(stop + 1, close, media, supports, depth + 1);
        }
      }
      i = close + 1;
      continue;
    }
    size_t open = FindTopLevel(text, i, end, "{");
    if (open >= end)
      return;
    size_t close = FindBlockEnd(text, open + 1, end);
    CssSourceRule rule;
    rule.selector_span = Trimmed(text, i, open);
    rule.selector_text = std::string(Slice(text, rule.selector_span));
    size_t s = rule.selector_span.begin;
    // For "h1, h2" the commas are found at 2 and then, as `end`, at 6, giving the spans 0 to 2 and
    // 4 to 6; `s` becomes 7 and the loop stops. The `<=` makes a trailing comma yield an empty
    // last selector.
    while (s <= rule.selector_span.end) {
      size_t comma = FindTopLevel(text, s, rule.selector_span.end, ",");
      CssSpan one = Trimmed(text, s, comma);
      // A comment before a selector is not part of it.
      while (StartsComment(text, one.begin, one.end))
        one = Trimmed(text, SkipComment(text, one.begin, one.end), one.end);
      rule.selectors.push_back(StripComments(Slice(text, one)));
      // Runs parallel to `selectors`: same index, but the span still covers any comment inside the
      // selector that the text has lost.
      rule.selector_spans.push_back(one);
      s = comma + 1;
    }
    // The body excludes both braces.
    rule.body = {open + 1, close};
    rule.declarations = ParseDeclarations(text, open + 1, close);
    rule.media = media;
    rule.supports = supports;
    rules_.push_back(std::move(rule));
    i = close + 1;
  }
}

// static
std::vector<CssSourceDeclaration> CssSource::ParseDeclarations(
    std::string_view text, size_t begin, size_t end) {
  std::vector<CssSourceDeclaration> out;
  end = std::min(end, text.size());
  size_t i = begin;
  while (i < end) {
    while (i < end && (IsSpace(text[i]) || text[i] == ';'))
      ++i;
    if (i >= end)
      break;
    if (StartsComment(text, i, end)) {
      // A comment of nothing but declarations holds switched-off ones.
      size_t after = SkipComment(text, i, end);
      // An unclosed comment has no closing mark to cut off. The length test keeps a star shared
      // with the opening mark from passing as one.
      size_t inner_end = after >= i + 4 && text.substr(after - 2, 2) == "*/"
                             ? after - 2
                             : after;
      size_t inner_begin = i + 2;
      std::vector<CssSourceDeclaration> inner;
      size_t j = inner_begin;
      bool only_declarations = true;
      while (j < inner_end) {
        while (j < inner_end && (IsSpace(text[j]) || text[j] == ';'))
          ++j;
        if (j >= inner_end)
          break;
        size_t stop = FindTopLevel(text, j, inner_end, ";{}");
        CssSourceDeclaration declaration;
        // A brace means the comment holds a rule or other text, not a plain declaration.
        if (stop < inner_end && text[stop] != ';') {
          only_declarations = false;
          break;
        }
        if (!ReadDeclaration(text, Trimmed(text, j, stop), &declaration)) {
          only_declarations = false;
          break;
        }
        inner.push_back(std::move(declaration));
        j = stop + 1;
      }
      // Exactly one is required, since the span is the whole comment, marks included. A comment
      // holding "color: red;" gives a disabled `color`; one holding "a: b; c: d" gives nothing.
      if (only_declarations && inner.size() == 1) {
        inner[0].disabled = true;
        inner[0].span = {i, after};
        out.push_back(std::move(inner[0]));
      }
      i = after;
      continue;
    }
    // Stopping at a brace as well keeps a nested "a:hover {" from being read as a property named
    // `a`.
    size_t stop = FindTopLevel(text, i, end, ";{");
    // A custom property's value may hold blocks.
    while (text.substr(i, 2) == "--" && stop < end && text[stop] == '{')
      stop = FindTopLevel(text, FindBlockEnd(text, stop + 1, end) + 1, end, ";{");
    if (stop < end && text[stop] == '{') {
      // A nested rule: not a declaration of this block.
      i = FindBlockEnd(text, stop + 1, end) + 1;
      continue;
    }
    CssSpan span = Trimmed(text, i, stop);
    CssSourceDeclaration declaration;
    if (ReadDeclaration(text, span, &declaration)) {
      // Includes the semicolon if there is one, so the span covers the full declaration: "color:
      // red;" at 0 gives 0 to 11, and 0 to 10 without the semicolon.
      declaration.span = {span.begin, stop < end ? stop + 1 : span.end};
      out.push_back(std::move(declaration));
    }
    // Text that is no declaration is dropped up to its semicolon, and reading resumes behind it.
    i = stop + 1;
  }
  return out;
}

}  // namespace content
