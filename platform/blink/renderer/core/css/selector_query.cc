/*
 * Parses CSS selector text into a tree of complex, compound and simple selectors and tests DOM
 * elements against it. Parser builds the tree by recursive descent. The Match functions then walk
 * it right to left, starting at the tested element and following combinators to ancestors and
 * earlier siblings. A MatchContext handed down by reference carries what one test depends on: the
 * scope, the :nth-child() cache, the pseudo-element being styled and the :has() anchor.
 * Specificity and the dynamic check read the same tree without an element.
 */
#include "blink/renderer/core/css/selector_query.h"

#include <algorithm>
#include <list>
#include <unordered_map>
#include <map>
#include <optional>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/forms/validity_state.h"

namespace blink {

// In selector text: [a] for kExists, then =, ~=, |=, ^=, $= and *= in this order.
enum class AttrOp { kExists, kEquals, kIncludes, kDash, kPrefix, kSuffix, kContains };
// A space, >, + and ~. They read from the left compound to the right one, but matching follows
// them backwards: for kAdjacent it looks at the previous sibling.
enum class Combinator { kDescendant, kChild, kAdjacent, kSibling };
// kPseudoElement stands for every accepted pseudo-element; SimpleSelector::name_lower says which
// one.
enum class Pseudo {
  kNot, kIs, kWhere, kFirstChild, kLastChild, kOnlyChild, kNthChild,
  kNthLastChild, kNthOfType, kNthLastOfType, kFirstOfType, kLastOfType,
  kOnlyOfType, kEmpty, kRoot, kChecked, kDisabled, kEnabled, kScope, kHover,
  kFocus, kFocusWithin, kFocusVisible, kActive, kLink, kAnyLink, kDefined,
  kRequired, kOptional, kReadOnly, kReadWrite, kPseudoElement, kHas,
  kValid, kInvalid, kUserInvalid, kFullscreen,
};

// One flat record for all kinds of simple selector. The kind, and for kPseudo also the pseudo
// field, decides which of the other members mean something; the rest keep their defaults.
struct SimpleSelector {
  enum class Kind { kType, kUniversal, kId, kClass, kAttribute, kPseudo };
  explicit SimpleSelector(Kind k) : kind(k) {}
  Kind kind;
  std::string name;       // tag, id, class, attribute name
  // Filled for types and attributes, which HTML elements compare in lower case, and for
  // pseudo-elements and pseudo-classes without arguments. Ids and classes leave it empty and are
  // matched by name.
  std::string name_lower;
  std::string value;      // attribute value
  AttrOp op = AttrOp::kExists;
  bool case_insensitive = false;
  Pseudo pseudo = Pseudo::kFirstChild;
  // 2n+1 is stored as a = 2, b = 1, and a plain 3 as a = 0, b = 3.
  int a = 0, b = 0;       // an+b
  std::vector<std::unique_ptr<ComplexSelector>> list;  // :not(), :is(), of S
};

// Conditions on one and the same element, all of which must hold. They stay in source order, so a
// type or * comes first.
struct CompoundSelector {
  std::vector<SimpleSelector> simples;
};

// "a > b + c" becomes the compounds a, b, c with the combinators kChild, kAdjacent. The last
// compound is the subject, the element that a match is about. A parsed selector has at least one
// compound, which the matching code relies on when it takes size() - 1 or back().
struct ComplexSelector {
  // Left to right; combinators[i] joins compounds[i] and compounds[i + 1].
  std::vector<CompoundSelector> compounds;
  std::vector<Combinator> combinators;
  // Inside :has(): how compounds[0] stands to the element :has() tests.
  Combinator leading = Combinator::kDescendant;
};

namespace {

// --- parsing -------------------------------------------------------------------

class Parser {
 public:
  // Keeps a view, so the text must outlive the parser. The tree does not refer to it, as names and
  // values are copied into strings.
  explicit Parser(std::string_view s) : s_(s) {}

  // Reads selectors separated by commas and stops at the first character that cannot continue the
  // list, such as the ")" of an enclosing :not(). It does not demand the end of the text; the
  // caller checks what follows. With relative set, for :has(), a selector may begin with a
  // combinator.
  bool ParseList(std::vector<std::unique_ptr<ComplexSelector>>& out,
                 bool forgiving, int nesting, bool relative = false) {
    // Arguments such as :not(:is(...)) come back here one level deeper. The limit bounds this
    // recursion, and with it the later recursion of matching and specificity over the same nested
    // lists.
    if (nesting > SelectorQuery::kMaxNesting)
      return Fail("selector nested too deeply");
    while (true) {
      SkipWhitespace();
      auto complex = std::make_unique<ComplexSelector>();
      size_t start = pos_;
      if (relative) {
        char c = Peek();
        if (c == '>' || c == '+' || c == '~') {
          complex->leading = c == '>'   ? Combinator::kChild
                             : c == '+' ? Combinator::kAdjacent
                                        : Combinator::kSibling;
          ++pos_;
          SkipWhitespace();
        }
      }
      if (!ParseComplex(*complex, nesting)) {
        if (!forgiving)
          return false;
        // Forgiving lists (:is/:where) drop what they cannot parse.
        error_.clear();
        // The failed parse may have stopped inside parentheses, so skipping has to start over from
        // the beginning of the item. In ":is(a, :foo(b, c), d)" the failure comes just after
        // ":foo("; skipping from there would end at the comma after b and take c for an item. From
        // the start the whole of ":foo(b, c)" is passed over, leaving a and d.
        pos_ = start;
        SkipToListEnd();
      } else {
        out.push_back(std::move(complex));
      }
      SkipWhitespace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      // A forgiving list can end up empty, as for ":is()". That is a successful parse of something
      // that matches no element.
      return true;
    }
  }

  bool AtEnd() {
    SkipWhitespace();
    return pos_ >= s_.size();
  }
  // NUL stands for the end of the text, which lets callers compare characters without a range
  // check.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool Consume(char c) {
    if (Peek() != c)
      return false;
    ++pos_;
    return true;
  }
  const std::string& error() const { return error_; }
  // Keeps the first reason, which comes from the innermost failure, as callers further out may add
  // vaguer ones while unwinding. Code that recovers from a failure has to clear error_, or the old
  // reason would hide a later one. Returns false so that it can be used in a return statement.
  bool Fail(const std::string& why) {
    if (error_.empty())
      error_ = why;
    return false;
  }

 private:
  void SkipWhitespace() {
    while (pos_ < s_.size() && (IsHTMLSpace(s_[pos_])))
      ++pos_;
  }

