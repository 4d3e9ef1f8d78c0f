/*
 * Answers whether a media query list holds for a given set of MediaValues. The text is cut into
 * tokens, these are split into queries at top-level commas, and a QueryParser reads and evaluates
 * each query in one pass, so no tree is kept. Reading goes from Query through Condition and
 * InParens down to Feature, with pos_ as the shared place in the tokens. A nullopt means the text
 * could not be read: for a bracket's feature that counts as false, which `not` may turn round, but
 * for a whole query it is no match. The list holds as soon as one query does.
 */
#include "blink/renderer/core/css/media_query_evaluator.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace blink {

namespace {

// `text` is empty for a plain number, which is how ReadValue tells 16 from 16px. Names and units
// are lowered while they are cut, so later comparisons can be exact.
struct Token {
  enum Kind { kIdent, kNumber, kDelim, kEnd } kind = kEnd;
  std::string text;   // ident (lower case), unit (lower case) or delimiter
  double number = 0;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_' || c >= 0x80;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      continue;
    }
    // Tested before names, since a sign or digit may also be a name character: "-5px" is a number,
    // while the "-" in "min-width" never gets here, being taken in with its ident.
    bool number_start =
        (c >= '0' && c <= '9') ||
        (c == '.' && i + 1 < s.size() && isdigit((unsigned char)s[i + 1])) ||
        ((c == '+' || c == '-') && i + 1 < s.size() &&
         (isdigit((unsigned char)s[i + 1]) || s[i + 1] == '.'));
    if (number_start) {
      std::string digits;
      size_t j = i;
      if (s[j] == '+' || s[j] == '-') digits.push_back(s[j++]);
      while (j < s.size() && (isdigit((unsigned char)s[j]) || s[j] == '.'))
        digits.push_back(s[j++]);
      // An exponent needs a digit after the e, or the e starts a unit: "1e3" is 1000, "2em" is 2
      // with unit em.
      if (j + 1 < s.size() && (s[j] == 'e' || s[j] == 'E') &&
          isdigit((unsigned char)s[j + 1])) {
        digits.push_back(s[j++]);
        while (j < s.size() && isdigit((unsigned char)s[j]))
          digits.push_back(s[j++]);
      }
      Token t;
      t.kind = Token::kNumber;
      t.number = std::strtod(digits.c_str(), nullptr);
      if (j < s.size() && s[j] == '%') {
        t.text.push_back('%');
        ++j;
      } else {
        while (j < s.size() && IsNameChar((unsigned char)s[j]) && s[j] != '-')
          t.text.push_back(Lower(s[j++]));
      }
      out.push_back(std::move(t));
      i = j;
      continue;
    }
    if (IsNameChar(c) && !(c >= '0' && c <= '9')) {
      Token t;
      t.kind = Token::kIdent;
      while (i < s.size() && IsNameChar((unsigned char)s[i]))
        t.text.push_back(Lower(s[i++]));
      out.push_back(std::move(t));
      continue;
    }
    Token t;
    t.kind = Token::kDelim;
    t.text.push_back(static_cast<char>(c));
    ++i;
    // Only an adjacent "=" joins, so "< =" stays two delimiters, and the range fails when
    // ReadValue meets the "=".
    if ((c == '<' || c == '>') && i < s.size() && s[i] == '=') {
      t.text.push_back('=');
      ++i;
    }
    out.push_back(std::move(t));
  }
  return out;
}

// A feature's value: a number in canonical units (px, dppx, a ratio as
// its quotient) or a keyword.
struct Value {
  std::optional<double> number;
  std::string keyword;
};

// Reads one query, once. The MediaValues are held by reference and must outlive the parser. The
// tokens are its own and do not change, so a reference from Peek stays good while pos_ moves on.
class QueryParser {
 public:
  QueryParser(std::vector<Token> tokens, const MediaValues& values)
      : tokens_(std::move(tokens)), values_(values) {}

