/*
 * Turns style sheet text into a flat list of rules, each holding its selectors, declarations, base
 * URL, layer number and the indices of the media conditions around it. AddSheet strips the
 * comments and hands the text to ParseRules, which walks one level of rules and recurses into
 * blocks and, through AddImport, into imported sheets. AddStyleRule appends to rules_, so the
 * order of AddSheet calls is the order of the rules. @supports is decided while parsing, but media
 * conditions are only recorded. Sheets added to one collector share the layer tree, the media
 * table and the import count.
 */
#include "blink/renderer/core/css/style_rule_collector.h"

#include <algorithm>
#include <functional>

#include "blink/renderer/core/css/selector_query.h"

namespace blink {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Tests a prefix without regard to ASCII case; `word` must be given in lower case. The character
// after the prefix is not looked at, so "notable" starts with "not", and the check for `not` in
// SupportsCondition tests the next character itself.
bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && Lower(s.substr(0, word.size())) == word;
}

// The text without comments (strings kept whole, escapes with them).
std::string StripComments(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      out.push_back(c);
      if (c == '\\' && i + 1 < s.size()) {
        out.push_back(s[++i]);
      } else if (c == quote || c == '\n') {
        // An unclosed string ends at the line break, so a missing quote does not swallow the rest
        // of the sheet.
        quote = 0;
      }
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 1;
      // A comment separates tokens.
      out.push_back(' ');
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '\\' && i + 1 < s.size()) {
      out.push_back(c);
      out.push_back(s[++i]);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// From `i`, the position of the first of `stops` outside strings and
// brackets (or the end). A closing bracket with no opening one stops too
// (it ends the block around).
size_t ScanTo(std::string_view s, size_t i, std::string_view stops) {
  // Bracket nesting in most sheets stays shallow: no allocation for it.
  char inline_open[16];
  std::vector<char> deep;
  size_t depth = 0;
  // Stores the closer that is expected rather than the opener, so a match is one comparison.
  // Levels 1 to 16 live in the array and deeper ones in the vector; push, top and pop must agree
  // on that border.
  auto push = [&](char closer) {
    if (depth < sizeof(inline_open)) inline_open[depth] = closer;
    else deep.push_back(closer);
    ++depth;
  };
  auto top = [&]() {
    return depth <= sizeof(inline_open) ? inline_open[depth - 1] : deep.back();
  };
  auto pop = [&]() {
    if (depth > sizeof(inline_open)) deep.pop_back();
    --depth;
  };
  const char stop0 = stops.size() > 0 ? stops[0] : '\0';
  // At most three stop characters are looked at. Unused places repeat the first one, so the test
  // in the loop needs no count.
  const char stop1 = stops.size() > 1 ? stops[1] : stop0;
  const char stop2 = stops.size() > 2 ? stops[2] : stop0;
  char quote = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == '\\') ++i;
      else if (c == quote || c == '\n') quote = 0;
      continue;
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    // Stops are tested before brackets are pushed, so '{' can itself be a stop. In "a[x='{'] { }"
    // scanned for "{}", the '{' in the string is passed over and the one after the ']' is
    // returned.
    if (depth == 0 && (c == stop0 || c == stop1 || c == stop2)) return i;
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      push(c == '(' ? ')' : c == '[' ? ']' : '}');
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        if (c == '}') return i;
        continue;
      }
      // A mismatched closer inside is a stray one: ignore it.
      if (c == top()) pop();
    }
  }
  return s.size();
}

// The end of the block whose '{' is at `open`: the position of its '}'
// (the end of the text when unclosed).
size_t BlockEnd(std::string_view s, size_t open) {
  // The scan starts after the '{', so blocks nested inside are passed over whole. When the block
  // is unclosed, callers that go on at the result plus one land past the end of the text, and
  // their loops stop.
  size_t end = ScanTo(s, open + 1, "}");
  return end;
}

bool IsCustomPropertyName(std::string_view name) {
  return name.size() > 2 && name[0] == '-' && name[1] == '-';
}

bool IsIdentLike(std::string_view name) {
  if (name.empty()) return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (first >= '0' && first <= '9') return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80))
      return false;
  }
  return true;
}

