/*
 * Turns style sheet text into a tree of rule objects, writes that tree back as text and applies
 * edits made through it. Text first loses its comments, then SplitRules() cuts it into raw pieces
 * and MakeRule() builds an object from each; grouping and keyframes rules run the same steps on
 * their own bodies, so the tree grows recursively. Rules point at their parent and sheet through
 * plain pointers, which SetParents() has to keep in step with the owning vectors. A successful
 * edit ends in Changed(), which tells the sheet; InsertRuleInto() and DeleteRuleFrom() leave that
 * call to their callers.
 */
#include "blink/renderer/core/css/cssom/css_rule.h"

#include "blink/renderer/core/css/cssom/css_style_sheet.h"
#include "blink/renderer/core/css/selector_query.h"
#include "blink/renderer/core/css/style_rule_collector.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

std::string Trim(std::string_view s) {
  return std::string(StripAsciiWhitespace(s));
}

// Has to run before any scanning: ScanTo() knows nothing of comments, so an apostrophe or a brace
// inside one would be read as the start of a string or block.
std::string StripComments(std::string_view s) {
  return StyleRuleCollector::WithoutComments(s);
}

// The index of the first of `stops` at `i` or after, outside strings and
// brackets; s.size() when there is none.
size_t ScanTo(std::string_view s, size_t i, std::string_view stops) {
  // `quote` holds the character that opened the current string, 0 outside one. `depth` counts
  // round and square brackets together, without checking that the kinds match.
  char quote = 0;
  int depth = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      // An escaped character cannot end the string. A backslash as the last character moves `i`
      // past the end, which is why the function returns s.size() and not `i`.
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    // Tested before the brackets are counted, so a bracket can itself be a stop: the url( case in
    // MakeRule() looks for ")" this way.
    if (depth == 0 && stops.find(c) != std::string_view::npos)
      return i;
    if (c == '"' || c == '\'')
      quote = c;
    else if (c == '(' || c == '[')
      ++depth;
    else if ((c == ')' || c == ']') && depth > 0)
      --depth;
  }
  return s.size();
}

// The index of the '}' closing the block opened at `open`; s.size() when
// the text ends first (the block is closed by the end, as in a sheet).
size_t BlockEnd(std::string_view s, size_t open) {
  // Expects s[open] to be '{', which brings the depth to 1 on the first pass. For "{a{}b}" opened
  // at 0 the depth goes 1, 2, 1, 0 and the result is 5.
  int depth = 0;
  for (size_t i = open; i < s.size();) {
    i = ScanTo(s, i, "{}");
    if (i >= s.size())
      break;
    if (s[i] == '{') {
      ++depth;
    } else if (--depth == 0) {
      return i;
    }
    // Steps over the brace just counted; without it ScanTo() would return the same index forever.
    ++i;
  }
  return s.size();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Bytes from 0x80 up are the parts of non-ASCII UTF-8 characters, which names may contain. The
// cast is needed because plain char may be signed, and such bytes would then compare as negative.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One rule cut out of the text but not yet checked. `at` and `prelude` are copies, while `block`
// is a view into the scanned string, so that string must outlive the RawRule.
struct RawRule {
  std::string at;       // at-keyword, lower case, without '@'; "" for style
  std::string prelude;  // trimmed
  bool has_block = false;
  std::string_view block;  // inside the braces
};

// The rules of `s` (comments gone); `*garbage` tells whether something
// was left that is no rule.
std::vector<RawRule> SplitRules(std::string_view s, bool* garbage) {
  std::vector<RawRule> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i]))
      ++i;
    if (i >= s.size())
      break;
    // The old markup-hiding tokens of sheets are skipped.
    if (s.compare(i, 4, "<!--") == 0) {
      i += 4;
      continue;
    }
    if (s.compare(i, 3, "-->") == 0) {
      i += 3;
      continue;
    }
    RawRule rule;
    size_t start = i;
    if (s[i] == '@') {
      size_t j = i + 1;
      while (j < s.size() && IsNameChar(s[j]))
        ++j;
      rule.at = AsciiLower(s.substr(i + 1, j - i - 1));
      start = j;
      if (rule.at.empty()) {
        if (garbage)
          *garbage = true;
      }
    }
    // A ';' ends an at-rule statement but not a style rule's prelude: "a; b {}" yields the one
    // prelude "a; b", which the selector check then judges. A ';' within quotes or brackets, as in
    // some URLs, does not count.
    size_t stop = ScanTo(s, start, rule.at.empty() ? "{}" : "{};");
    if (stop < s.size() && s[stop] == '}') {
      // A stray '}' (outside any block): the junk before it is dropped.
      if (garbage)
        *garbage = true;
      i = stop + 1;
      continue;
    }
    rule.prelude = Trim(s.substr(start, stop - start));
    if (stop >= s.size()) {
      // Text that ends without a block: only an at-rule statement may.
      if (!rule.at.empty()) {
        // The last statement of a text may lack its ';', so a sheet ending in @import "a.css"
        // still yields that rule.
        out.push_back(std::move(rule));
      } else if (garbage) {
        *garbage = true;
      }
      break;
    }
    if (s[stop] == ';') {
      out.push_back(std::move(rule));
      i = stop + 1;
      continue;
    }
    // For an unclosed block `close` is s.size(): the block then takes the rest of the text, and
    // `i` lands past the end, which stops the loop.
    size_t close = BlockEnd(s, stop);
    rule.has_block = true;
    rule.block = s.substr(stop + 1, close - stop - 1);
    out.push_back(std::move(rule));
    i = close + 1;
  }
  return out;
}

