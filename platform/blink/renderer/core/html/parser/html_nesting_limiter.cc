#include "blink/renderer/core/html/parser/html_nesting_limiter.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "base/strings/string_util.h"
#include "blink/renderer/core/dom/dom_strings.h"

namespace blink {

namespace {

// What the tree builder does with an element of a name, as far as the
// depth of its stack goes.
enum Property : uint32_t {
  kVoid = 1 << 0,
  // Text up to its end tag (outside foreign content).
  kRawText = 1 << 1,
  // Its start tag ends an open p.
  kClosesP = 1 << 2,
  // Its start tag leaves foreign content.
  kBreakout = 1 << 3,
  // Scope checks stop at it (an HTML element).
  kScope = 1 << 4,
  // Scope checks stop at it, and HTML goes on inside it (a foreign one).
  kIntegration = 1 << 5,
  // "Special" (an end tag of an ordinary element stops there), but the
  // search for an open li, dd or dt goes on past it.
  kSpecial = 1 << 6,
  kListBarrier = 1 << 7,
  kHeading = 1 << 8,
  // A marker in the list of active formatting elements.
  kMarker = 1 << 9,
  kFormatting = 1 << 10,
  // Ending it early would change how what follows parses (the parser's
  // mode changes with it); scope checks stop at it or near it anyway.
  kKeptOpen = 1 << 11,
};

struct NameProperties {
  std::initializer_list<const char*> names;
  uint32_t properties;
};

const NameProperties kProperties[] = {
    {{"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame",
      "hr", "image", "img", "input", "keygen", "link", "meta", "param",
      "source", "track", "wbr"},
     kVoid},
    {{"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
      "noframes"},
     kRawText},
    {{"address", "article", "aside", "blockquote", "center", "details",
      "dialog", "dir", "div", "dl", "fieldset", "figcaption", "figure",
      "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
      "hgroup", "hr", "li", "dd", "dt", "listing", "main", "menu", "nav",
      "ol", "p", "plaintext", "pre", "section", "summary", "table", "ul",
      "xmp"},
     kClosesP},
    {{"b",  "big",  "blockquote", "body", "br",  "center", "code", "dd",
      "div", "dl", "dt", "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6",
      "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol",
      "p", "pre", "ruby", "s", "small", "span", "strong", "strike", "sub",
      "sup", "table", "tt", "u", "ul", "var"},
     kBreakout},
    {{"applet", "caption", "html", "table", "td", "th", "marquee", "object",
      "template"},
     kScope},
    {{"mi", "mo", "mn", "ms", "mtext", "annotation-xml", "foreignobject",
      "desc", "title"},
     kIntegration},
    {{"address", "applet", "article", "aside", "blockquote", "button",
      "caption", "center", "colgroup", "dd", "details", "dir", "div", "dl",
      "dt", "fieldset", "figcaption", "figure", "footer", "form", "frameset",
      "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "html",
      "iframe", "li", "listing", "main", "marquee", "menu", "nav", "noembed",
      "noframes", "noscript", "object", "ol", "p", "plaintext", "pre",
      "script", "section", "select", "style", "summary", "table", "tbody",
      "td", "template", "textarea", "tfoot", "th", "thead", "title", "tr",
      "ul", "xmp"},
     kSpecial},
    {{"applet", "button", "caption", "center", "colgroup", "details", "dir",
      "dl", "fieldset", "figcaption", "figure", "footer", "form", "frameset",
      "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "html",
      "iframe", "listing", "main", "marquee", "menu", "nav", "noembed",
      "noframes", "noscript", "object", "ol", "plaintext", "pre", "script",
      "section", "select", "style", "summary", "table", "tbody", "td",
      "template", "textarea", "tfoot", "th", "thead", "title", "tr", "ul",
      "xmp", "article", "aside", "blockquote"},
     kListBarrier},
    {{"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading},
    {{"applet", "marquee", "object", "template", "td", "th", "caption"},
     kMarker},
    {{"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small",
      "strike", "strong", "tt", "u"},
     kFormatting},
    {{"applet", "caption", "colgroup", "marquee", "object", "optgroup",
      "option", "select", "table", "tbody", "td", "template", "tfoot", "th",
      "thead", "tr", "noscript"},
     kKeptOpen},
};

class Limiter {
 public:
  Limiter(std::string_view markup, size_t limit)
      : markup_(markup), limit_(limit) {
    for (const NameProperties& group : kProperties) {
      for (const char* name : group.names)
        properties_[Intern(name)] |= group.properties;
    }
    ids_.a_ = Intern("a");
    ids_.body_ = Intern("body");
    ids_.button_ = Intern("button");
    ids_.caption_ = Intern("caption");
    ids_.colgroup_ = Intern("colgroup");
    ids_.dd_ = Intern("dd");
    ids_.dt_ = Intern("dt");
    ids_.form_ = Intern("form");
    ids_.frameset_ = Intern("frameset");
    ids_.head_ = Intern("head");
    ids_.html_ = Intern("html");
    ids_.input_ = Intern("input");
    ids_.keygen_ = Intern("keygen");
    ids_.li_ = Intern("li");
    ids_.math_ = Intern("math");
    ids_.nobr_ = Intern("nobr");
    ids_.optgroup_ = Intern("optgroup");
    ids_.option_ = Intern("option");
    ids_.p_ = Intern("p");
    ids_.plaintext_ = Intern("plaintext");
    ids_.script_ = Intern("script");
    ids_.select_ = Intern("select");
    ids_.style_ = Intern("style");
    ids_.svg_ = Intern("svg");
    ids_.table_ = Intern("table");
    ids_.tbody_ = Intern("tbody");
    ids_.td_ = Intern("td");
    ids_.template_ = Intern("template");
    ids_.textarea_ = Intern("textarea");
    ids_.tfoot_ = Intern("tfoot");
    ids_.th_ = Intern("th");
    ids_.thead_ = Intern("thead");
    ids_.tr_ = Intern("tr");
  }

  std::optional<std::string> Run() {
    size_t i = 0;
    const size_t n = markup_.size();
    while (i < n && !plaintext_) {
      size_t lt = markup_.find('<', i);
      if (lt == std::string_view::npos)
        break;
      i = lt + 1;
      if (i >= n)
        break;
      char c = markup_[i];
      if (c == '!') {
        i = SkipMarkupDeclaration(lt);
      } else if (c == '?') {
        i = SkipTo(">", lt + 2);
      } else if (c == '/') {
        if (lt + 2 < n && base::IsAsciiAlpha(markup_[lt + 2])) {
          Tag tag = ReadTag(lt + 2);
          if (tag.end == std::string_view::npos)
            break;
          EndTag(tag.name, lt, tag.end);
          i = tag.end;
        } else {
          i = SkipTo(">", lt + 2);
        }
      } else if (base::IsAsciiAlpha(c)) {
        Tag tag = ReadTag(lt + 1);
        if (tag.end == std::string_view::npos)
          break;
        bool raw = StartTag(tag.name, tag.self_closing, lt);
        i = tag.end;
        if (raw)
          i = SkipRawText(tag.name, i);
      }
    }
    if (!changed_)
      return std::nullopt;
    out_.append(markup_.substr(copied_));
    return std::move(out_);
  }

 private:
  struct Open {
    uint32_t name;
    bool foreign;
    // Whether gumbo has it open too (false once ended early here).
    bool in_gumbo;
    // Left the stack from the middle (a formatting element the adoption
    // agency moved); its place is kept so that indices stay valid.
    bool dead;
    // The nearest entries at or below this one (or -1) that scope
    // checks stop at: scope, button scope, the search for list items,
    // markers, special elements.
    int scope;
    int button_scope;
    int list_barrier;
    int marker;
    int special;
  };

  // The names the tree builder treats apart.
  struct Ids {
    uint32_t a_, body_, button_, caption_, colgroup_, dd_, dt_, form_,
        frameset_, head_, html_, input_, keygen_, li_, math_, nobr_,
        optgroup_, option_, p_, plaintext_, script_, select_, style_, svg_,
        table_, tbody_, td_, template_, textarea_, tfoot_, th_, thead_, tr_;
  };

  struct Tag {
    uint32_t name = 0;
    bool self_closing = false;
    // Just past its '>' (npos: the markup ends inside the tag, which
    // gumbo drops).
    size_t end = std::string_view::npos;
  };

  uint32_t Intern(std::string_view name) {
    auto [it, added] = ids_by_name_.try_emplace(std::string(name),
                                        static_cast<uint32_t>(names_.size()));
    if (added) {
      names_.emplace_back(name);
      properties_.push_back(0);
      positions_.emplace_back();
    }
    return it->second;
  }

  size_t SkipTo(std::string_view what, size_t from) {
    size_t at = markup_.find(what, from);
    return at == std::string_view::npos ? markup_.size() : at + what.size();
  }

  size_t SkipMarkupDeclaration(size_t lt) {
    std::string_view rest = markup_.substr(lt);
    if (rest.substr(0, 4) == "<!--") {
      if (rest.substr(0, 5) == "<!-->")
        return lt + 5;
      if (rest.substr(0, 6) == "<!--->")
        return lt + 6;
      size_t end = markup_.find("-->", lt + 4);
      size_t bang = markup_.find("--!>", lt + 4);
      if (bang < end)
        return bang + 4;
      return end == std::string_view::npos ? markup_.size() : end + 3;
    }
    if (CurrentIsForeign() && rest.substr(0, 9) == "<![CDATA[")
      return SkipTo("]]>", lt + 9);
    return SkipTo(">", lt + 2);
  }

  // A tag's name from `at`, then its attributes up to the '>'.
  Tag ReadTag(size_t at) {
    Tag tag;
    const size_t n = markup_.size();
    std::string name;
    size_t i = at;
    while (i < n && !IsHTMLSpace(markup_[i]) && markup_[i] != '/' &&
           markup_[i] != '>')
      name.push_back(base::ToLowerASCII(markup_[i++]));
    tag.name = Intern(name);
    // Quotes delimit only values; a '/' right before the '>' makes the
    // tag self-closing unless it ends an unquoted value.
    bool in_unquoted = false;
    bool expect_value = false;
    while (i < n) {
      char c = markup_[i];
      if (c == '>') {
        tag.end = i + 1;
        tag.self_closing =
            !in_unquoted && i > at && markup_[i - 1] == '/';
        return tag;
      }
      if (in_unquoted) {
        if (IsHTMLSpace(c))
          in_unquoted = false;
        ++i;
        continue;
      }
      if (expect_value) {
        if (IsHTMLSpace(c)) {
          ++i;
          continue;
        }
        expect_value = false;
        if (c == '"' || c == '\'') {
          size_t close = markup_.find(c, i + 1);
          if (close == std::string_view::npos)
            return tag;
          i = close + 1;
          continue;
        }
        in_unquoted = true;
        ++i;
        continue;
      }
      if (c == '=')
        expect_value = true;
      ++i;
    }
    return tag;
  }

  // From `from` (just past the start tag) to the '<' of its end tag.
  size_t SkipRawText(uint32_t name, size_t from) {
    const std::string& text = names_[name];
    const size_t n = markup_.size();
    for (size_t i = markup_.find("</", from); i != std::string_view::npos;
         i = markup_.find("</", i + 2)) {
      size_t after = i + 2 + text.size();
      if (after > n)
        break;
      bool same = true;
      for (size_t k = 0; k < text.size() && same; ++k)
        same = base::ToLowerASCII(markup_[i + 2 + k]) == text[k];
      if (same && (after == n || IsHTMLSpace(markup_[after]) ||
                   markup_[after] == '/' || markup_[after] == '>'))
        return i;
    }
    return n;
  }

  int Nearest(uint32_t name) const {
    const std::vector<int>& at = positions_[name];
    return at.empty() ? -1 : at.back();
  }
  const Open* Top() const { return open_.empty() ? nullptr : &open_.back(); }
  bool TopIs(uint32_t name) const { return Top() && Top()->name == name; }
  bool CurrentIsForeign() const {
    const Open* top = Top();
    return top && top->foreign && !(properties_[top->name] & kIntegration);
  }

  void Emit(size_t at, size_t resume, const std::string& text) {
    out_.append(markup_.substr(copied_, at - copied_));
    out_ += text;
    copied_ = resume;
    changed_ = true;
  }

  // gumbo's current node: the innermost entry gumbo has open (looked for
  // near the top only; -1 when not found).
  int GumboTop() const {
    int i = static_cast<int>(open_.size()) - 1;
    for (int steps = 0; i >= 0 && steps < 64; --i, ++steps) {
      if (open_[i].in_gumbo)
        return i;
    }
    return -1;
  }

  void Push(uint32_t name, bool foreign, size_t at, bool may_end_top = true,
            bool in_gumbo = true) {
    int current = may_end_top && gumbo_depth_ >= limit_ ? GumboTop() : -1;
    if (current >= 0 && !open_[current].foreign &&
        !(properties_[open_[current].name] & kKeptOpen)) {
      // Deep enough: gumbo's innermost element ends here; the page's own
      // end tag for it comes later and is handled then.
      Emit(at, at, "</" + names_[open_[current].name] + ">");
      open_[current].in_gumbo = false;
      --gumbo_depth_;
    }
    uint32_t p = properties_[name];
    int index = static_cast<int>(open_.size());
    const Open* below = Top();
    auto nearest = [&](bool is, int Open::*field) {
      return is ? index : below ? below->*field : -1;
    };
    bool scope = foreign ? (p & kIntegration) : (p & kScope);
    Open entry{name,
               foreign,
               in_gumbo,
               false,
               nearest(scope, &Open::scope),
               nearest(scope || (!foreign && name == ids_.button_),
                       &Open::button_scope),
               nearest(foreign ? (p & kIntegration) : (p & kListBarrier),
                       &Open::list_barrier),
               nearest(!foreign && (p & kMarker), &Open::marker),
               nearest(foreign ? (p & kIntegration) : (p & kSpecial),
                       &Open::special)};
    open_.push_back(entry);
    positions_[name].push_back(index);
    if (in_gumbo)
      ++gumbo_depth_;
  }

  void PopTop() {
    const Open& top = open_.back();
    if (!top.dead)
      positions_[top.name].pop_back();
    if (top.in_gumbo)
      --gumbo_depth_;
    open_.pop_back();
  }

  // The adoption agency for the formatting element at `index` (the
  // nearest of its name), with a special element above it: the element
  // leaves the stack and a copy of it stays open (above the special
  // element there; on top here, which is as deep).
  void Adopt(int index, size_t at) {
    Open& formatting = open_[index];
    bool in_gumbo = formatting.in_gumbo;
    positions_[formatting.name].pop_back();
    formatting.dead = true;
    if (in_gumbo) {
      formatting.in_gumbo = false;
      --gumbo_depth_;
    }
    Push(formatting.name, false, at, false, in_gumbo);
  }

  bool SpecialAbove(int index) const { return Top()->special > index; }

  // Pops entries until `index` is popped.
  void PopThrough(int index) {
    while (static_cast<int>(open_.size()) > index)
      PopTop();
  }

  int NearestOf(std::initializer_list<uint32_t> names) const {
    int nearest = -1;
    for (uint32_t name : names)
      nearest = std::max(nearest, Nearest(name));
    return nearest;
  }

  void ClosePInButtonScope() {
    int p = Nearest(ids_.p_);
    if (p >= 0 && p > Top()->button_scope)
      PopThrough(p);
  }

  // Returns whether the element's text up to its end tag is raw.
  bool StartTag(uint32_t name, bool self_closing, size_t at) {
    if (name == ids_.html_ || name == ids_.head_ || name == ids_.body_ ||
        name == ids_.frameset_)
      return false;
    uint32_t p = properties_[name];
    if (CurrentIsForeign()) {
      if (!(p & kBreakout)) {
        if (!self_closing)
          Push(name, true, at);
        return false;
      }
      while (CurrentIsForeign())
        PopTop();
    }
    if (name == ids_.svg_ || name == ids_.math_) {
      if (!self_closing)
        Push(name, true, at);
      return false;
    }
    int select = Nearest(ids_.select_);
    if (select >= 0 && select > Nearest(ids_.template_)) {
      if (name == ids_.select_) {
        PopThrough(select);
        return false;
      }
      if (name == ids_.input_ || name == ids_.keygen_ ||
          name == ids_.textarea_) {
        PopThrough(select);
      } else if (name == ids_.option_ || name == ids_.optgroup_) {
        if (TopIs(ids_.option_))
          PopTop();
        if (name == ids_.optgroup_ && TopIs(ids_.optgroup_))
          PopTop();
        Push(name, false, at);
        return false;
      } else if (name != ids_.script_ && name != ids_.template_ &&
                 name != ids_.style_) {
        // Ignored inside a select.
        return false;
      }
    }

    if (p & kVoid)
      return false;

    if (name == ids_.caption_ || name == ids_.colgroup_ ||
        name == ids_.tbody_ || name == ids_.thead_ || name == ids_.tfoot_ ||
        name == ids_.tr_ || name == ids_.td_ || name == ids_.th_) {
      int table = Nearest(ids_.table_);
      // Outside a table the parser ignores them.
      if (table < 0)
        return false;
      if (name == ids_.tr_ || name == ids_.td_ || name == ids_.th_) {
        int row = Nearest(ids_.tr_);
        int section = NearestOf({ids_.tbody_, ids_.thead_, ids_.tfoot_});
        if (name != ids_.tr_ && row > table) {
          PopThrough(row + 1);
        } else {
          if (section > table) {
            PopThrough(section + 1);
          } else {
            PopThrough(table + 1);
            Push(ids_.tbody_, false, at, false);
          }
          if (name != ids_.tr_)
            Push(ids_.tr_, false, at, false);
        }
      } else {
        PopThrough(table + 1);
      }
      Push(name, false, at);
      return false;
    }
    if (name == ids_.table_) {
      int table = Nearest(ids_.table_);
      if (table >= 0 && table > NearestOf({ids_.td_, ids_.th_, ids_.caption_}))
        PopThrough(table);
    }

    if (p & kClosesP)
      ClosePInButtonScope();
    if (name == ids_.li_) {
      int item = Nearest(ids_.li_);
      if (item >= 0 && item > Top()->list_barrier)
        PopThrough(item);
    } else if (name == ids_.dd_ || name == ids_.dt_) {
      int item = NearestOf({ids_.dd_, ids_.dt_});
      if (item >= 0 && item > Top()->list_barrier)
        PopThrough(item);
    } else if ((p & kHeading) && Top() && (properties_[Top()->name] & kHeading)) {
      PopTop();
    } else if (name == ids_.button_) {
      int button = Nearest(name);
      if (button >= 0 && button > Top()->scope)
        PopThrough(button);
    } else if (name == ids_.a_ || name == ids_.nobr_) {
      int same = Nearest(name);
      if (same >= 0 && same > Top()->marker) {
        if (SpecialAbove(same))
          Adopt(same, at);
        else
          PopThrough(same);
      }
    } else if (name == ids_.form_) {
      // A form inside a form is dropped.
      if (Nearest(name) >= 0)
        return false;
    } else if (name == ids_.option_ || name == ids_.optgroup_) {
      if (TopIs(ids_.option_))
        PopTop();
    }
    Push(name, false, at);
    if (name == ids_.plaintext_)
      plaintext_ = true;
    return p & kRawText;
  }

  void EndTag(uint32_t name, size_t begin, size_t end) {
    int target = Nearest(name);
    if (target < 0)
      return;
    const Open& top = open_.back();
    uint32_t p = properties_[name];
    if (!open_[target].foreign) {
      if ((p & kFormatting) && SpecialAbove(target)) {
        // gumbo has the element or not; either way it adopts what it has.
        if (!open_[target].in_gumbo)
          Emit(begin, end, "");
        Adopt(target, begin);
        return;
      }
      // Past an element that stops it, the tree builder ignores the tag.
      if ((p & kSpecial) ? target <= top.scope : target <= top.special)
        return;
    }
    if (!open_[target].in_gumbo) {
      // gumbo ended this element already: the tag ends what gumbo has open
      // in its place, or nothing.
      int current = GumboTop();
      if (current > target)
        Emit(begin, end, "</" + names_[open_[current].name] + ">");
      else
        Emit(begin, end, "");
    }
    PopThrough(target);
  }

  std::string_view markup_;
  const size_t limit_;
  std::unordered_map<std::string, uint32_t> ids_by_name_;
  std::vector<std::string> names_;
  Ids ids_;
  std::vector<uint32_t> properties_;
  // Per name, where entries of that name are on the stack.
  std::vector<std::vector<int>> positions_;
  std::vector<Open> open_;
  size_t gumbo_depth_ = 0;
  bool plaintext_ = false;
  std::string out_;
  size_t copied_ = 0;
  bool changed_ = false;
};

}  // namespace

std::optional<std::string> BoundNesting(std::string_view markup,
                                        size_t limit) {
  // Fewer tags than that cannot nest that deep (every fragment a script
  // sets, nearly every page).
  if (static_cast<size_t>(std::count(markup.begin(), markup.end(), '<')) <
      limit)
    return std::nullopt;
  return Limiter(markup, limit).Run();
}

}  // namespace blink