  // One query of the list, up to its end; nullopt when it cannot be read.
  std::optional<bool> Query() {
    const Token& first = Peek();
    if (first.kind == Token::kIdent && first.text != "not" && first.text != "only" &&
        !IsDelim(first, "(")) {
      return TypeQuery(false, false);
    }
    if (first.kind == Token::kIdent && (first.text == "not" || first.text == "only")) {
      // "not (condition)" is a condition; "not screen..." a typed query.
      if (pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == Token::kIdent) {
        bool negate = first.text == "not";
        ++pos_;
        return TypeQuery(negate, !negate);
      }
      if (first.text == "only") return std::nullopt;
    }
    std::optional<bool> result = Condition(true);
    // Left-over tokens make the query unreadable: "not (color) and (hover)" stops after the first
    // bracket, as `not` takes a single one.
    if (!result || !AtEnd()) return std::nullopt;
    return result;
  }

 private:
  const Token& Peek() const {
    static const Token kEnd;
    return pos_ < tokens_.size() ? tokens_[pos_] : kEnd;
  }
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  static bool IsDelim(const Token& t, std::string_view d) {
    return t.kind == Token::kDelim && t.text == d;
  }
  bool IsIdent(std::string_view word) const {
    return Peek().kind == Token::kIdent && Peek().text == word;
  }

  std::optional<bool> TypeQuery(bool negate, bool) {
    const Token& type = Peek();
    if (type.kind != Token::kIdent) return std::nullopt;
    static const char* const kReserved[] = {"not", "and", "or", "only", "layer"};
    for (const char* word : kReserved) {
      if (type.text == word) return std::nullopt;
    }
    bool holds = type.text == "all" ||
                 type.text == (values_.print ? "print" : "screen");
    ++pos_;
    if (!AtEnd()) {
      if (!IsIdent("and")) return std::nullopt;
      ++pos_;
      std::optional<bool> condition = Condition(false);
      if (!condition || !AtEnd()) return std::nullopt;
      holds = holds && *condition;
    }
    // `not` covers the whole query, condition included. On a screen of width 500, "not screen and
    // (min-width: 600px)" has holds = true && false, so the answer is true.
    return negate ? !holds : holds;
  }

  // <media-condition>; `allow_or` is false after a media type.
  std::optional<bool> Condition(bool allow_or) {
    // Reading is recursive: deeper nesting is not read.
    if (++nesting_ > kMaxNesting) return std::nullopt;
    std::optional<bool> result = ConditionBody(allow_or);
    --nesting_;
    return result;
  }

  std::optional<bool> ConditionBody(bool allow_or) {
    if (IsIdent("not")) {
      ++pos_;
      std::optional<bool> inner = InParens();
      if (!inner) return std::nullopt;
      return !*inner;
    }
    std::optional<bool> result = InParens();
    if (!result) return std::nullopt;
    std::string joiner;
    while (IsIdent("and") || IsIdent("or")) {
      std::string word = Peek().text;
      if (word == "or" && !allow_or) return std::nullopt;
      // "a and b or c" mixes without brackets: invalid.
      if (!joiner.empty() && joiner != word) return std::nullopt;
      joiner = word;
      ++pos_;
      // The right side is read before the values are joined, so a broken bracket is found even
      // when the left side has already decided the result.
      std::optional<bool> next = InParens();
      if (!next) return std::nullopt;
      result = word == "and" ? (*result && *next) : (*result || *next);
    }
    return result;
  }

  std::optional<bool> InParens() {
    if (!IsDelim(Peek(), "(")) return std::nullopt;
    size_t open = pos_;
    ++pos_;
    // A nested condition?
    if (IsIdent("not") || IsDelim(Peek(), "(")) {
      size_t save = pos_;
      std::optional<bool> inner = Condition(true);
      if (inner && IsDelim(Peek(), ")")) {
        ++pos_;
        return inner;
      }
      // The content was no condition, so reading goes back and the bracket is taken as a feature,
      // with its end counted from `open`, whatever the try had passed over.
      pos_ = save;
    }
    size_t close = MatchingClose(open);
    if (close == std::string::npos) return std::nullopt;
    std::optional<bool> feature = Feature(pos_, close);
    // Goes past the bracket however much of it Feature understood, so an unknown one spoils just
    // itself: in "(foo) or (color)" the first is false and the second still makes the whole true.
    pos_ = close + 1;
    // Anything else in brackets is <general-enclosed>: false, not invalid.
    return feature.value_or(false);
  }