// Properties whose support @supports reports.
bool IsKnownProperty(const std::string& name) {
  // The list must stay sorted by byte value, because the lookup is a binary search; a name in the
  // wrong place may not be found. '-' sorts before letters, so "tab-size" comes before
  // "table-layout". The comparison is exact, so the caller lowers the name first.
  static const char* const kProperties[] = {
      "align-content", "align-items", "align-self", "animation",
      "animation-delay", "animation-direction", "animation-duration",
      "animation-fill-mode", "animation-iteration-count", "animation-name",
      "animation-play-state", "animation-timing-function", "appearance",
      "aspect-ratio", "background", "background-attachment",
      "background-clip", "background-color", "background-image",
      "background-origin", "background-position", "background-repeat",
      "background-size", "border", "border-bottom", "border-bottom-color",
      "border-bottom-left-radius", "border-bottom-right-radius",
      "border-bottom-style", "border-bottom-width", "border-collapse",
      "border-color", "border-left", "border-left-color",
      "border-left-style", "border-left-width", "border-radius",
      "border-right", "border-right-color", "border-right-style",
      "border-right-width", "border-spacing", "border-style", "border-top",
      "border-top-color", "border-top-left-radius",
      "border-top-right-radius", "border-top-style", "border-top-width",
      "border-width", "bottom", "box-shadow", "box-sizing", "caption-side",
      "clear", "clip", "color", "color-scheme", "column-gap", "content",
      "counter-increment", "counter-reset", "cursor", "direction",
      "display", "empty-cells", "filter", "flex", "flex-basis",
      "flex-direction", "flex-flow", "flex-grow", "flex-shrink",
      "flex-wrap", "float", "font", "font-family", "font-feature-settings",
      "font-size", "font-style", "font-variant", "font-weight", "gap",
      "grid", "grid-area", "grid-auto-columns", "grid-auto-flow",
      "grid-auto-rows", "grid-column", "grid-column-end",
      "grid-column-start", "grid-row", "grid-row-end", "grid-row-start",
      "grid-template", "grid-template-areas", "grid-template-columns",
      "grid-template-rows", "height", "inset", "justify-content",
      "justify-items", "justify-self", "left", "letter-spacing",
      "line-height", "list-style", "list-style-image",
      "list-style-position", "list-style-type", "margin", "margin-bottom",
      "margin-left", "margin-right", "margin-top", "max-height",
      "max-width", "min-height", "min-width", "object-fit",
      "object-position", "opacity", "order", "outline", "outline-color",
      "outline-offset", "outline-style", "outline-width", "overflow",
      "overflow-wrap", "overflow-x", "overflow-y", "padding",
      "padding-bottom", "padding-left", "padding-right", "padding-top",
      "place-content", "place-items", "place-self", "pointer-events",
      "position", "quotes", "resize", "right", "row-gap", "tab-size",
      "table-layout", "text-align", "text-decoration",
      "text-decoration-color", "text-decoration-line",
      "text-decoration-style", "text-indent", "text-overflow",
      "text-shadow", "text-transform", "text-wrap", "text-wrap-mode",
      "text-wrap-style", "top", "transform",
      "transform-origin", "transition", "transition-delay",
      "transition-duration", "transition-property",
      "transition-timing-function", "unicode-bidi", "user-select",
      "vertical-align",
      "visibility", "white-space", "width", "word-break", "word-spacing",
      "word-wrap", "z-index",
  };
  return std::binary_search(
      std::begin(kProperties), std::end(kProperties), name,
      [](const auto& a, const auto& b) {
        return std::string_view(a) < std::string_view(b);
      });
}

// One step of an @supports condition; advances `s`.
bool SupportsInParens(std::string_view& s, bool* valid, int nesting = 0);

constexpr int kMaxSupportsNesting = 32;