  // Moves to the comma or closing bracket that ends the current item, without consuming it. Commas
  // and brackets inside nested pairs are passed over by counting the depth.
  void SkipToListEnd() {
    int depth = 0;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '(' || c == '[')
        ++depth;
      else if (c == ')' || c == ']') {
        if (depth == 0)
          return;
        --depth;
      } else if (c == ',' && depth == 0) {
        return;
      }
      ++pos_;
    }
  }

  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so non-ASCII names are accepted byte
  // by byte without decoding. The parameter is unsigned because a plain char may be negative there
  // and fail the comparison.
  static bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c >= 0x80;
  }
  static bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-';
  }

  // An escape after the backslash: hex digits (and one space) or a char.
  bool ParseEscape(std::string& out) {
    if (pos_ >= s_.size())
      return Fail("bad escape");
    if (isxdigit(static_cast<unsigned char>(s_[pos_]))) {
      uint32_t cp = 0;
      int n = 0;
      // At most six digits belong to the escape, which also keeps cp within 32 bits; a seventh
      // digit is an ordinary character of the name.
      while (n < 6 && pos_ < s_.size() &&
             isxdigit(static_cast<unsigned char>(s_[pos_]))) {
        cp = cp * 16 + static_cast<uint32_t>(
                           std::stoi(std::string(1, s_[pos_]), nullptr, 16));
        ++pos_;
        ++n;
      }
      // The space ends the number and is not part of the name: "\31 23" gives "123", whereas
      // "\3123" would be the single character U+3123.
      if (pos_ < s_.size() && IsHTMLSpace(s_[pos_]))
        ++pos_;
      // Zero, surrogates and values beyond Unicode have no valid UTF-8 form here and become
      // U+FFFD, the replacement character.
      if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
      AppendUtf8(out, cp);
      return true;
    }
    if (s_[pos_] == '\n')
      return Fail("bad escape");
    out.push_back(s_[pos_++]);
    return true;
  }

  // Reads a name with its escapes resolved. It may start with a letter, "_", a non-ASCII byte, an
  // escape, one "-" before any of these, or "--"; a digit cannot start it, so "-5" is refused.
  // When no name starts here pos_ is put back, but after a bad escape it is not, so callers that
  // merely try for a name save the position themselves.
  bool ParseIdent(std::string& out) {
    out.clear();
    size_t start = pos_;
    if (Peek() == '-') {
      out.push_back('-');
      ++pos_;
    }
    if (Peek() == '-') {
      out.push_back('-');
      ++pos_;
    } else if (pos_ < s_.size() && s_[pos_] == '\\') {
      ++pos_;
      if (!ParseEscape(out))
        return false;
    } else if (pos_ < s_.size() &&
               IsNameStart(static_cast<unsigned char>(s_[pos_]))) {
      out.push_back(s_[pos_++]);
    } else {
      pos_ = start;
      return Fail("expected an identifier");
    }
    while (pos_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '\\') {
        ++pos_;
        if (!ParseEscape(out))
          return false;
      } else if (IsNameChar(c)) {
        out.push_back(static_cast<char>(c));
        ++pos_;
      } else {
        break;
      }
    }
    return true;
  }

  // Expects pos_ at the opening quote, and takes whichever quote that is as the closing one; the
  // other kind is ordinary text inside.
  bool ParseString(std::string& out) {
    char quote = s_[pos_++];
    out.clear();
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == quote)
        return true;
      if (c == '\\') {
        // A backslash before a line break continues the string on the next line and adds nothing
        // to the value.
        if (pos_ < s_.size() && s_[pos_] == '\n') {
          ++pos_;
          continue;
        }
        if (!ParseEscape(out))
          return false;
        continue;
      }
      if (c == '\n')
        return Fail("unterminated string");
      out.push_back(c);
    }
    // An unterminated string at the end is accepted, as CSS does.
    return true;
  }

  // Reads compounds joined by combinators until something follows that cannot be a combinator. On
  // failure `complex` may be partly filled, and callers drop it.
  bool ParseComplex(ComplexSelector& complex, int nesting) {
    CompoundSelector first;
    if (!ParseCompound(first, nesting))
      return false;
    complex.compounds.push_back(std::move(first));
    while (true) {
      // White space may be the descendant combinator, may surround another one, or may just trail.
      // So it is skipped first and judged by what comes next: in "a > b" it means nothing, in "a
      // b" it is the combinator, and before ",", ")" or the end it is handed back.
      size_t before = pos_;
      SkipWhitespace();
      bool had_space = pos_ > before;
      char c = Peek();
      Combinator comb;
      if (c == '>') {
        comb = Combinator::kChild;
        ++pos_;
      } else if (c == '+') {
        comb = Combinator::kAdjacent;
        ++pos_;
      } else if (c == '~') {
        comb = Combinator::kSibling;
        ++pos_;
      } else if (had_space && c != ',' && c != ')' && c != '\0') {
        comb = Combinator::kDescendant;
      } else {
        pos_ = before;
        return true;
      }
      SkipWhitespace();
      // MatchFrom() and MatchThrough() recurse once per compound, so this cap also limits their
      // stack depth.
      if (complex.compounds.size() >= SelectorQuery::kMaxCompounds)
        return Fail("selector too long");
      CompoundSelector next;
      if (!ParseCompound(next, nesting))
        return false;
      // Pushed along with the compound behind it, which keeps combinators exactly one shorter than
      // compounds.
      complex.combinators.push_back(comb);
      complex.compounds.push_back(std::move(next));
    }
  }

  // Reads what applies to one element: an optional type or *, then any run of #id, .class,
  // [attribute] and :pseudo with no space between. A type can stand only in front, since a name
  // further on would be read as part of the name before it or end the compound.
  bool ParseCompound(CompoundSelector& compound, int nesting) {
    bool any = false;
    // Type or universal first.
    if (Peek() == '*') {
      ++pos_;
      compound.simples.emplace_back(SimpleSelector::Kind::kUniversal);
      any = true;
    } else if (Peek() == '\\' || Peek() == '-' ||
               IsNameStart(static_cast<unsigned char>(Peek()))) {
      SimpleSelector type(SimpleSelector::Kind::kType);
      if (!ParseIdent(type.name))
        return false;
      // Both spellings are kept because the parser cannot know whether an HTML element or, say, an
      // SVG one will be tested.
      type.name_lower = AsciiLower(type.name);
      compound.simples.push_back(std::move(type));
      any = true;
    }
    // Catches both "ns|a" and "|a" and gives a clearer reason than the caller's general one.
    if (Peek() == '|')
      return Fail("namespaces are not supported");
    while (true) {
      char c = Peek();
      if (c == '#') {
        ++pos_;
        SimpleSelector id(SimpleSelector::Kind::kId);
        if (!ParseIdent(id.name))
          return false;
        compound.simples.push_back(std::move(id));
      } else if (c == '.') {
        ++pos_;
        SimpleSelector cls(SimpleSelector::Kind::kClass);
        if (!ParseIdent(cls.name))
          return false;
        compound.simples.push_back(std::move(cls));
      } else if (c == '[') {
        ++pos_;
        SimpleSelector attr(SimpleSelector::Kind::kAttribute);
        if (!ParseAttribute(attr))
          return false;
        compound.simples.push_back(std::move(attr));
      } else if (c == ':') {
        ++pos_;
        SimpleSelector pseudo(SimpleSelector::Kind::kPseudo);
        if (!ParsePseudo(pseudo, nesting))
          return false;
        compound.simples.push_back(std::move(pseudo));
      } else {
        break;
      }
      any = true;
    }
    if (!any)
      return Fail("expected a selector");
    return true;
  }

  // Starts after the "[" and consumes the "]". An unquoted value has to be an identifier, so [a=b]
  // parses, while [a=5] fails and needs quotes.
  bool ParseAttribute(SimpleSelector& attr) {
    SkipWhitespace();
    if (!ParseIdent(attr.name))
      return false;
    attr.name_lower = AsciiLower(attr.name);
    SkipWhitespace();
    char c = Peek();
    if (c == ']') {
      ++pos_;
      attr.op = AttrOp::kExists;
      return true;
    }
    if (c == '=') {
      attr.op = AttrOp::kEquals;
      ++pos_;
    } else {
      static const struct {
        char c;
        AttrOp op;
      } kOps[] = {{'~', AttrOp::kIncludes}, {'|', AttrOp::kDash},
                  {'^', AttrOp::kPrefix},   {'$', AttrOp::kSuffix},
                  {'*', AttrOp::kContains}};
      bool found = false;
      for (const auto& op : kOps) {
        // The two characters are checked together, so that a lone "~" or "|" after the name, as in
        // [ns|a], is an error.
        if (c == op.c && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') {
          attr.op = op.op;
          pos_ += 2;
          found = true;
          break;
        }
      }
      if (!found)
        return Fail("bad attribute selector");
    }
    SkipWhitespace();
    if (Peek() == '"' || Peek() == '\'') {
      if (!ParseString(attr.value))
        return false;
    } else if (!ParseIdent(attr.value)) {
      return false;
    }
    SkipWhitespace();
    // The "i" flag asks for a comparison without ASCII case. "s" is accepted too and leaves the
    // default, an exact comparison.
    if (Peek() == 'i' || Peek() == 'I') {
      attr.case_insensitive = true;
      ++pos_;
    } else if (Peek() == 's' || Peek() == 'S') {
      ++pos_;
    }
    SkipWhitespace();
    if (!Consume(']'))
      return Fail("expected ]");
    return true;
  }

  // Reads the step and offset into sel.a and sel.b, leaving an "of" clause to ParsePseudo(). For
  // example, "odd" gives 2 and 1, "-n+3" gives -1 and 3, "n" gives 1 and 0, and "5" gives 0 and 5.
  bool ParseNth(SimpleSelector& sel) {
    SkipWhitespace();
    // odd | even | an+b | b
    std::string word;
    size_t start = pos_;
    auto read_int = [&](int& value) {
      size_t digits = pos_;
      long long v = 0;
      while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) {
        v = v * 10 + (s_[pos_] - '0');
        // Clamping at each digit keeps v in range however many digits follow. It also leaves room
        // for the subtraction in NthMatches(), since b stays within a thousand million either way.
        if (v > 1000000000)
          v = 1000000000;
        ++pos_;
      }
      value = static_cast<int>(v);
      return pos_ > digits;
    };
    // Trying a name first is how odd and even are found. It also swallows text such as "n-1" or
    // "-n", which are valid identifiers, so anything else is rewound and read again by character.
    if (ParseIdent(word)) {
      std::string lower = AsciiLower(word);
      if (lower == "odd") {
        sel.a = 2;
        sel.b = 1;
        return true;
      }
      if (lower == "even") {
        sel.a = 2;
        sel.b = 0;
        return true;
      }
      pos_ = start;
    }
    // "2n+1" does not start like a name, so the attempt above has recorded an error that is not
    // one.
    error_.clear();
    int sign = 1;
    if (Peek() == '+' || Peek() == '-') {
      sign = Peek() == '-' ? -1 : 1;
      ++pos_;
    }
    int n = 0;
    bool has_number = read_int(n);
    if (Peek() == 'n' || Peek() == 'N') {
      ++pos_;
      // A missing number before n counts as 1, so "-n" has a step of -1. A written zero stays
      // zero.
      sel.a = sign * (has_number ? n : 1);
      SkipWhitespace();
      if (Peek() == '+' || Peek() == '-') {
        int bsign = Peek() == '-' ? -1 : 1;
        ++pos_;
        SkipWhitespace();
        int b = 0;
        if (!read_int(b))
          return Fail("bad an+b");
        sel.b = bsign * b;
      } else if (Peek() == '-' ) {
        return Fail("bad an+b");
      }
      return true;
    }
    if (!has_number)
      return Fail("bad an+b");
    sel.a = 0;
    sel.b = sign * n;
    return true;
  }

  // Starts after the first colon; a second one announces a pseudo-element. Names are compared in
  // lower case. Pseudo-classes with arguments are looked up in their own table, so ":not" without
  // parentheses is as unknown as ":hover()".
  bool ParsePseudo(SimpleSelector& sel, int nesting) {
    bool element = Consume(':');
    std::string name;
    if (!ParseIdent(name))
      return false;
    std::string lower = AsciiLower(name);
    if (element) {
      static const char* const kElements[] = {
          "before", "after", "first-line", "first-letter", "placeholder",
          "selection", "marker", "backdrop"};
      for (const char* e : kElements) {
        if (lower == e) {
          sel.pseudo = Pseudo::kPseudoElement;
          sel.name_lower = lower;
          return true;
        }
      }
      return Fail("unknown pseudo-element");
    }
    if (Consume('(')) {
      static const struct {
        const char* name;
        Pseudo pseudo;
      } kFunctional[] = {
          {"not", Pseudo::kNot},
          {"is", Pseudo::kIs},
          {"matches", Pseudo::kIs},
          {"where", Pseudo::kWhere},
          {"has", Pseudo::kHas},
          {"nth-child", Pseudo::kNthChild},
          {"nth-last-child", Pseudo::kNthLastChild},
          {"nth-of-type", Pseudo::kNthOfType},
          {"nth-last-of-type", Pseudo::kNthLastOfType},
      };
      bool found = false;
      for (const auto& f : kFunctional) {
        if (lower == f.name) {
          sel.pseudo = f.pseudo;
          found = true;
        }
      }
      if (!found)
        return Fail("unknown pseudo-class");
      switch (sel.pseudo) {
        case Pseudo::kNot:
        case Pseudo::kIs:
        case Pseudo::kWhere:
        case Pseudo::kHas:
          // :is() and :where() forgive bad items, whereas :not() and :has() fail as a whole. Only
          // :has() takes relative selectors such as "> img".
          if (!ParseList(sel.list, sel.pseudo == Pseudo::kIs ||
                                       sel.pseudo == Pseudo::kWhere,
                         nesting + 1, sel.pseudo == Pseudo::kHas))
            return false;
          if (sel.pseudo == Pseudo::kHas && sel.list.empty())
            return Fail("empty :has()");
          if (sel.pseudo == Pseudo::kNot && sel.list.empty())
            return Fail("empty :not()");
          break;
        default: {
          if (!ParseNth(sel))
            return false;
          SkipWhitespace();
          if (sel.pseudo == Pseudo::kNthChild ||
              sel.pseudo == Pseudo::kNthLastChild) {
            // "of" is optional, in :nth-child() and :nth-last-child() alone. If the next word is
            // something else, the position is restored and the check for ")" below reports the
            // error.
            size_t save = pos_;
            std::string of;
            if (ParseIdent(of) && AsciiLower(of) == "of") {
              SkipWhitespace();
              if (!ParseList(sel.list, false, nesting + 1))
                return false;
            } else {
              error_.clear();
              pos_ = save;
            }
          }
        }
      }
      SkipWhitespace();
      if (!Consume(')'))
        return Fail("expected )");
      return true;
    }
    // The last four entries are the pseudo-elements that CSS also allows with a single colon.
    // name_lower is stored for their sake, as MatchPseudo() compares it.
    static const struct {
      const char* name;
      Pseudo pseudo;
    } kSimple[] = {
        {"first-child", Pseudo::kFirstChild},
        {"last-child", Pseudo::kLastChild},
        {"only-child", Pseudo::kOnlyChild},
        {"first-of-type", Pseudo::kFirstOfType},
        {"last-of-type", Pseudo::kLastOfType},
        {"only-of-type", Pseudo::kOnlyOfType},
        {"empty", Pseudo::kEmpty},
        {"root", Pseudo::kRoot},
        {"checked", Pseudo::kChecked},
        {"disabled", Pseudo::kDisabled},
        {"enabled", Pseudo::kEnabled},
        {"scope", Pseudo::kScope},
        {"hover", Pseudo::kHover},
        {"focus", Pseudo::kFocus},
        {"focus-within", Pseudo::kFocusWithin},
        {"focus-visible", Pseudo::kFocusVisible},
        {"fullscreen", Pseudo::kFullscreen},
        {"active", Pseudo::kActive},
        {"link", Pseudo::kLink},
        {"any-link", Pseudo::kAnyLink},
        {"defined", Pseudo::kDefined},
        {"required", Pseudo::kRequired},
        {"optional", Pseudo::kOptional},
        {"valid", Pseudo::kValid},
        {"invalid", Pseudo::kInvalid},
        {"user-invalid", Pseudo::kUserInvalid},
        {"read-only", Pseudo::kReadOnly},
        {"read-write", Pseudo::kReadWrite},
        {"before", Pseudo::kPseudoElement},
        {"after", Pseudo::kPseudoElement},
        {"first-line", Pseudo::kPseudoElement},
        {"first-letter", Pseudo::kPseudoElement},
    };
    for (const auto& p : kSimple) {
      if (lower == p.name) {
        sel.pseudo = p.pseudo;
        sel.name_lower = lower;
        return true;
      }
    }
    return Fail("unknown pseudo-class");
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

// --- matching --------------------------------------------------------------------

struct MatchContext {
  // What :scope refers to; when null, :scope means the root element.
  const Node* scope;
  // Indices found by :nth-child() during one query: siblings come in order,
  // so each index is the previous sibling's plus one.
  mutable std::unordered_map<const Element*, int>* nth_cache = nullptr;
  // The pseudo-element (::before, ::after) being styled, or null for the
  // element itself.
  const std::string* pseudo_element = nullptr;
  // The element a :has() argument is relative to.
  const Element* anchor = nullptr;
};

bool MatchComplex(const ComplexSelector& complex, const Element& element,
                  const MatchContext& context);

bool MatchesList(const std::vector<std::unique_ptr<ComplexSelector>>& list,
                 const Element& element, const MatchContext& outer) {
  // Arguments are about the element itself, never a pseudo-element, and
  // not relative to an enclosing :has().
  MatchContext context{outer.scope, outer.nth_cache};
  // An empty list gives false, so ":is()" matches nothing.
  for (const auto& complex : list) {
    if (MatchComplex(*complex, element, context))
      return true;
  }
  return false;
}

bool MatchFrom(const ComplexSelector& complex, size_t index, const Element& e,
               const MatchContext& context);
bool MatchThrough(const ComplexSelector& complex, size_t index,
                  const Element& e, const MatchContext& context);

// :has(): some element placed as the relative selector says matches it.
bool MatchesHas(const std::vector<std::unique_ptr<ComplexSelector>>& list,
                const Element& e, const MatchContext& outer) {
  // Each candidate is tried as the last compound of the argument, and MatchFrom() works back to
  // the first one, where AnchoredAt() ties it to `e`. For "div:has(> ul li)" the descendants of
  // the div are tried as li, and the ul found above must be a child of that div.
  for (const auto& complex : list) {
    // The anchor is what makes MatchFrom() check the leading combinator. No :nth-child() cache is
    // passed, so such indices are counted afresh inside the argument.
    MatchContext context{outer.scope, nullptr, nullptr, &e};
    size_t last = complex->compounds.size() - 1;
    bool siblings = complex->leading == Combinator::kAdjacent ||
                    complex->leading == Combinator::kSibling;
    // Whether the last compound can lie inside a sibling instead of being one. ":has(+ a b)" has
    // to look for b below the following siblings, while ":has(+ a ~ b)" needs the siblings alone.
    bool deep = !complex->combinators.empty() &&
                std::any_of(complex->combinators.begin(),
                            complex->combinators.end(), [](Combinator c) {
                              return c == Combinator::kDescendant ||
                                     c == Combinator::kChild;
                            });
    // Children and descendants share this walk through the whole subtree. Even after a leading ">"
    // the last compound may be far down, so the direct children would not be enough.
    if (!siblings) {
      for (Node* n = e.firstChild(); n; n = n->NextInPreOrder(&e)) {
        if (n->IsElementNode() &&
            MatchFrom(*complex, last, *static_cast<Element*>(n), context))
          return true;
      }
      continue;
    }
    // All later siblings are tried even for a leading "+", because in "+ a ~ b" the b may be any
    // number of places along. AnchoredAt() then insists that a comes directly after the anchor.
    for (Element* s = e.nextElementSibling(); s; s = s->nextElementSibling()) {
      if (MatchFrom(*complex, last, *s, context))
        return true;
      if (!deep)
        continue;
      for (Node* n = s->firstChild(); n; n = n->NextInPreOrder(s)) {
        if (n->IsElementNode() &&
            MatchFrom(*complex, last, *static_cast<Element*>(n), context))
          return true;
      }
    }
  }
  return false;
}

// Whether `e`, matched by the leftmost compound of a :has() argument,
// stands to the anchor as the argument's leading combinator says.
bool AnchoredAt(Combinator leading, const Element& e, const Element& anchor) {
  // This check is needed because matching climbs without regard to the anchor: for ":has(a b)" it
  // may find an a outside the anchor, which must not count.
  switch (leading) {
    case Combinator::kChild:
      return e.parentElement() == &anchor;
    case Combinator::kDescendant:
      for (Element* a = e.parentElement(); a; a = a->parentElement()) {
        if (a == &anchor)
          return true;
      }
      return false;
    case Combinator::kAdjacent:
      return e.previousElementSibling() == &anchor;
    case Combinator::kSibling:
      for (Element* p = e.previousElementSibling(); p;
           p = p->previousElementSibling()) {
        if (p == &anchor)
          return true;
      }
      return false;
  }
  return false;
}

bool NthMatches(int a, int b, int index) {
  // index is 1-based: is there n >= 0 with a*n + b == index?
  if (a == 0)
    return index == b;
  // For 2n+1 and index 5 the difference is 4, a multiple of 2 with n = 2, so it matches. For -n+3
  // and index 5 the difference is 2 and n would be -2, so it does not, while index 2 gives n = 1
  // and does.
  int diff = index - b;
  if (diff % a != 0)
    return false;
  return diff / a >= 0;
}

// The namespace counts as well, so an SVG "a" and an HTML "a" are different types for
// :nth-of-type().
bool SameType(const Element& a, const Element& b) {
  return a.localName() == b.localName() &&
         a.namespaceURI() == b.namespaceURI();
}

// The 1-based position of the element among its siblings, counted from the start or the end. With
// of_type or a selector list, just the siblings that qualify are counted; the element itself is
// taken to qualify, so for a list the caller tests it first.
int NthIndex(const Element& element, bool from_end, bool of_type,
             const std::vector<std::unique_ptr<ComplexSelector>>* of,
             const MatchContext& context) {
  // The cache has one number per element, which can hold only the plain position from the start.
  // Positions from the end, by type or under an "of" list differ and are counted each time.
  bool cacheable = !from_end && !of_type && (!of || of->empty()) &&
                   context.nth_cache;
  if (cacheable) {
    auto& cache = *context.nth_cache;
    auto it = cache.find(&element);
    if (it != cache.end())
      return it->second;
    // In document order the previous sibling has usually been asked about already, so its index
    // plus one is the answer, and a long row of siblings costs one step each instead of a count
    // from the start.
    Element* prev = element.previousElementSibling();
    int index = 1;
    if (prev) {
      auto p = cache.find(prev);
      // The context for the fallback has no cache, so that call counts in a loop instead of
      // recursing from sibling to sibling, which could go as deep as the row is long.
      index = p != cache.end() ? p->second + 1
                               : NthIndex(*prev, false, false, nullptr,
                                          MatchContext{context.scope}) + 1;
    }
    cache[&element] = index;
    return index;
  }
  int index = 1;
  for (Element* e = from_end ? element.nextElementSibling()
                             : element.previousElementSibling();
       e; e = from_end ? e->nextElementSibling() : e->previousElementSibling()) {
    if (of_type && !SameType(*e, element))
      continue;
    if (of && !of->empty() && !MatchesList(*of, *e, context))
      continue;
    ++index;
  }
  return index;
}

// Compares one attribute value with the operator of the selector. For ~=, ^=, $= and *= an empty
// wanted value matches nothing; otherwise the last three would match any value, as every string
// contains the empty one.
bool AttributeValueMatches(const SimpleSelector& sel, const std::string& v) {
  auto eq = [&](std::string_view a, std::string_view b) {
    return sel.case_insensitive ? EqualIgnoringAsciiCase(a, b) : a == b;
  };
  const std::string& want = sel.value;
  switch (sel.op) {
    case AttrOp::kExists:
      return true;
    case AttrOp::kEquals:
      return eq(v, want);
    case AttrOp::kIncludes:
      if (want.empty())
        return false;
      // Whole words count, so [class~="nav"] matches "main nav" but not "navbar".
      for (const std::string& token : SplitOnAsciiWhitespace(v)) {
        if (eq(token, want))
          return true;
      }
      return false;
    case AttrOp::kDash:
      // Either the full value, or a prefix followed by "-": [lang|="en"] matches "en" and "en-US"
      // but not "english". The size check comes first, so the index stays inside the string.
      return eq(v, want) ||
             (v.size() > want.size() && v[want.size()] == '-' &&
              eq(std::string_view(v).substr(0, want.size()), want));
    case AttrOp::kPrefix:
      return !want.empty() && v.size() >= want.size() &&
             eq(std::string_view(v).substr(0, want.size()), want);
    case AttrOp::kSuffix:
      return !want.empty() && v.size() >= want.size() &&
             eq(std::string_view(v).substr(v.size() - want.size()), want);
    case AttrOp::kContains: {
      if (want.empty())
        return false;
      if (!sel.case_insensitive)
        return v.find(want) != std::string::npos;
      return AsciiLower(v).find(AsciiLower(want)) != std::string::npos;
    }
  }
  return false;
}

// Used by :focus-visible. An input without a type, or with one not listed here, counts as a text
// field, in line with HTML treating unknown types as text.
bool TakesText(const Element& e) {
  if (e.HasTagName("textarea"))
    return true;
  if (e.HasTagName("input")) {
    const std::string* type = e.FastGetAttribute("type");
    static const char* const kNoText[] = {
        "button", "checkbox", "color", "file", "hidden", "image",
        "radio", "range", "reset", "submit"};
    for (const char* t : kNoText) {
      if (type && EqualIgnoringAsciiCase(*type, t))
        return false;
    }
    return true;
  }
  const std::string* editable = e.FastGetAttribute("contenteditable");
  // The attribute alone means editable, even when empty; "false" is the exception. Just this
  // element's own attribute is looked at, not that of an ancestor.
  return editable && !EqualIgnoringAsciiCase(*editable, "false");
}

bool IsLink(const Element& e) {
  return (e.HasTagName("a") || e.HasTagName("area")) &&
         e.FastHasAttribute("href");
}

bool MatchPseudo(const SimpleSelector& sel, const Element& e,
                 const MatchContext& context) {
  switch (sel.pseudo) {
    case Pseudo::kNot:
      return !MatchesList(sel.list, e, context);
    case Pseudo::kIs:
    case Pseudo::kWhere:
      return MatchesList(sel.list, e, context);
    case Pseudo::kHas:
      return MatchesHas(sel.list, e, context);
    case Pseudo::kFirstChild:
      // The tests about position among siblings require a parent, so the top element of a detached
      // tree is not its own first child.
      return !e.previousElementSibling() && e.parentNode();
    case Pseudo::kLastChild:
      return !e.nextElementSibling() && e.parentNode();
    case Pseudo::kOnlyChild:
      return !e.previousElementSibling() && !e.nextElementSibling() &&
             e.parentNode();
    case Pseudo::kNthChild:
      return e.parentNode() &&
             (sel.list.empty() || MatchesList(sel.list, e, context)) &&
             NthMatches(sel.a, sel.b,
                        NthIndex(e, false, false, &sel.list, context));
    case Pseudo::kNthLastChild:
      return e.parentNode() &&
             (sel.list.empty() || MatchesList(sel.list, e, context)) &&
             NthMatches(sel.a, sel.b,
                        NthIndex(e, true, false, &sel.list, context));
    case Pseudo::kNthOfType:
      return e.parentNode() &&
             NthMatches(sel.a, sel.b, NthIndex(e, false, true, nullptr, context));
    case Pseudo::kNthLastOfType:
      return e.parentNode() &&
             NthMatches(sel.a, sel.b, NthIndex(e, true, true, nullptr, context));
    case Pseudo::kFirstOfType:
      return e.parentNode() && NthIndex(e, false, true, nullptr, context) == 1;
    case Pseudo::kLastOfType:
      return e.parentNode() && NthIndex(e, true, true, nullptr, context) == 1;
    case Pseudo::kOnlyOfType:
      return e.parentNode() && NthIndex(e, false, true, nullptr, context) == 1 &&
             NthIndex(e, true, true, nullptr, context) == 1;
    case Pseudo::kEmpty:
      // Comments and empty text nodes do not count as content, but a text node with a single space
      // does.
      for (Node* n = e.firstChild(); n; n = n->nextSibling()) {
        if (n->IsElementNode())
          return false;
        if (n->IsTextNode() && !static_cast<Text*>(n)->data().empty())
          return false;
      }
      return true;
    case Pseudo::kRoot:
      return e.parentNode() && e.parentNode()->IsDocumentNode();
    case Pseudo::kChecked:
      return e.IsChecked();
    case Pseudo::kDisabled:
      return e.IsFormControlOrOption() && e.IsDisabledFormControl();
    case Pseudo::kEnabled:
      return e.IsFormControlOrOption() && !e.IsDisabledFormControl();
    case Pseudo::kScope:
      // When the scope is a document, which is not an element, its element child stands in for it,
      // so ":scope > body" works from document.querySelector().
      if (context.scope)
        return context.scope == &e ||
               (context.scope->IsDocumentNode() &&
                e.parentNode() == context.scope);
      return e.parentNode() && e.parentNode()->IsDocumentNode();
    case Pseudo::kHover:
      return e.IsHovered();
    case Pseudo::kFocus:
      return e.IsFocused();
    case Pseudo::kFocusVisible:
      // Fields that take text show where typing goes however they got
      // focus; other elements only when focus did not come from a pointer.
      return e.IsFocused() &&
             ((e.state_flags() & kStateFocusVisible) || TakesText(e));
    case Pseudo::kFocusWithin: {
      Element* focused = e.GetDocument().FocusedElement();
      // Crossing shadow boundaries upwards lets a host match while the focus is inside its shadow
      // tree.
      return focused && e.IsShadowIncludingInclusiveAncestorOf(*focused);
    }
    case Pseudo::kActive:
      return e.IsActive();
    case Pseudo::kFullscreen:
      return e.state_flags() & kStateFullscreen;
    case Pseudo::kLink:
    case Pseudo::kAnyLink:
      return IsLink(e);
    case Pseudo::kDefined:
      return e.custom_element_state() == CustomElementState::kUncustomized ||
             e.custom_element_state() == CustomElementState::kCustom;
    case Pseudo::kValid:
      return MatchesValidityPseudo(e, ValidityPseudo::kValid);
    case Pseudo::kInvalid:
      return MatchesValidityPseudo(e, ValidityPseudo::kInvalid);
    case Pseudo::kUserInvalid:
      return MatchesValidityPseudo(e, ValidityPseudo::kUserInvalid);
    case Pseudo::kRequired:
      return e.IsFormControlOrOption() && e.FastHasAttribute("required");
    case Pseudo::kOptional:
      // option elements pass the form control test but cannot be required, so they are left out by
      // name.
      return e.IsFormControlOrOption() && !e.HasTagName("option") &&
             !e.FastHasAttribute("required");
    case Pseudo::kReadWrite:
      return (e.HasTagName("input") || e.HasTagName("textarea")) &&
             !e.FastHasAttribute("readonly") && !e.IsDisabledFormControl();
    case Pseudo::kReadOnly:
      return !((e.HasTagName("input") || e.HasTagName("textarea")) &&
               !e.FastHasAttribute("readonly") && !e.IsDisabledFormControl());
    case Pseudo::kPseudoElement:
      // Without a pseudo-element in the context this is false. Queries from script do not set one,
      // so "p::before" is valid there but finds nothing.
      return context.pseudo_element && *context.pseudo_element == sel.name_lower;
  }
  return false;
}

bool MatchSimple(const SimpleSelector& sel, const Element& e,
                 const MatchContext& context) {
  switch (sel.kind) {
    case SimpleSelector::Kind::kUniversal:
      return true;
    case SimpleSelector::Kind::kType:
      // "DIV" matches an HTML div through its lower-case form, whereas an SVG linearGradient has
      // to be written with its capital G.
      return e.IsHTMLNamespace() ? e.localName() == sel.name_lower
                                 : e.localName() == sel.name;
    case SimpleSelector::Kind::kId: {
      const std::string* id = e.FastGetAttribute("id");
      return id && *id == sel.name;
    }
    case SimpleSelector::Kind::kClass:
      return e.HasClass(sel.name);
    case SimpleSelector::Kind::kAttribute: {
      const std::string& name =
          e.IsHTMLNamespace() ? sel.name_lower : sel.name;
      // Attributes with a prefix are compared by qualified name. As the parser has no namespaces,
      // a selector reaches xlink:href by escaping the colon: [xlink\:href].
      for (const Attribute& a : e.attributes_vector()) {
        bool name_match = a.prefix.empty() ? a.local_name == name
                                           : a.QualifiedName() == name;
        if (name_match && AttributeValueMatches(sel, a.value))
          return true;
      }
      return false;
    }
    case SimpleSelector::Kind::kPseudo:
      return MatchPseudo(sel, e, context);
  }
  return false;
}

bool MatchCompound(const CompoundSelector& compound, const Element& e,
                   const MatchContext& context) {
  for (const SimpleSelector& s : compound.simples) {
    if (!MatchSimple(s, e, context))
      return false;
  }
  return true;
}

Element* ParentElementForMatching(const Element& e) {
  // Selectors do not cross shadow boundaries.
  return e.parentElement();
}

// Matches compounds[0..index] ending at `e` (right to left). Recursion is
// bounded by the number of compounds, not by the tree.
bool MatchFrom(const ComplexSelector& complex, size_t index, const Element& e,
               const MatchContext& context) {
  if (!MatchCompound(complex.compounds[index], e, context))
    return false;
  // The leftmost compound has matched. Inside :has() that is not enough, as it must also stand in
  // the right place to the anchor.
  if (index == 0)
    return !context.anchor || AnchoredAt(complex.leading, e, *context.anchor);
  // Only the subject compound may name the pseudo-element.
  if (context.pseudo_element) {
    // Copied rather than changed, because the caller goes on using its context for other
    // candidates.
    MatchContext element_context = context;
    element_context.pseudo_element = nullptr;
    return MatchThrough(complex, index - 1, e, element_context);
  }
  return MatchThrough(complex, index - 1, e, context);
}

// Matches compounds[0..index] from `e`, the element matched by
// compounds[index + 1], through the combinator between them.
bool MatchThrough(const ComplexSelector& complex, size_t index,
                  const Element& e, const MatchContext& context) {
  Combinator comb = complex.combinators[index];
  switch (comb) {
    case Combinator::kChild: {
      Element* parent = ParentElementForMatching(e);
      return parent && MatchFrom(complex, index, *parent, context);
    }
    case Combinator::kDescendant:
      // A failure further left sends the search on to the next ancestor instead of ending it. For
      // ".a > .b .c" the nearest .b may not be a child of .a while one further up is. The sibling
      // loop below backtracks in the same way.
      for (Element* a = ParentElementForMatching(e); a;
           a = ParentElementForMatching(*a)) {
        if (MatchFrom(complex, index, *a, context))
          return true;
      }
      return false;
    case Combinator::kAdjacent: {
      Element* prev = e.previousElementSibling();
      return prev && MatchFrom(complex, index, *prev, context);
    }
    case Combinator::kSibling:
      for (Element* p = e.previousElementSibling(); p;
           p = p->previousElementSibling()) {
        if (MatchFrom(complex, index, *p, context))
          return true;
      }
      return false;
  }
  return false;
}

bool MatchComplex(const ComplexSelector& complex, const Element& element,
                  const MatchContext& context) {
  return MatchFrom(complex, complex.compounds.size() - 1, element, context);
}

// Specificity is packed into one number: ids from bit 20, classes from bit 10 and types from bit
// 0, ten bits each. Ordinary comparison then ranks ids before classes before types.
constexpr uint32_t kSpecificityField = 0x3FF;

// Adds field by field and stops each at 1023. A plain sum would carry over, and 1024 classes would
// count as an id.
uint32_t AddSpecificity(uint32_t a, uint32_t b) {
  uint32_t ids = std::min((a >> 20) + (b >> 20), kSpecificityField);
  uint32_t classes = std::min(((a >> 10) & kSpecificityField) +
                                  ((b >> 10) & kSpecificityField),
                              kSpecificityField);
  uint32_t types =
      std::min((a & kSpecificityField) + (b & kSpecificityField),
               kSpecificityField);
  return ids << 20 | classes << 10 | types;
}

uint32_t ComplexSpecificity(const ComplexSelector& complex);

uint32_t MaxSpecificity(
    const std::vector<std::unique_ptr<ComplexSelector>>& list) {
  // Selector lists count as their most specific member, whichever one matched. An empty list
  // counts as 0.
  uint32_t best = 0;
  for (const auto& complex : list)
    best = std::max(best, ComplexSpecificity(*complex));
  return best;
}

uint32_t SimpleSpecificity(const SimpleSelector& sel) {
  constexpr uint32_t kId = 1 << 20, kClass = 1 << 10, kType = 1;
  switch (sel.kind) {
    case SimpleSelector::Kind::kUniversal:
      return 0;
    case SimpleSelector::Kind::kType:
      return kType;
    case SimpleSelector::Kind::kId:
      return kId;
    case SimpleSelector::Kind::kClass:
    case SimpleSelector::Kind::kAttribute:
      return kClass;
    case SimpleSelector::Kind::kPseudo:
      switch (sel.pseudo) {
        case Pseudo::kWhere:
          return 0;
        case Pseudo::kIs:
        case Pseudo::kNot:
        case Pseudo::kHas:
          return MaxSpecificity(sel.list);
        case Pseudo::kNthChild:
        case Pseudo::kNthLastChild:
          // The pseudo-class itself counts as a class, plus its "of" list: :nth-child(2 of #x)
          // weighs one id and one class.
          return AddSpecificity(kClass, MaxSpecificity(sel.list));
        case Pseudo::kPseudoElement:
          return kType;
        default:
          return kClass;
      }
  }
  return 0;
}

uint32_t ComplexSpecificity(const ComplexSelector& complex) {
  uint32_t total = 0;
  // The sum over all compounds; combinators add nothing. "#nav .item a:hover" has one id, two
  // classes and one type, which is 1 << 20 | 2 << 10 | 1.
  for (const CompoundSelector& compound : complex.compounds) {
    for (const SimpleSelector& sel : compound.simples)
      total = AddSpecificity(total, SimpleSpecificity(sel));
  }
  return total;
}

bool IsDynamicList(const std::vector<std::unique_ptr<ComplexSelector>>& list);

// State that changes without the element itself changing: its own state
// (:hover...) or the elements around it (:has(), :last-child, siblings).
bool IsDynamicComplex(const ComplexSelector& complex) {
  // After + or ~ the answer depends on other elements, whatever the compounds contain.
  for (Combinator c : complex.combinators) {
    if (c == Combinator::kAdjacent || c == Combinator::kSibling)
      return true;
  }
  for (const CompoundSelector& compound : complex.compounds) {
    for (const SimpleSelector& sel : compound.simples) {
      if (sel.kind != SimpleSelector::Kind::kPseudo)
        continue;
      switch (sel.pseudo) {
        case Pseudo::kHover:
        case Pseudo::kFocus:
        case Pseudo::kFocusWithin:
        case Pseudo::kFocusVisible:
        case Pseudo::kFullscreen:
        case Pseudo::kActive:
        case Pseudo::kChecked:
        case Pseudo::kDisabled:
        case Pseudo::kEnabled:
        case Pseudo::kValid:
        case Pseudo::kInvalid:
        case Pseudo::kUserInvalid:
        case Pseudo::kHas:
        case Pseudo::kFirstChild:
        case Pseudo::kLastChild:
        case Pseudo::kOnlyChild:
        case Pseudo::kNthChild:
        case Pseudo::kNthLastChild:
        case Pseudo::kNthOfType:
        case Pseudo::kNthLastOfType:
        case Pseudo::kFirstOfType:
        case Pseudo::kLastOfType:
        case Pseudo::kOnlyOfType:
        case Pseudo::kEmpty:
          return true;
        default:
          // :not(), :is() and :where() are as dynamic as their arguments: :not(:hover) is,
          // :not(.a) is not. Other pseudo-classes that get here have an empty list, which gives
          // false.
          if (IsDynamicList(sel.list))
            return true;
      }
    }
  }
  return false;
}

bool IsDynamicList(const std::vector<std::unique_ptr<ComplexSelector>>& list) {
  for (const auto& complex : list) {
    if (IsDynamicComplex(*complex))
      return true;
  }
  return false;
}

}  // namespace