bool ValidSelector(const std::string& selector) {
  return !selector.empty() && SelectorQuery::Parse(selector) != nullptr;
}

// Builds the object for one raw rule, or returns null if its form is not accepted; `error` may be
// null. `depth` is the nesting level of the list the rule stands in, and a grouping rule reads its
// body at `depth` + 1. The constructors copy what they need from `raw`, so the scanned text can go
// afterwards.
scoped_refptr<CSSRule> MakeRule(const RawRule& raw, int depth,
                                bool in_keyframes, std::string* error) {
  auto fail = [&](const char* why) -> scoped_refptr<CSSRule> {
    if (error)
      *error = why;
    return nullptr;
  };
  // Comes first because preludes such as "from" or "50%" are keys here, not selectors. It also
  // returns before `depth` is looked at, so callers reading keyframes can pass 0.
  if (in_keyframes) {
    std::string keys = CSSKeyframeRule::NormalizeKeys(raw.prelude);
    if (!raw.at.empty() || !raw.has_block || keys.empty())
      return fail("Failed to parse the keyframe rule.");
    return base::MakeRefCounted<CSSKeyframeRule>(keys, raw.block);
  }
  if (raw.at.empty()) {
    if (!raw.has_block || !ValidSelector(raw.prelude))
      return fail("Failed to parse the rule.");
    return base::MakeRefCounted<CSSStyleRule>(raw.prelude, raw.block);
  }
  const std::string& at = raw.at;
  bool grouping = at == "media" || at == "supports" || at == "layer";
  // Bounds the recursion through the grouping constructors. With the limit of 64, a @media block
  // at depth 63 is still built and reads its body at 64; there style rules are accepted but a
  // further grouping block is refused.
  if (grouping && raw.has_block && depth >= CSSRuleParser::kMaxNesting)
    return fail("The rule is nested too deeply.");
  if (at == "media" && raw.has_block)
    return base::MakeRefCounted<CSSMediaRule>(raw.prelude, raw.block, depth + 1);
  if (at == "supports" && raw.has_block && !raw.prelude.empty())
    return base::MakeRefCounted<CSSSupportsRule>(raw.prelude, raw.block, depth + 1);
  if (at == "layer" && raw.has_block)
    return base::MakeRefCounted<CSSLayerBlockRule>(raw.prelude, raw.block, depth + 1);
  // The block form has returned above, so this is the statement form, such as "@layer a, b;",
  // which needs at least one name.
  if (at == "layer" && !raw.prelude.empty())
    return base::MakeRefCounted<CSSVerbatimRule>(CSSRule::kUnknown,
                                                 "@layer " + raw.prelude + ";");
  // Both spellings make the same object, and its cssText() writes "@keyframes", so the prefix is
  // not kept.
  if ((at == "keyframes" || at == "-webkit-keyframes") && raw.has_block &&
      !raw.prelude.empty())
    return base::MakeRefCounted<CSSKeyframesRule>(raw.prelude, raw.block);
  // A prelude is not allowed here: "@font-face x {}" falls through to the failure at the end.
  if (at == "font-face" && raw.has_block && raw.prelude.empty())
    return base::MakeRefCounted<CSSFontFaceRule>(raw.block);
  if (at == "page" && raw.has_block)
    return base::MakeRefCounted<CSSPageRule>(raw.prelude, raw.block);
  if (at == "import" && !raw.has_block && !raw.prelude.empty()) {
    // The URL, then the media list.
    std::string_view p = raw.prelude;
    std::string href;
    size_t end = 0;
    if (p[0] == '"' || p[0] == '\'') {
      end = p.find(p[0], 1);
      if (end == std::string_view::npos)
        return fail("Failed to parse the rule.");
      href = std::string(p.substr(1, end - 1));
      ++end;
    } else if (EqualIgnoringAsciiCase(p.substr(0, 4), "url(")) {
      // Starts after "url(", so the first ")" outside quotes and inner brackets closes it. For
      // url("a.css") screen that is index 11: `inner` becomes a.css once its quotes are cut, and
      // the media text is "screen".
      end = ScanTo(p, 4, ")");
      std::string inner = Trim(p.substr(4, end - 4));
      if (!inner.empty() && (inner[0] == '"' || inner[0] == '\'') &&
          inner.size() >= 2)
        inner = inner.substr(1, inner.size() - 2);
      href = inner;
      // Without a closing ")" ScanTo() gave p.size(); the min keeps the later substr() from
      // starting past the end, which would throw.
      end = std::min(p.size(), end + 1);
    } else {
      return fail("Failed to parse the rule.");
    }
    // The rule's text is rebuilt from the whole prelude, so it keeps the quoting and url() form it
    // was given, while href and media are parsed out separately.
    return base::MakeRefCounted<CSSImportRule>(
        "@import " + raw.prelude + ";", href, Trim(p.substr(end)));
  }
  if (at == "charset" && !raw.has_block)
    return base::MakeRefCounted<CSSVerbatimRule>(CSSRule::kCharset,
                                                 "@charset " + raw.prelude + ";");
  if (at == "namespace" && !raw.has_block)
    return base::MakeRefCounted<CSSVerbatimRule>(
        CSSRule::kNamespace, "@namespace " + raw.prelude + ";");
  // Known at-rules this engine keeps as written.
  if (raw.has_block &&
      (at == "container" || at == "property" || at == "counter-style" ||
       at == "font-feature-values" || at == "font-palette-values" ||
       at == "scope" || at == "starting-style" || at == "view-transition")) {
    std::string text = "@" + at;
    if (!raw.prelude.empty())
      text += " " + raw.prelude;
    return base::MakeRefCounted<CSSVerbatimRule>(
        CSSRule::kUnknown, text + " {" + std::string(raw.block) + "}");
  }
  return fail("Failed to parse the rule.");
}