  // `open` must be the index of a "(", so the depth is 1 after the first step and back to 0 at its
  // partner. npos means it is never closed, which makes the query unreadable.
  size_t MatchingClose(size_t open) const {
    int depth = 0;
    for (size_t i = open; i < tokens_.size(); ++i) {
      if (IsDelim(tokens_[i], "(")) ++depth;
      if (IsDelim(tokens_[i], ")") && --depth == 0) return i;
    }
    return std::string::npos;
  }

  // Reads a value from tokens [i, end); advances i.
  std::optional<Value> ReadValue(size_t& i, size_t end) const {
    if (i >= end) return std::nullopt;
    const Token& t = tokens_[i];
    Value v;
    if (t.kind == Token::kIdent) {
      v.keyword = t.text;
      ++i;
      return v;
    }
    if (t.kind != Token::kNumber) return std::nullopt;
    double n = t.number;
    const std::string& unit = t.text;
    ++i;
    if (unit.empty()) {
      // A ratio a / b.
      if (i + 1 < end && IsDelim(tokens_[i], "/") &&
          tokens_[i + 1].kind == Token::kNumber && tokens_[i + 1].text.empty()) {
        double d = tokens_[i + 1].number;
        i += 2;
        // A zero denominator gives infinity, above any real ratio, so max-aspect-ratio holds and
        // min-aspect-ratio does not. Otherwise 16/9 gives 1.777..., to be compared with width /
        // height.
        v.number = d == 0 ? INFINITY : n / d;
        return v;
      }
      v.number = n;
      return v;
    }
    // The factors turn lengths into px and resolutions into dppx: 2.54cm gives 96 and 192dpi gives
    // 2. A unit found neither here nor below, % among them, gives no value.
    static const struct {
      const char* unit;
      double factor;
    } kUnits[] = {{"px", 1},          {"cm", 96 / 2.54},  {"mm", 96 / 25.4},
                  {"q", 96 / 101.6},  {"in", 96},         {"pt", 96.0 / 72},
                  {"pc", 16},         {"dppx", 1},        {"x", 1},
                  {"dpi", 1.0 / 96},  {"dpcm", 2.54 / 96}};
    for (const auto& u : kUnits) {
      if (unit == u.unit) {
        v.number = n * u.factor;
        return v;
      }
    }
    if (unit == "em" || unit == "rem") {
      // Both units take the font size of the MediaValues: 40em at 16 is 640.
      v.number = n * values_.font_size;
      return v;
    }
    return std::nullopt;
  }

  enum class Op { kEq, kLt, kLe, kGt, kGe };
  static std::optional<Op> ReadOp(const Token& t) {
    if (t.kind != Token::kDelim) return std::nullopt;
    if (t.text == "=") return Op::kEq;
    if (t.text == "<") return Op::kLt;
    if (t.text == "<=") return Op::kLe;
    if (t.text == ">") return Op::kGt;
    if (t.text == ">=") return Op::kGe;
    return std::nullopt;
  }
  // Turns "value op name" into "name op value": 400px <= width asks whether width >= 400. Equality
  // reads the same both ways.
  static Op Flip(Op op) {
    switch (op) {
      case Op::kLt: return Op::kGt;
      case Op::kLe: return Op::kGe;
      case Op::kGt: return Op::kLt;
      case Op::kGe: return Op::kLe;
      default: return op;
    }
  }
  static bool Compare(double actual, Op op, double wanted) {
    // Unit factors and ratios are rounded, so an exact test could miss by the last bit. The slack
    // is given to the forms that include equality and taken from the strict ones, so < and >=
    // never both hold.
    constexpr double kEpsilon = 1e-9;
    switch (op) {
      case Op::kEq: return std::fabs(actual - wanted) < kEpsilon;
      case Op::kLt: return actual < wanted - kEpsilon;
      case Op::kLe: return actual <= wanted + kEpsilon;
      case Op::kGt: return actual > wanted + kEpsilon;
      case Op::kGe: return actual >= wanted - kEpsilon;
    }
    return false;
  }

