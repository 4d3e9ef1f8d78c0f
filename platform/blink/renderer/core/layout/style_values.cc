/*
 * Turns CSS length expressions into pixels. ResolveLength runs a LengthParser over the text, which
 * computes values as it reads and keeps no tree: sums call products, products call operands, and
 * operands go back to sums for brackets and function arguments. Units become pixels as soon as
 * they are read, from the LengthBases passed in, so those must be filled beforehand, by
 * LengthBasesOf plus a percentage base where one applies. NeedsLengthResolution is a text test
 * that comes before any parsing, and ExpandMathShorthand relies on it to leave ordinary shorthands
 * alone.
 */
#include "blink/renderer/core/layout/style_values.h"

#include "blink/renderer/core/layout/css_values.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace blink {

namespace {

// A resolved operand: pixels, or a plain number.
struct Quantity {
  double value = 0;
  // Decides which operators may join two operands: a sum needs both sides alike, a product needs
  // at least one number, and a divisor must be a number.
  bool number = false;
};

// A recursive descent over one length expression.
class LengthParser {
 public:
  // Holds a view of the text and a reference to the bases, so both must outlive the parser. The
  // position only moves forward, so one parser serves one value.
  LengthParser(std::string_view text, const LengthBases& bases)
      : text_(text), bases_(bases) {}

  std::optional<Quantity> ParseWhole() {
    auto q = Sum();
    SkipSpace();
    // Sum() stops quietly at the first character it cannot use, so leftover text has to be refused
    // here: "10px 5px" yields 10px and then fails.
    if (!q || pos_ != text_.size()) return std::nullopt;
    return q;
  }

 private:
  // Math functions nest; pages do not need more than this.
  static constexpr int kMaxDepth = 32;

  void SkipSpace() {
    while (pos_ < text_.size() && g_ascii_isspace(text_[pos_])) ++pos_;
  }
  bool Eat(char c) {
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::optional<Quantity> Sum() {
    auto left = Product();
    while (left) {
      SkipSpace();
      if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-'))
        break;
      // A sign right before a digit without space is a number's own.
      const bool spaced = pos_ > 0 && g_ascii_isspace(text_[pos_ - 1]);
      // In "calc(10px+5px)" the loop ends at '+', and Function() then fails because it finds no
      // ')'.
      if (!spaced) break;
      const char op = text_[pos_++];
      auto right = Product();
      if (!right || right->number != left->number) return std::nullopt;
      left->value += op == '+' ? right->value : -right->value;
    }
    return left;
  }

  // Binds tighter than Sum() and works left to right: with 100% as 800px, "(100% - 20px) / 4 * 2"
  // goes 780, 195, 390.
  std::optional<Quantity> Product() {
    auto left = Operand();
    while (left) {
      SkipSpace();
      if (pos_ >= text_.size() || (text_[pos_] != '*' && text_[pos_] != '/'))
        break;
      const char op = text_[pos_++];
      auto right = Operand();
      if (!right) return std::nullopt;
      if (op == '*') {
        if (!left->number && !right->number) return std::nullopt;
        left->value *= right->value;
        left->number = left->number && right->number;
      } else {
        // The divisor is always a number, so the result keeps the left side's type. Zero is
        // refused before it can produce an infinity.
        if (!right->number || right->value == 0) return std::nullopt;
        left->value /= right->value;
      }
    }
    return left;
  }

  std::optional<Quantity> Operand() {
    SkipSpace();
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] == '(') {
      ++pos_;
      // Brackets and functions share this count, so the 33rd open level fails and the recursion
      // stays bounded. Failing returns leave depth_ raised, which does not matter because a
      // nullopt ends the whole parse.
      if (++depth_ > kMaxDepth) return std::nullopt;
      auto q = Sum();
      --depth_;
      if (!q || !Eat(')')) return std::nullopt;
      return q;
    }
    if (g_ascii_isalpha(text_[pos_])) return Function();
    return Dimension();
  }