// `clean` must stay alive through the loop because the raw rules' blocks are views into it. Pieces
// that MakeRule() refuses are skipped and the rest keep their order.
CSSRuleVector ParseListIn(std::string_view text, int depth, bool in_keyframes) {
  std::string clean = StripComments(text);
  CSSRuleVector out;
  for (const RawRule& raw : SplitRules(clean, nullptr)) {
    if (scoped_refptr<CSSRule> rule = MakeRule(raw, depth, in_keyframes, nullptr))
      out.push_back(std::move(rule));
  }
  return out;
}

// Indents the first line and each line after a newline. Since a nested rule's text is already
// indented by its own parent, every level adds one more `indent`.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string out = indent;
  for (char c : text) {
    out.push_back(c);
    if (c == '\n')
      out += indent;
  }
  return out;
}

}  // namespace

// --- CSSRule

CSSRule::~CSSRule() = default;

// Both pointers are non-owning. Whoever drops the rule from its list must reset them to null,
// since script may hold the rule longer than its parent or sheet lives.
void CSSRule::SetParents(CSSStyleSheet* sheet, CSSRule* parent) {
  sheet_ = sheet;
  parent_ = parent;
}

// Only the outermost rule's sheet is asked. A rule that was removed, or not yet inserted, has
// none, so changing it has no effect outside itself.
void CSSRule::Changed() {
  CSSRule* top = this;
  while (top->parent_)
    top = top->parent_;
  if (top->sheet_)
    top->sheet_->RulesChanged();
}