SelectorQuery::SelectorQuery() = default;

uint32_t SelectorQuery::Specificity(size_t i) const {
  return ComplexSpecificity(*selectors_[i]);
}

// Only the last compound is searched, as matching accepts a pseudo-element nowhere else. Returns
// an empty string when the selector is about the element itself.
std::string SelectorQuery::PseudoElement(size_t i) const {
  for (const SimpleSelector& sel : selectors_[i]->compounds.back().simples) {
    if (sel.kind == SimpleSelector::Kind::kPseudo &&
        sel.pseudo == Pseudo::kPseudoElement)
      return sel.name_lower;
  }
  return std::string();
}

bool SelectorQuery::IsDynamic(size_t i) const {
  return IsDynamicComplex(*selectors_[i]);
}

// Names one thing an element must have for selector `i` to match, so that rules can be grouped by
// it. An id wins over a class and a class over a type: "li.x#y" gives the id y, "li.x.z" the class
// x. Selectors such as "*" or ":is(.a)" give kNone, as arguments are not looked into, and can
// match anything.
SelectorQuery::SubjectKey SelectorQuery::KeyOf(size_t i) const {
  SubjectKey key;
  for (const SimpleSelector& sel : selectors_[i]->compounds.back().simples) {
    if (sel.kind == SimpleSelector::Kind::kId) {
      return {SubjectKey::kId, sel.name};
    }
    if (sel.kind == SimpleSelector::Kind::kClass &&
        key.kind != SubjectKey::kClass) {
      key = {SubjectKey::kClass, sel.name};
    } else if (sel.kind == SimpleSelector::Kind::kType &&
               key.kind == SubjectKey::kNone) {
      key = {SubjectKey::kTag, sel.name_lower};
    }
  }
  return key;
}