// Reads `not X`, or parts joined by `and` or `or`, and leaves in `s` what it could not read; the
// caller must check that nothing is left. For "(display: grid) and (foo: bar)" the first part is
// true and the second, an unknown property, is false, so the result is false.
bool SupportsCondition(std::string_view& s, bool* valid, int nesting = 0) {
  if (nesting > kMaxSupportsNesting) {
    *valid = false;
    return false;
  }
  s = Trim(s);
  if (StartsWithWord(s, "not") && s.size() > 3 &&
      (IsSpace(s[3]) || s[3] == '(')) {
    s.remove_prefix(3);
    s = Trim(s);
    // Nothing is joined after `not`: in "not (a: b) and (c: d)" the `and` part stays in `s`, and
    // the caller's check for leftover text makes the whole condition false.
    return !SupportsInParens(s, valid, nesting);
  }
  bool result = SupportsInParens(s, valid, nesting);
  std::string joiner;
  while (true) {
    s = Trim(s);
    std::string word;
    if (StartsWithWord(s, "and")) word = "and";
    else if (StartsWithWord(s, "or")) word = "or";
    else break;
    if (!joiner.empty() && joiner != word) *valid = false;
    joiner = word;
    s.remove_prefix(word.size());
    s = Trim(s);
    // The next part is read even when the result is already settled, because `s` must move past
    // it.
    bool next = SupportsInParens(s, valid, nesting);
    result = word == "and" ? (result && next) : (result || next);
  }
  return result;
}

bool SupportsInParens(std::string_view& s, bool* valid, int nesting) {
  s = Trim(s);
  bool function = StartsWithWord(s, "selector(");
  if (!function && (s.empty() || s[0] != '(')) {
    // Another function, or garbage: <general-enclosed> is false.
    size_t open = s.find('(');
    if (open == std::string_view::npos) {
      *valid = false;
      s = {};
      return false;
    }
    size_t close = ScanTo(s, open + 1, ")");
    s.remove_prefix(std::min(s.size(), close + 1));
    return false;
  }
  size_t open = s.find('(');
  size_t close = ScanTo(s, open + 1, ")");
  std::string_view inner = Trim(s.substr(open + 1, close - open - 1));
  // `s` moves past the closing bracket before the inside is judged, so the caller can go on with
  // the rest whatever the result.
  s.remove_prefix(std::min(s.size(), close + 1));
  if (function) {
    return SelectorQuery::Parse(inner) != nullptr;
  }
  if (!inner.empty() && (inner[0] == '(' || StartsWithWord(inner, "not") ||
                         StartsWithWord(inner, "selector("))) {
    // The nested condition gets a validity flag of its own: a fault inside makes this part false
    // but leaves the outer condition valid, so an `or` beside it can still succeed.
    bool inner_valid = true;
    std::string_view rest = inner;
    bool result = SupportsCondition(rest, &inner_valid, nesting + 1);
    if (inner_valid && Trim(rest).empty()) return result;
    return false;
  }
  size_t colon = ScanTo(inner, 0, ":");
  if (colon >= inner.size()) return false;
  std::string name(Trim(inner.substr(0, colon)));
  std::vector<CSSDeclaration> decls =
      StyleRuleCollector::ParseDeclarations(inner);
  // Exactly one declaration must come out, so "(color: red; top: 0)" is false. After that a custom
  // property passes with any value, and a known property needs only a value that is not empty; the
  // value itself is not judged.
  if (decls.size() != 1) return false;
  if (IsCustomPropertyName(name)) return true;
  return IsKnownProperty(Lower(name)) && !decls[0].value.empty();
}

}  // namespace

StyleRuleCollector::StyleRuleCollector(ImportLoader loader)
    : loader_(std::move(loader)) {
  // Layer 0 stands for no layer at all. It is the root of the tree and has an empty name, which
  // LayerNamed and AnonymousLayer test for to leave out the leading dot.
  layers_.push_back(Layer{});
}

std::vector<CSSDeclaration> StyleRuleCollector::ParseDeclarations(
    std::string_view block) {
  return ParseDeclarationsWithoutComments(StripComments(block));
}