// --- CSSRuleList

void CSSRuleList::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(holder_.get());
}

// The vector belongs to the holder, which `holder_` keeps alive. It is read on each call, so an
// index that was valid before a deletion may give null after it.
CSSRule* CSSRuleList::item(unsigned index) const {
  return index < rules_->size() ? (*rules_)[index].get() : nullptr;
}

// --- MediaList

void MediaList::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(holder_.get());
}

std::vector<std::string> MediaList::Split(const std::string& text) {
  std::vector<std::string> out;
  std::string_view s = text;
  size_t i = 0;
  // The bound is <= so that a text ending in a comma gets one last, empty piece, which is dropped;
  // then `i` is size + 1 and the loop ends. Commas inside brackets or strings do not split.
  while (i <= s.size()) {
    size_t comma = ScanTo(s, i, ",");
    std::string one = Trim(s.substr(i, comma - i));
    if (!one.empty())
      out.push_back(one);
    i = comma + 1;
  }
  return out;
}

// Stores a normalized form: "screen ,, print" becomes "screen, print". An empty text is passed on
// too and clears the list.
void MediaList::setMediaText(const std::string& text) {
  std::string joined;
  for (const std::string& one : Split(text))
    joined += (joined.empty() ? "" : ", ") + one;
  set_(joined);
}

unsigned MediaList::length() const {
  return static_cast<unsigned>(Split(get_()).size());
}

std::string MediaList::item(unsigned index) const {
  std::vector<std::string> all = Split(get_());
  return index < all.size() ? all[index] : std::string();
}

// A medium that is empty or already listed returns before set_(), so the holder is not marked
// changed. The comparison is exact, including case.
void MediaList::appendMedium(const std::string& medium) {
  std::string one = Trim(medium);
  std::vector<std::string> all = Split(get_());
  if (one.empty() || std::find(all.begin(), all.end(), one) != all.end())
    return;
  all.push_back(one);
  std::string joined;
  for (const std::string& m : all)
    joined += (joined.empty() ? "" : ", ") + m;
  set_(joined);
}

// Throws and leaves the holder untouched when the medium is not listed. Removing the last entry
// stores an empty text.
void MediaList::deleteMedium(const std::string& medium, ExceptionState& es) {
  std::vector<std::string> all = Split(get_());
  auto it = std::find(all.begin(), all.end(), Trim(medium));
  if (it == all.end()) {
    es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                         "Failed to delete '" + medium + "'.");
    return;
  }
  all.erase(it);
  std::string joined;
  for (const std::string& m : all)
    joined += (joined.empty() ? "" : ", ") + m;
  set_(joined);
}

// --- declaration rules

CSSDeclarationsRule::CSSDeclarationsRule(std::string_view block) {
  // A copy, because `block` points into the parser's temporary text.
  std::string text(block);
  // Nested rules (CSS nesting) are kept as written: the declarations show
  // only the block's own properties.
  if (ScanTo(text, 0, "{") < text.size())
    nested_block_ = Trim(text);
  style_ = CSSStyleDeclaration::CreateForRule(this, text);
}

// Script can hold the style object longer than the rule, and that object was given `this` as its
// owner, so it has to be told before the rule goes.
CSSDeclarationsRule::~CSSDeclarationsRule() {
  style_->RuleGone();
}

// While nested_block_ is set, BlockText() returns it and ignores style_. Clearing it makes the
// edited declarations the ones that are written.
void CSSDeclarationsRule::DeclarationsChanged() {
  nested_block_.clear();
  Changed();
}

std::string CSSDeclarationsRule::BlockText() const {
  if (!nested_block_.empty())
    return "{ " + nested_block_ + " }";
  std::string text = style_->cssText();
  return text.empty() ? "{ }" : "{ " + text + " }";
}

std::string CSSStyleRule::cssText() const {
  return selector_ + " " + BlockText();
}