  // Evaluates the arguments before checking which function was named, so an unknown one fails only
  // at the end. A word without '(' directly after it, such as "auto", fails at once.
  std::optional<Quantity> Function() {
    size_t start = pos_;
    while (pos_ < text_.size() &&
           (g_ascii_isalnum(text_[pos_]) || text_[pos_] == '-')) {
      ++pos_;
    }
    std::string name(text_.substr(start, pos_ - start));
    for (char& c : name) c = g_ascii_tolower(c);
    if (pos_ >= text_.size() || text_[pos_] != '(') return std::nullopt;
    ++pos_;
    if (++depth_ > kMaxDepth) return std::nullopt;
    std::vector<Quantity> args;
    // Runs at least once, so "min()" fails on its missing operand and args[0] exists for the code
    // below.
    do {
      auto q = Sum();
      if (!q) return std::nullopt;
      if (!args.empty() && q->number != args.front().number)
        return std::nullopt;
      args.push_back(*q);
    } while (Eat(','));
    --depth_;
    if (!Eat(')')) return std::nullopt;
    if (name == "calc") {
      if (args.size() != 1) return std::nullopt;
      return args[0];
    }
    if (name == "min" || name == "max") {
      Quantity out = args[0];
      for (const Quantity& q : args) {
        out.value = name == "min" ? std::min(out.value, q.value)
                                  : std::max(out.value, q.value);
      }
      return out;
    }
    if (name == "clamp") {
      if (args.size() != 3) return std::nullopt;
      // The minimum wins over the maximum.
      Quantity out = args[1];
      // For clamp(50px, 10px, 20px), min(10, 20) gives 10 and max(50, 10) then gives 50.
      out.value = std::max(args[0].value, std::min(args[1].value, args[2].value));
      return out;
    }
    return std::nullopt;
  }

  std::optional<Quantity> Dimension() {
    const char* begin = text_.data() + pos_;
    std::string number;
    size_t i = pos_;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    while (i < text_.size() && (g_ascii_isdigit(text_[i]) || text_[i] == '.'))
      ++i;
    // An exponent, not the start of "em" or "ex".
    if (i + 1 < text_.size() && (text_[i] == 'e' || text_[i] == 'E') &&
        (g_ascii_isdigit(text_[i + 1]) ||
         ((text_[i + 1] == '+' || text_[i + 1] == '-') && i + 2 < text_.size() &&
          g_ascii_isdigit(text_[i + 2])))) {
      // Steps over the 'e' and the digit or sign after it; the condition has already made sure
      // that a digit follows a sign.
      i += 2;
      while (i < text_.size() && g_ascii_isdigit(text_[i])) ++i;
    }
    number.assign(begin, text_.data() + i);
    if (number.empty() || number == "+" || number == "-") return std::nullopt;
    char* end = nullptr;
    // The copy supplies the terminator a string_view lacks, and GLib's variant reads '.' as the
    // decimal point in any locale. "1.2.3" passes the scan above but stops the conversion early,
    // so the end check refuses it; isfinite refuses overflow such as "1e999".
    double v = g_ascii_strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(v))
      return std::nullopt;
    size_t unit_start = i;
    if (i < text_.size() && text_[i] == '%') {
      ++i;
    } else {
      while (i < text_.size() && g_ascii_isalpha(text_[i])) ++i;
    }
    std::string unit(text_.substr(unit_start, i - unit_start));
    for (char& c : unit) c = g_ascii_tolower(c);
    pos_ = i;
    if (unit.empty()) return Quantity{v, true};
    std::optional<double> px = ToPixels(v, unit);
    if (!px) return std::nullopt;
    return Quantity{*px, false};
  }

  // Expects the unit in lower case, as Dimension() leaves it. Physical units go through 96 pixels
  // to the inch, so 72pt is 96px.
  std::optional<double> ToPixels(double v, const std::string& unit) const {
    const LengthBases& b = bases_;
    if (unit == "px") return v;
    if (unit == "%") {
      // A missing base fails the whole expression, even where another argument of min() or max()
      // could have been used.
      if (b.percent < 0) return std::nullopt;
      return v * b.percent / 100;
    }
    if (unit == "em") return v * b.font_size;
    if (unit == "rem") return v * b.root_font_size;
    if (unit == "ch") return v * b.ch;
    if (unit == "ex") return v * b.ex;
    if (unit == "vw") return v * b.viewport_width / 100;
    if (unit == "vh") return v * b.viewport_height / 100;
    if (unit == "vmin")
      return v * std::min(b.viewport_width, b.viewport_height) / 100;
    if (unit == "vmax")
      return v * std::max(b.viewport_width, b.viewport_height) / 100;
    if (unit == "pt") return v * 96 / 72;
    if (unit == "pc") return v * 16;
    if (unit == "in") return v * 96;
    if (unit == "cm") return v * 96 / 2.54;
    if (unit == "mm") return v * 96 / 25.4;
    if (unit == "q") return v * 96 / 101.6;
    return std::nullopt;
  }

  std::string_view text_;
  const LengthBases& bases_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Whether `s` has the unit `unit` right after a number.