bool SelectorQuery::MatchesAt(size_t i, const Element& element,
                              const std::string* pseudo_element) const {
  // Outside a query :scope is the root element.
  MatchContext context{nullptr};
  // Only a pseudo-element in the selector consults this. A selector without one gives the same
  // answer whatever is passed, so PseudoElement() has to tell the two sorts apart.
  context.pseudo_element = pseudo_element;
  return MatchComplex(*selectors_[i], element, context);
}
SelectorQuery::~SelectorQuery() = default;

std::unique_ptr<SelectorQuery> SelectorQuery::Parse(std::string_view text,
                                                    std::string* error) {
  std::unique_ptr<SelectorQuery> query(new SelectorQuery());
  Parser parser(text);
  // ParseList() succeeds on "a)" because it stops at the bracket without complaint. AtEnd()
  // rejects the rest, and as no reason was recorded the general message is used.
  if (!parser.ParseList(query->selectors_, false, 0) || !parser.AtEnd()) {
    if (error)
      *error = parser.error().empty() ? "unexpected input" : parser.error();
    return nullptr;
  }
  if (query->selectors_.empty())
    return nullptr;
  return query;
}

// The result belongs to the cache, not to the caller, and stays valid until its entry is evicted.
// Returns null after throwing a SyntaxError. Bad selectors are not cached, so they are parsed and
// thrown for again each time.
const SelectorQuery* SelectorQuery::Get(const std::string& selectors,
                                        ExceptionState& es) {
  // A small cache: pages run the same few selectors over and over.
  struct Cache {
    std::map<std::string, std::unique_ptr<SelectorQuery>> map;
    std::list<std::string> order;
  };
  // One cache per thread, so no lock is needed.
  static thread_local Cache cache;
  auto it = cache.map.find(selectors);
  if (it != cache.map.end())
    return it->second.get();
  std::unique_ptr<SelectorQuery> query = Parse(selectors);
  if (!query) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "'" + selectors + "' is not a valid selector.");
    return nullptr;
  }
  // At 256 entries the oldest one goes. Order is by insertion, and a hit does not renew an entry,
  // so even a selector in constant use is dropped and parsed again at some point. The map and the
  // order list have to change together, or entries would escape eviction.
  if (cache.order.size() >= 256) {
    cache.map.erase(cache.order.front());
    cache.order.pop_front();
  }
  cache.order.push_back(selectors);
  return (cache.map[selectors] = std::move(query)).get();
}