// Comments are removed before the check, so the stored selector has none, as with one read from a
// sheet.
void CSSStyleRule::setSelectorText(const std::string& text) {
  std::string selector = Trim(StripComments(text));
  if (!ValidSelector(selector))
    return;
  selector_ = selector;
  Changed();
}

std::string CSSFontFaceRule::cssText() const {
  return "@font-face " + BlockText();
}

std::string CSSPageRule::cssText() const {
  return selector_.empty() ? "@page " + BlockText()
                           : "@page " + selector_ + " " + BlockText();
}

// Unlike a style rule's selector, this one is stored without a validity check, and an empty one is
// fine: cssText() then leaves it out.
void CSSPageRule::setSelectorText(const std::string& text) {
  selector_ = Trim(StripComments(text));
  Changed();
}

// "from, 50%, TO" gives "0%, 50%, 100%". One bad key makes the whole result empty, which callers
// take as invalid. Percentages keep their spelling, so "50.0%" and "50%" stay different keys when
// keyframes are looked up by text.
std::string CSSKeyframeRule::NormalizeKeys(std::string_view text) {
  std::string out;
  for (const std::string& key : MediaList::Split(std::string(text))) {
    std::string k = AsciiLower(key);
    if (k == "from") {
      k = "0%";
    } else if (k == "to") {
      k = "100%";
    } else {
      if (k.size() < 2 || k.back() != '%')
        return std::string();
      char* end = nullptr;
      std::string number = k.substr(0, k.size() - 1);
      double v = strtod(number.c_str(), &end);
      // `*end` is nonzero when strtod() stopped early, which refuses keys such as "5x%".
      if (!end || *end || v < 0 || v > 100)
        return std::string();
    }
    out += (out.empty() ? "" : ", ") + k;
  }
  return out;
}

std::string CSSKeyframeRule::cssText() const {
  return key_ + " " + BlockText();
}

void CSSKeyframeRule::setKeyText(const std::string& text, ExceptionState& es) {
  std::string keys = NormalizeKeys(text);
  if (keys.empty()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The key '" + text + "' is invalid.");
    return;
  }
  key_ = keys;
  Changed();
}

// --- grouping rules

CSSParentRule::CSSParentRule(CSSRuleVector rules) : rules_(std::move(rules)) {
  // The sheet is not known yet while a rule is being built. It arrives when the finished rule is
  // put in a list and SetParents() passes it down.
  for (auto& rule : rules_)
    rule->SetParents(nullptr, this);
}

// Children held by script outlive this rule, so their pointers back to it must be cleared.
CSSParentRule::~CSSParentRule() {
  for (auto& rule : rules_)
    rule->SetParents(nullptr, nullptr);
}

// The override carries a new sheet, or null on removal, through the whole subtree; children keep
// this rule as their parent.
void CSSParentRule::SetParents(CSSStyleSheet* sheet, CSSRule* parent) {
  CSSRule::SetParents(sheet, parent);
  for (auto& rule : rules_)
    rule->SetParents(sheet, this);
}

// Each call makes a new list object over the same vector. The reference to this rule keeps
// `rules_` valid for as long as the list is held.
scoped_refptr<CSSRuleList> CSSParentRule::cssRules() {
  return base::MakeRefCounted<CSSRuleList>(scoped_refptr<ScriptWrappable>(this),
                                           &rules_);
}

std::string CSSParentRule::BodyText() const {
  if (rules_.empty())
    return "{\n}";
  return "{\n" + JoinRules(rules_, "  ") + "\n}";
}

CSSGroupingRule::CSSGroupingRule(std::string_view body, int depth)
    : CSSParentRule(ParseListIn(body, depth, false)) {}

unsigned CSSGroupingRule::insertRule(const std::string& rule, unsigned index,
                                     ExceptionState& es) {
  // Recomputes the depth the body was parsed at: 1 for a top-level group, 2 for a group inside it,
  // so the nesting limit also holds for inserted rules.
  int depth = 1;
  for (CSSRule* r = parentRule(); r; r = r->parentRule())
    ++depth;
  unsigned at = InsertRuleInto(rules_, rule, index, parentStyleSheet(), this,
                               true, depth, es);
  // On an exception the vector was not touched, so the sheet is not marked changed.
  if (!es.HadException())
    Changed();
  return at;
}