// `s` must already be free of comments. A broken piece is dropped alone, so the declarations after
// it survive. "color: red; .x { top: 0 } left: 1px" gives color and left; the nested block is left
// to AddStyleRule.
std::vector<CSSDeclaration> StyleRuleCollector::ParseDeclarationsWithoutComments(
    std::string_view s) {
  std::vector<CSSDeclaration> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t end = ScanTo(s, i, ";{}");
    if (end < s.size() && s[end] == '{') {
      // A nested rule: skipped whole, with whatever came before it in
      // the same declaration.
      size_t close = BlockEnd(s, end);
      i = close + 1;
      continue;
    }
    std::string_view piece = Trim(s.substr(i, end - i));
    i = end + 1;
    if (piece.empty()) continue;
    size_t colon = ScanTo(piece, 0, ":");
    if (colon >= piece.size()) continue;
    std::string_view name = Trim(piece.substr(0, colon));
    if (!IsIdentLike(name)) continue;
    std::string_view value = Trim(piece.substr(colon + 1));
    CSSDeclaration decl;
    // !important, with white space allowed after the bang.
    size_t bang = value.rfind('!');
    // The last '!' must also be the first one outside strings and brackets. "red ! important"
    // becomes the value "red" with the flag set, while "a!b !important" goes to the branch below
    // and is dropped.
    if (bang != std::string_view::npos &&
        ScanTo(value, 0, "!") == bang) {
      std::string_view flag = Trim(value.substr(bang + 1));
      if (Lower(flag) == "important") {
        decl.important = true;
        value = Trim(value.substr(0, bang));
      } else {
        continue;  // a stray '!' makes the declaration invalid
      }
    } else if (bang != std::string_view::npos) {
      // A '!' inside a string or a function is part of the value; one
      // outside them but not at the end is invalid.
      size_t outer = ScanTo(value, 0, "!");
      if (outer < value.size()) continue;
    }
    // Custom property names keep their case and may have an empty value; other names are lowered,
    // and an empty value drops the declaration.
    bool custom = IsCustomPropertyName(name);
    if (!custom && value.empty()) continue;
    decl.name = custom ? std::string(name) : Lower(name);
    decl.value = std::string(value);
    out.push_back(std::move(decl));
  }
  return out;
}

std::string StyleRuleCollector::WithoutComments(std::string_view text) {
  return StripComments(text);
}

bool StyleRuleCollector::EvaluateSupports(std::string_view condition) {
  bool valid = true;
  std::string text = StripComments(condition);
  std::string_view s = text;
  bool result = SupportsCondition(s, &valid);
  return valid && Trim(s).empty() && result;
}

void StyleRuleCollector::AddSheet(std::string_view text,
                                  const std::string& base_url,
                                  const std::string& media) {
  Context context;
  context.base_url = base_url;
  if (!Trim(media).empty()) context.media.push_back(MediaCondition(media));
  // ParseRules works on views into `stripped`, so it must stay alive until the call returns.
  std::string stripped = StripComments(text);
  ParseRules(stripped, context, true);
}

// Equal texts share an index after trimming; case is kept, so "print" and "PRINT" are two entries.
// New texts are appended, so indices already handed out keep their meaning.
int StyleRuleCollector::MediaCondition(std::string_view text) {
  std::string key(Trim(text));
  auto it = media_index_.find(key);
  if (it != media_index_.end()) return it->second;
  int index = static_cast<int>(media_conditions_.size());
  media_conditions_.push_back(key);
  media_index_.emplace(key, index);
  return index;
}