bool HasUnit(std::string_view s, const char* unit) {
  const size_t n = std::strlen(unit);
  for (size_t at = s.find(unit); at != std::string_view::npos;
       at = s.find(unit, at + 1)) {
    // In "flex" or "index" a letter comes before "ex", so neither counts, while "1.5ex" does.
    const bool after_number = at > 0 && (g_ascii_isdigit(s[at - 1]) || s[at - 1] == '.');
    const bool ends = at + n == s.size() || !g_ascii_isalnum(s[at + n]);
    if (after_number && ends) return true;
  }
  return false;
}

}  // namespace

// Looks anywhere in the text, so "0 calc(1px + 2px)" counts although ResolveLength refuses it as a
// single length.
bool NeedsLengthResolution(std::string_view value) {
  if (value.find('(') != std::string_view::npos) {
    std::string lower(value);
    for (char& c : lower) c = g_ascii_tolower(c);
    for (const char* f : {"calc(", "min(", "max(", "clamp("}) {
      if (lower.find(f) != std::string::npos) return true;
    }
  }
  return HasUnit(value, "ch") || HasUnit(value, "ex");
}

std::optional<double> ResolveLength(std::string_view value,
                                    const LengthBases& bases,
                                    double numbers_scale) {
  LengthParser parser(value, bases);
  std::optional<Quantity> q = parser.ParseWhole();
  if (!q) return std::nullopt;
  if (q->number) {
    if (numbers_scale > 0) return q->value * numbers_scale;
    // Zero is the one bare number that is a length without a scale, since it needs no unit.
    if (q->value != 0) return std::nullopt;
  }
  return q->value;
}

LengthBases LengthBasesOf(const litehtml::element& el, bool for_font) {
  LengthBases b;
  auto doc = el.get_document();
  const litehtml::element* font_el = &el;
  // An em in font-size refers to the parent's font. Without a parent the pointer is null, and the
  // 16px font size and the 8px ch and ex defaults stay.
  if (for_font) font_el = el.parent().get();
  if (font_el) b.font_size = font_el->get_font_size();
  if (!doc) return b;
  if (auto root = doc->root()) {
    // The root's own rem is the initial font size.
    if (root.get() != &el) b.root_font_size = root->get_font_size();
  }
  if (litehtml::document_container* container = doc->container()) {
    litehtml::media_features media;
    container->get_media_features(media);
    b.viewport_width = media.width;
    b.viewport_height = media.height;
    if (font_el) {
      litehtml::font_metrics fm;
      litehtml::uint_ptr font =
          const_cast<litehtml::element*>(font_el)->get_font(&fm);
      if (font) {
        b.ex = fm.x_height > 0 ? fm.x_height : b.font_size / 2;
        int zero = container->text_width("0", font);
        b.ch = zero > 0 ? zero : b.font_size / 2;
      } else {
        b.ex = b.ch = b.font_size / 2;
      }
    }
  }
  return b;
}

bool ExpandMathShorthand(const std::string& property, std::string_view value,
                         std::string* longhands) {
  // Null means the property is not handled; the empty prefix of inset is a match, as its longhands
  // are plain "top", "right" and so on.
  const char* prefix = nullptr;
  if (property == "margin") prefix = "margin-";
  else if (property == "padding") prefix = "padding-";
  else if (property == "inset") prefix = "";
  if (!prefix || !NeedsLengthResolution(value) ||
      value.find("var(") != std::string_view::npos) {
    return false;
  }
  std::string text(value);
  std::string important;
  // The flag covers the whole shorthand, so it is cut off before the split and repeated on each
  // longhand.
  if (size_t bang = text.find('!'); bang != std::string::npos) {
    important = " " + text.substr(bang);
    text.resize(bang);
  }
  // The parts are views into `text`, which must not change from here on.
  std::vector<std::string_view> parts = SplitCssTopLevel(text, ' ');
  if (parts.empty() || parts.size() > 4) return false;
  // top, right, bottom, left, as the shorthand repeats them.
  std::string_view top = parts[0];
  std::string_view right = parts.size() > 1 ? parts[1] : top;
  std::string_view bottom = parts.size() > 2 ? parts[2] : top;
  std::string_view left = parts.size() > 3 ? parts[3] : right;
  longhands->clear();
  const std::pair<const char*, std::string_view> sides[] = {
      {"top", top}, {"right", right}, {"bottom", bottom}, {"left", left}};
  for (const auto& [side, v] : sides) {
    if (!longhands->empty()) *longhands += ";";
    *longhands += std::string(prefix) + side + ":" + std::string(v) + important;
  }
  return true;
}

}  // namespace blink