void CSSGroupingRule::deleteRule(unsigned index, ExceptionState& es) {
  DeleteRuleFrom(rules_, index, es);
  if (!es.HadException())
    Changed();
}

std::string CSSMediaRule::cssText() const {
  return "@media " + condition_ + " " + BodyText();
}

// The closures hold references to the rule, so the list goes on working after the rule is removed
// from its sheet. The setter marks the sheet changed because the condition is part of the rule's
// text.
scoped_refptr<MediaList> CSSMediaRule::media() {
  scoped_refptr<CSSMediaRule> self(this);
  return base::MakeRefCounted<MediaList>(
      self, [self] { return self->condition_; },
      [self](const std::string& text) {
        self->condition_ = text;
        self->Changed();
      });
}

std::string CSSSupportsRule::cssText() const {
  return "@supports " + condition_ + " " + BodyText();
}

std::string CSSLayerBlockRule::cssText() const {
  return name_.empty() ? "@layer " + BodyText()
                       : "@layer " + name_ + " " + BodyText();
}

// --- keyframes

CSSKeyframesRule::CSSKeyframesRule(std::string name, std::string_view body)
    : CSSParentRule(ParseListIn(body, 0, true)), name_(std::move(name)) {}

std::string CSSKeyframesRule::cssText() const {
  return "@keyframes " + name_ + " " + BodyText();
}

void CSSKeyframesRule::setName(const std::string& name) {
  std::string n = Trim(name);
  if (n.empty())
    return;
  name_ = n;
  Changed();
}

CSSKeyframeRule* CSSKeyframesRule::item(unsigned index) const {
  // The cast relies on `rules_` holding keyframe rules only: the constructor and appendRule() both
  // parse in keyframes mode, which makes no other kind.
  return index < rules_.size()
             ? static_cast<CSSKeyframeRule*>(rules_[index].get())
             : nullptr;
}

// Text that is not exactly one valid keyframe rule is ignored without an error. The new rule goes
// last, even if its key is already present.
void CSSKeyframesRule::appendRule(const std::string& rule) {
  std::string clean = StripComments(rule);
  std::vector<RawRule> raw = SplitRules(clean, nullptr);
  if (raw.size() != 1)
    return;
  scoped_refptr<CSSRule> made = MakeRule(raw[0], 0, true, nullptr);
  if (!made)
    return;
  made->SetParents(parentStyleSheet(), this);
  rules_.push_back(std::move(made));
  Changed();
}

void CSSKeyframesRule::deleteRule(const std::string& select) {
  std::string keys = CSSKeyframeRule::NormalizeKeys(select);
  // Runs from the back, so of several rules with the same key the last one goes, the same one
  // findRule() returns. An invalid `select` gives empty keys, which match nothing because a rule's
  // key is never empty.
  for (size_t i = rules_.size(); i-- > 0;) {
    if (static_cast<CSSKeyframeRule*>(rules_[i].get())->keyText() == keys) {
      rules_[i]->SetParents(nullptr, nullptr);
      rules_.erase(rules_.begin() + i);
      Changed();
      return;
    }
  }
}

CSSKeyframeRule* CSSKeyframesRule::findRule(const std::string& select) const {
  std::string keys = CSSKeyframeRule::NormalizeKeys(select);
  for (size_t i = rules_.size(); i-- > 0;) {
    auto* rule = static_cast<CSSKeyframeRule*>(rules_[i].get());
    // Keys are compared as normalized text, so "from" finds "0%", but "0%, 50%" does not find
    // "50%, 0%".
    if (!keys.empty() && rule->keyText() == keys)
      return rule;
  }
  return nullptr;
}

// --- import

scoped_refptr<MediaList> CSSImportRule::media() {
  scoped_refptr<CSSImportRule> self(this);
  // An import's media is read only here: the engine fetched the sheet
  // with the media it was written with.
  return base::MakeRefCounted<MediaList>(
      self, [self] { return self->media_; }, [](const std::string&) {});
}

// --- parsing and lists

CSSRuleVector CSSRuleParser::ParseList(std::string_view text, int depth) {
  return ParseListIn(text, depth, false);
}