// Walks the dotted name down from `parent`, making the layers that do not exist yet, and returns
// the last one, or -1 for a bad name. "a.b" at the root finds or makes "a", then "a.b" as its
// child. Names are stored in full, so the comparison includes the names of the parents.
int StyleRuleCollector::LayerNamed(int parent, std::string_view dotted) {
  int layer = parent;
  size_t start = 0;
  while (start <= dotted.size()) {
    size_t dot = dotted.find('.', start);
    std::string_view part = Trim(dotted.substr(
        start, dot == std::string_view::npos ? std::string_view::npos
                                             : dot - start));
    // An empty part is refused too, as in "a..b" or "a."; layers made for the parts before it
    // stay.
    if (!IsIdentLike(part)) return -1;
    std::string name = layers_[layer].name.empty()
                           ? std::string(part)
                           : layers_[layer].name + "." + std::string(part);
    int found = -1;
    for (int child : layers_[layer].children) {
      if (layers_[child].name == name) found = child;
    }
    if (found < 0) {
      found = static_cast<int>(layers_.size());
      layers_.push_back(Layer{name, layer, {}});
      // layers_ is indexed again here because push_back may have moved its elements.
      layers_[layer].children.push_back(found);
      // A new layer can shift the ranks of others, so the cached ones are dropped.
      ranks_.clear();
    }
    layer = found;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return layer;
}

int StyleRuleCollector::AnonymousLayer(int parent) {
  // The \x01 byte cannot pass IsIdentLike, so no written name can match an anonymous layer, and
  // the counter keeps two of them apart.
  std::string part = "\x01" + std::to_string(++anonymous_layers_);
  std::string name = layers_[parent].name.empty()
                         ? part
                         : layers_[parent].name + "." + part;
  int layer = static_cast<int>(layers_.size());
  layers_.push_back(Layer{name, parent, {}});
  layers_[parent].children.push_back(layer);
  ranks_.clear();
  return layer;
}

// Ranks are worked out on the first call after the tree has changed. With "a", "a.b" and "c" made
// in that order as layers 1, 2 and 3, their ranks are 1, 0 and 2, and layer 0 gets 3.
int StyleRuleCollector::LayerRank(int layer) const {
  if (ranks_.size() != layers_.size()) {
    ranks_.assign(layers_.size(), 0);
    int next = 0;
    // Post-order: the layers nested in a layer first, then its own rules;
    // the outermost "layer" (no layer at all) last.
    std::function<void(int)> visit = [&](int node) {
      for (int child : layers_[node].children) visit(child);
      ranks_[node] = next++;
    };
    visit(0);
  }
  return ranks_[layer];
}

void StyleRuleCollector::ParseRules(std::string_view s, const Context& outer,
                                    bool top) {
  // Blocks beyond the nesting limit are dropped, which bounds the recursion; imported sheets
  // inherit the count.
  if (outer.nesting >= kMaxNesting) return;
  Context context = outer;
  ++context.nesting;
  bool imports_allowed = top;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) break;
    // The HTML comment markers are ignored at the top of a sheet.
    if (top && s.compare(i, 4, "<!--") == 0) {
      i += 4;
      continue;
    }
    if (top && s.compare(i, 3, "-->") == 0) {
      i += 3;
      continue;
    }
    if (s[i] == '}') {
      // A stray closer at this level: dropped.
      ++i;
      continue;
    }
    if (s[i] == '@') {
      size_t name_end = i + 1;
      while (name_end < s.size() &&
             (IsIdentLike(s.substr(name_end, 1)) || s[name_end] == '-'))
        ++name_end;
      std::string name = Lower(s.substr(i + 1, name_end - i - 1));
      size_t stop = ScanTo(s, name_end, ";{}");
      std::string_view prelude = Trim(s.substr(name_end, stop - name_end));
      bool has_block = stop < s.size() && s[stop] == '{';
      size_t block_end = has_block ? BlockEnd(s, stop) : stop;
      std::string_view block =
          has_block ? s.substr(stop + 1, block_end - stop - 1)
                    : std::string_view();
      // Without a block the rule ends after its ';', with one after its '}'. An unmatched '}' is
      // left in place for the stray-closer branch above to drop.
      i = (stop < s.size() && s[stop] == '}' && !has_block) ? stop
                                                            : block_end + 1;
      // @charset, @import and the statement form of @layer do not clear imports_allowed, so
      // imports may follow them; other rules end the run.
      if (name == "charset") continue;
      if (name == "import") {
        if (!has_block && imports_allowed) AddImport(prelude, context);
        continue;
      }
      if (name == "layer") {
        if (!has_block) {
          // A statement: names layers in order, nothing more.
          size_t start = 0;
          while (start <= prelude.size()) {
            size_t comma = prelude.find(',', start);
            LayerNamed(context.layer,
                       prelude.substr(start, comma == std::string_view::npos
                                                 ? std::string_view::npos
                                                 : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
          }
          continue;
        }
        imports_allowed = false;
        Context inner = context;
        inner.layer = prelude.empty() ? AnonymousLayer(context.layer)
                                      : LayerNamed(context.layer, prelude);
        // A block takes a single name: "@layer a, b { }" gives -1 and the block is dropped.
        if (inner.layer >= 0) ParseRules(block, inner, false);
        continue;
      }
      imports_allowed = false;
      if (!has_block) continue;
      if (name == "media") {
        Context inner = context;
        // The condition joins those of the blocks around it, but in `inner` only, so rules after
        // this block do not carry it.
        inner.media.push_back(MediaCondition(prelude));
        ParseRules(block, inner, false);
      } else if (name == "supports") {
        if (EvaluateSupports(prelude)) ParseRules(block, context, false);
      }
      // Other at-rules (@font-face, @keyframes, @page, @container...)
      // hold no style rules for elements here.
      continue;
    }
    imports_allowed = false;
    size_t open = ScanTo(s, i, "{}");
    if (open >= s.size() || s[open] == '}') {
      // A prelude with no block: dropped up to the end of this level.
      i = open + (open < s.size() ? 1 : 0);
      if (open >= s.size()) break;
      continue;
    }
    size_t close = BlockEnd(s, open);
    AddStyleRule(Trim(s.substr(i, open - i)),
                 s.substr(open + 1, close - open - 1), context, "");
    i = close + 1;
  }
}

// Adds the rule and then, recursively, the rules nested in its block. `parent` is the already
// expanded selector list of the enclosing rule, or empty when there is none to combine with. With
// the parent ".a, .b", a nested "p" becomes ":is(.a, .b) p" and "&:hover" becomes ":is(.a,
// .b):hover"; the :is() keeps the whole list together.
void StyleRuleCollector::AddStyleRule(std::string_view prelude,
                                      std::string_view block,
                                      const Context& context,
                                      const std::string& parent) {
  std::string selectors(prelude);
  if (!parent.empty()) {
    // A nested rule: `&` is the parent; without one it is a descendant.
    std::string parent_is = ":is(" + parent + ")";
    std::string out;
    bool has_amp = selectors.find('&') != std::string::npos;
    size_t start = 0;
    std::string_view whole = selectors;
    while (start <= whole.size()) {
      size_t comma = ScanTo(whole, start, ",");
      std::string part(Trim(whole.substr(start, comma - start)));
      if (!out.empty()) out += ", ";
      if (has_amp) {
        std::string replaced;
        for (char c : part) {
          if (c == '&') replaced += parent_is;
          else replaced.push_back(c);
        }
        out += replaced;
      } else {
        out += parent_is + " " + part;
      }
      if (comma >= whole.size()) break;
      start = comma + 1;
    }
    selectors = out;
  }
  // An invalid selector list drops the rule with its block.
  std::shared_ptr<const SelectorQuery> parsed = SelectorQuery::Parse(selectors);
  if (!parsed) return;
  CollectedStyleRule rule;
  rule.selectors = selectors;
  rule.parsed = std::move(parsed);
  rule.declarations = ParseDeclarationsWithoutComments(block);
  rule.media = context.media;
  rule.layer = context.layer;
  rule.base_url = context.base_url;
  // A rule with no declarations of its own is not stored, but its nested rules are still looked at
  // below.
  if (!rule.declarations.empty()) rules_.push_back(std::move(rule));
  // Rules nested in the block, after the parent's own declarations.
  size_t i = block.find('{') == std::string_view::npos ? block.size() : 0;
  // context.depth counts import levels and nested rules together, so both draw on the same limit.
  while (i < block.size() && context.depth < kMaxImportDepth) {
    size_t stop = ScanTo(block, i, ";{");
    if (stop >= block.size()) break;
    if (block[stop] == ';') {
      i = stop + 1;
      continue;
    }
    size_t close = BlockEnd(block, stop);
    std::string_view nested = Trim(block.substr(i, stop - i));
    std::string_view inner_block = block.substr(stop + 1, close - stop - 1);
    Context inner = context;
    inner.depth = context.depth + 1;
    if (!nested.empty() && nested[0] != '@') {
      AddStyleRule(nested, inner_block, inner, selectors);
    } else if (StartsWithWord(nested, "@media") ||
               StartsWithWord(nested, "@supports")) {
      // A conditional rule inside a style rule: its declarations are the
      // parent's, under the condition.
      bool media = StartsWithWord(nested, "@media");
      std::string_view condition = Trim(nested.substr(media ? 6 : 9));
      if (media) {
        inner.media.push_back(MediaCondition(condition));
        // The empty parent keeps the selectors from being wrapped in :is() again. ".a { @media
        // print { top: 0 } }" adds a rule for .a that carries the print condition.
        AddStyleRule(selectors, inner_block, inner, "");
      } else if (EvaluateSupports(condition)) {
        AddStyleRule(selectors, inner_block, inner, "");
      }
    }
    i = close + 1;
  }
}

// Reads the prelude from left to right: URL, layer, supports, and what remains is the media text.
// "'a.css' layer(base) supports(display: grid) print" gives a.css, the layer "base", the condition
// "(display: grid)" and the media "print". Returns false when the import is skipped or its sheet
// does not load.
bool StyleRuleCollector::AddImport(std::string_view prelude,
                                   const Context& context) {
  if (!loader_ || context.depth >= kMaxImportDepth || imports_ >= 256)
    return false;
  std::string_view s = prelude;
  std::string url;
  if (!s.empty() && (s[0] == '"' || s[0] == '\'')) {
    size_t end = s.find(s[0], 1);
    if (end == std::string_view::npos) return false;
    url = std::string(s.substr(1, end - 1));
    s.remove_prefix(end + 1);
  } else if (StartsWithWord(s, "url(")) {
    size_t close = ScanTo(s, 4, ")");
    std::string_view inner = Trim(s.substr(4, close - 4));
    if (!inner.empty() && (inner[0] == '"' || inner[0] == '\'') &&
        inner.size() >= 2 && inner.back() == inner[0])
      inner = inner.substr(1, inner.size() - 2);
    url = std::string(inner);
    s.remove_prefix(std::min(s.size(), close + 1));
  } else {
    return false;
  }
  s = Trim(s);
  Context inner = context;
  inner.depth = context.depth + 1;
  if (StartsWithWord(s, "layer(")) {
    size_t close = ScanTo(s, 6, ")");
    // The layer is made before the supports condition and the load are tried, so it keeps its
    // place in the order even if no rules come in.
    inner.layer = LayerNamed(context.layer, s.substr(6, close - 6));
    if (inner.layer < 0) return false;
    s = Trim(s.substr(std::min(s.size(), close + 1)));
  } else if (StartsWithWord(s, "layer") &&
             (s.size() == 5 || IsSpace(s[5]))) {
    inner.layer = AnonymousLayer(context.layer);
    s = Trim(s.substr(5));
  }
  if (StartsWithWord(s, "supports(")) {
    size_t close = ScanTo(s, 9, ")");
    std::string_view condition = Trim(s.substr(9, close - 9));
    // A bare declaration is a condition of its own.
    std::string wrapped =
        !condition.empty() && condition[0] != '(' &&
                !StartsWithWord(condition, "not ") &&
                !StartsWithWord(condition, "selector(")
            ? "(" + std::string(condition) + ")"
            : std::string(condition);
    if (!EvaluateSupports(wrapped)) return false;
    s = Trim(s.substr(std::min(s.size(), close + 1)));
  }
  if (!s.empty()) inner.media.push_back(MediaCondition(s));
  std::string text, sheet_url;
  // Counted before the load, so failed imports use up the limit too. Nothing here compares URLs: a
  // sheet that imports itself is parsed again until a limit stops it.
  ++imports_;
  if (!loader_(url, context.base_url, &text, &sheet_url)) return false;
  inner.base_url = sheet_url;
  // Runs at once, so the imported rules enter rules_ before the importing sheet's own. Passing
  // true lets the imported sheet have imports in turn, resolved against its own URL.
  ParseRules(StripComments(text), inner, true);
  return true;
}

}  // namespace blink