bool SelectorQuery::Matches(const Element& element, const Node* scope) const {
  // Without a scope the element is its own, so ":scope" matches it.
  MatchContext context{scope ? scope : &element};
  for (const auto& complex : selectors_) {
    if (MatchComplex(*complex, element, context))
      return true;
  }
  return false;
}

Element* SelectorQuery::Closest(Element& element) const {
  for (Element* e = &element; e; e = e->parentElement()) {
    // The scope remains the starting element while `e` climbs, so ":scope" can match in the first
    // round only.
    MatchContext context{&element};
    for (const auto& complex : selectors_) {
      if (MatchComplex(*complex, *e, context))
        return e;
    }
  }
  return nullptr;
}

// Returns the first match in document order. The root itself is not a candidate, but matching may
// climb to it and beyond: "div p" finds a p whose div lies outside the root.
Element* SelectorQuery::QueryFirst(ContainerNode& root) const {
  std::unordered_map<const Element*, int> nth_cache;
  MatchContext context{&root, &nth_cache};
  for (Node* n = root.firstChild(); n; n = n->NextInPreOrder(&root)) {
    if (!n->IsElementNode())
      continue;
    for (const auto& complex : selectors_) {
      if (MatchComplex(*complex, *static_cast<Element*>(n), context))
        return static_cast<Element*>(n);
    }
  }
  return nullptr;
}

std::vector<scoped_refptr<Node>> SelectorQuery::QueryAll(
    ContainerNode& root) const {
  std::vector<scoped_refptr<Node>> out;
  // Lives for this one walk, since indices kept longer would be wrong once the tree changed.
  std::unordered_map<const Element*, int> nth_cache;
  MatchContext context{&root, &nth_cache};
  for (Node* n = root.firstChild(); n; n = n->NextInPreOrder(&root)) {
    if (!n->IsElementNode())
      continue;
    for (const auto& complex : selectors_) {
      if (MatchComplex(*complex, *static_cast<Element*>(n), context)) {
        out.emplace_back(n);
        // One matching selector is enough; going on would add the element again for "p, .a" when
        // both hold.
        break;
      }
    }
  }
  return out;
}

}  // namespace blink