scoped_refptr<CSSRule> CSSRuleParser::ParseOne(std::string_view text,
                                               bool in_group, int depth,
                                               std::string* error) {
  std::string clean = StripComments(text);
  bool garbage = false;
  std::vector<RawRule> raw = SplitRules(clean, &garbage);
  // ParseList() drops leftovers, but here they refuse the text: "a {} }" holds one rule and a
  // stray brace, and so fails.
  if (raw.size() != 1 || garbage) {
    if (error)
      *error = raw.empty() ? "Failed to parse the rule '" + std::string(text) + "'."
                           : "Failed to parse the rule: more than one rule given.";
    return nullptr;
  }

  scoped_refptr<CSSRule> rule = MakeRule(raw[0], depth, false, error);
  if (!rule && error)
    *error = "Failed to parse the rule '" + std::string(text) + "'.";
  return rule;
}

// Checks the index, then the syntax, then the position, and throws for the first that fails.
// `rules` is changed only after all have passed; 0 is returned on failure, so callers must look at
// `es` to tell it from index 0.
unsigned InsertRuleInto(CSSRuleVector& rules, const std::string& text,
                        unsigned index, CSSStyleSheet* sheet, CSSRule* parent,
                        bool in_group, int depth, ExceptionState& es) {
  // An index equal to the size is allowed and appends.
  if (index > rules.size()) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The index provided (" + std::to_string(index) +
                             ") is larger than the maximum index (" +
                             std::to_string(rules.size()) + ").");
    return 0;
  }
  std::string error;
  scoped_refptr<CSSRule> rule =
      CSSRuleParser::ParseOne(text, in_group, depth, &error);
  if (!rule) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError, error);
    return 0;
  }
  // @import (and @charset) stand before every other rule, @namespace
  // before all but those.
  unsigned short type = rule->type();
  if (in_group && (type == CSSRule::kImport || type == CSSRule::kCharset ||
                   type == CSSRule::kNamespace)) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "This rule cannot be inserted inside a group rule.");
    return 0;
  }
  auto is_head = [](const CSSRule& r) {
    return r.type() == CSSRule::kImport || r.type() == CSSRule::kCharset;
  };
  bool order_ok = true;
  // With the list @import, @namespace, style: a new @import may go at 0 or 1, but not at 2, as
  // rules[1] is no head rule.
  if (type == CSSRule::kImport || type == CSSRule::kCharset) {
    for (unsigned i = 0; i < index; ++i)
      order_ok = order_ok && is_head(*rules[i]);
  } else {
    // Looks at what would follow the new rule. In the same list a style rule at 1 is refused
    // because rules[1] is a @namespace, while at 2 or 3 it is accepted.
    for (unsigned i = index; i < rules.size(); ++i) {
      order_ok = order_ok && !is_head(*rules[i]) &&
                 (type == CSSRule::kNamespace ||
                  rules[i]->type() != CSSRule::kNamespace);
    }
  }
  if (!order_ok) {
    es.ThrowDOMException(DOMExceptionCode::kHierarchyRequestError,
                         "Failed to insert the rule.");
    return 0;
  }
  // Has to come before the insert, which moves `rule` away and leaves it null.
  rule->SetParents(sheet, parent);
  rules.insert(rules.begin() + index, std::move(rule));
  return index;
}

// The empty case in the message avoids 0 - 1, which would wrap to a huge unsigned number.
void DeleteRuleFrom(CSSRuleVector& rules, unsigned index, ExceptionState& es) {
  if (index >= rules.size()) {
    es.ThrowDOMException(DOMExceptionCode::kIndexSizeError,
                         "The index provided (" + std::to_string(index) +
                             ") is larger than the maximum index (" +
                             std::to_string(rules.empty() ? 0 : rules.size() - 1) +
                             ").");
    return;
  }
  // Unlinked before the erase, which drops the list's reference: a rule that script still holds
  // then reports no parent and no sheet.
  rules[index]->SetParents(nullptr, nullptr);
  rules.erase(rules.begin() + index);
}

// Newlines go between rules, with none after the last, so callers add their own around the result.
std::string JoinRules(const CSSRuleVector& rules, const std::string& indent) {
  std::string out;
  for (const auto& rule : rules) {
    if (!out.empty())
      out.push_back('\n');
    out += indent.empty() ? rule->cssText() : Indented(rule->cssText(), indent);
  }
  return out;
}

}  // namespace blink