  // The numeric features, and their current values.
  std::optional<double> NumericFeature(const std::string& name) const {
    if (name == "width" || name == "device-width") return values_.width;
    if (name == "height" || name == "device-height") return values_.height;
    // A height of 0 gives 0, which avoids the division and makes the bare (aspect-ratio) false.
    if (name == "aspect-ratio" || name == "device-aspect-ratio")
      return values_.height > 0 ? values_.width / values_.height : 0;
    if (name == "resolution") return values_.device_pixel_ratio;
    if (name == "color") return 8;
    if (name == "color-index" || name == "monochrome" || name == "grid")
      return 0;
    return std::nullopt;
  }
  // The keyword features and their current values.
  std::optional<std::string> KeywordFeature(const std::string& name) const {
    // These answers are the same whatever the MediaValues hold; the names tested after the table
    // depend on them.
    static const struct {
      const char* name;
      const char* value;
    } kFixed[] = {
        {"hover", "hover"},           {"any-hover", "hover"},
        {"pointer", "fine"},          {"any-pointer", "fine"},
        {"update", "fast"},           {"scan", "progressive"},
        {"prefers-contrast", "no-preference"},
        {"forced-colors", "none"},    {"inverted-colors", "none"},
        {"prefers-reduced-transparency", "no-preference"},
        {"prefers-reduced-data", "no-preference"},
        {"display-mode", "browser"},  {"dynamic-range", "standard"},
        {"video-dynamic-range", "standard"},
        {"color-gamut", "srgb"},      {"scripting", "enabled"},
        {"overflow-block", "scroll"}, {"overflow-inline", "scroll"},
    };
    // A square counts as portrait.
    if (name == "orientation")
      return std::string(values_.height >= values_.width ? "portrait"
                                                         : "landscape");
    if (name == "prefers-color-scheme")
      return std::string(values_.prefers_dark ? "dark" : "light");
    if (name == "prefers-reduced-motion")
      return std::string(values_.prefers_reduced_motion ? "reduce"
                                                        : "no-preference");
    for (const auto& f : kFixed) {
      if (name == f.name) return std::string(f.value);
    }
    return std::nullopt;
  }

  // A feature in [begin, end): nullopt when it is not one we know (the
  // bracket then holds false).
  std::optional<bool> Feature(size_t begin, size_t end) const {
    if (begin >= end) return std::nullopt;
    const Token& first = tokens_[begin];
    // (name)
    if (first.kind == Token::kIdent && begin + 1 == end) {
      // With a bare name, a number holds when it is not 0: (color) is true with 8 and (monochrome)
      // false with 0.
      if (auto n = NumericFeature(first.text)) return *n != 0;
      if (auto k = KeywordFeature(first.text))
        return *k != "none" && *k != "no-preference" && *k != "light";
      return std::nullopt;
    }
    // (name: value), (min-name: value), (max-name: value)
    if (first.kind == Token::kIdent && begin + 1 < end &&
        IsDelim(tokens_[begin + 1], ":")) {
      std::string name = first.text;
      size_t i = begin + 2;
      std::optional<Value> value = ReadValue(i, end);
      if (!value || i != end) return std::nullopt;
      Op op = Op::kEq;
      // The prefix becomes the operator and is cut off, so one lookup serves all three forms:
      // (min-width: 600px) at width 800 asks 800 >= 600.
      if (name.rfind("min-", 0) == 0) {
        op = Op::kGe;
        name = name.substr(4);
      } else if (name.rfind("max-", 0) == 0) {
        op = Op::kLe;
        name = name.substr(4);
      }
      if (auto actual = NumericFeature(name)) {
        if (!value->number) return std::nullopt;
        return Compare(*actual, op, *value->number);
      }
      // Keywords have no order, so min- and max- are refused for them.
      if (op != Op::kEq) return std::nullopt;
      if (auto actual = KeywordFeature(name)) return *actual == value->keyword;
      return std::nullopt;
    }
    // Ranges: (name op value), (value op name), (value op name op value).
    size_t i = begin;
    std::optional<Value> left;
    std::string name;
    // A known numeric name in front is followed by one operator and value, read at the end of this
    // method. With any other start, a number has to come first.
    if (first.kind == Token::kIdent && NumericFeature(first.text)) {
      name = first.text;
      ++i;
    } else {
      left = ReadValue(i, end);
      if (!left || !left->number || i >= end) return std::nullopt;
      std::optional<Op> op = ReadOp(tokens_[i++]);
      if (!op || i >= end || tokens_[i].kind != Token::kIdent) return std::nullopt;
      name = tokens_[i++].text;
      std::optional<double> actual = NumericFeature(name);
      if (!actual) return std::nullopt;
      // In 400px <= width <= 700px with width 800, the first half asks 800 >= 400 and holds; the
      // second then asks 800 <= 700 and gives false.
      if (!Compare(*actual, Flip(*op), *left->number)) {
        // Still read the rest, for validity.
        if (i == end) return false;
        std::optional<Op> op2 = ReadOp(tokens_[i++]);
        std::optional<Value> right = ReadValue(i, end);
        if (!op2 || !right || !right->number || i != end) return std::nullopt;
        return false;
      }
      if (i == end) return true;
      std::optional<Op> op2 = ReadOp(tokens_[i++]);
      // The halves must point the same way: 400px < width > 700px is refused, and so is = as the
      // second operator.
      if (!op2 || *op2 == Op::kEq ||
          ((*op == Op::kLt || *op == Op::kLe) !=
           (*op2 == Op::kLt || *op2 == Op::kLe)))
        return std::nullopt;
      std::optional<Value> right = ReadValue(i, end);
      if (!right || !right->number || i != end) return std::nullopt;
      return Compare(*actual, *op2, *right->number);
    }
    std::optional<double> actual = NumericFeature(name);
    if (!actual || i >= end) return std::nullopt;
    std::optional<Op> op = ReadOp(tokens_[i++]);
    std::optional<Value> right = ReadValue(i, end);
    if (!op || !right || !right->number || i != end) return std::nullopt;
    return Compare(*actual, *op, *right->number);
  }

  // Bounds the recursion from InParens back into Condition, so nested brackets in the text cannot
  // use up the stack.
  static constexpr int kMaxNesting = 32;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int nesting_ = 0;
  const MediaValues& values_;
};

}  // namespace

bool EvaluateMediaQueryList(std::string_view list, const MediaValues& values) {
  std::vector<Token> tokens = Tokenize(list);
  // Text with no tokens, be it empty, blank or only comments, holds for any values.
  if (tokens.empty()) return true;
  // Split at top-level commas.
  std::vector<std::vector<Token>> queries(1);
  // Commas split only at depth 0: those inside brackets stay with their query, and an unclosed "("
  // keeps the later ones too.
  int depth = 0;
  for (Token& t : tokens) {
    if (t.kind == Token::kDelim && t.text == "(") ++depth;
    if (t.kind == Token::kDelim && t.text == ")") --depth;
    if (depth == 0 && t.kind == Token::kDelim && t.text == ",") {
      queries.emplace_back();
      continue;
    }
    queries.back().push_back(std::move(t));
  }
  for (auto& query : queries) {
    // An empty entry is passed over, as after the comma in "screen,", so a list of commas alone
    // ends as false.
    if (query.empty()) continue;
    QueryParser parser(std::move(query), values);
    // An unreadable query is no match, and the ones after it are still tried.
    if (parser.Query().value_or(false)) return true;
  }
  return false;
}

}  // namespace blink
