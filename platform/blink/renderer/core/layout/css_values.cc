/*
 * Rewrites CSS text into forms the layout engine accepts, and later paints the gradients it packed
 * away in doing so. Whole sheets and bare declaration lists both go through RewriteDeclarationsAt,
 * which hands values to RewriteValue: colour functions come out as rgb() or rgba(), and a
 * background's gradient becomes a url() holding its own text in hex under kGradientScheme. When
 * such a url comes back as an image source, PaintGradient decodes it, reads the stops and draws
 * with cairo. Ordinary properties with a var() pass through as written, so they need rewriting
 * again once it is substituted.
 */
#include "blink/renderer/core/layout/css_values.h"

#include "blink/renderer/core/layout/box_decorations.h"
#include "blink/renderer/core/layout/generated_content.h"
#include "blink/renderer/core/layout/logical_properties.h"
#include "blink/renderer/core/layout/style_values.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace blink {

namespace {

// Bytes from 0x80 up count as part of a name, so a UTF-8 character is never cut in two.
bool IsIdentChar(char c) {
  return g_ascii_isalnum(c) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Changes ASCII letters only, whatever the locale, and leaves UTF-8 bytes as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && g_ascii_isspace(s[b])) ++b;
  while (e > b && g_ascii_isspace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

// The end of a quoted string starting at `i` (past its closing quote).
size_t SkipString(std::string_view s, size_t i) {
  char quote = s[i++];
  while (i < s.size() && s[i] != quote) {
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    if (s[i] == '\\') ++i;
    ++i;
  }
  // An unclosed string, or one ending in a backslash, runs `i` past the end; the result is held to
  // the size so that callers can slice with it.
  return std::min(i + 1, s.size());
}

// The index of the ')' closing the '(' at `open`, or npos.
size_t MatchingParen(std::string_view s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      // One back, because the loop's own ++i steps on again. After an unclosed string this ends
      // the loop and the result is npos.
      i = SkipString(s, i) - 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// SplitCssTopLevel as strings.
std::vector<std::string> SplitTopLevel(std::string_view s, char sep) {
  // The copies are NUL-terminated, which Number needs for g_ascii_strtod; the views from
  // SplitCssTopLevel are not.
  std::vector<std::string> out;
  for (std::string_view part : SplitCssTopLevel(s, sep))
    out.emplace_back(part);
  return out;
}

// Splits a token into its leading number and whatever follows, lower-cased, as the unit: "12PX"
// gives 12 and "px". Without a number the result is empty and `unit` is left untouched.
std::optional<double> Number(const std::string& token, std::string* unit) {
  if (token.empty()) return std::nullopt;
  char* end = nullptr;
  // Takes '.' as the decimal point whatever the locale, as CSS does; plain strtod would follow the
  // locale.
  double value = g_ascii_strtod(token.c_str(), &end);
  if (end == token.c_str()) return std::nullopt;
  *unit = Lower(end);
  return value;
}

// A channel of rgb(): a number of 0..255 or a percentage.
std::optional<double> Channel(const std::string& token) {
  std::string unit;
  auto v = Number(token, &unit);
  if (!v) return std::nullopt;
  // Percentages are scaled to 0..255, so 20% gives 51. Values out of range are clamped, not
  // refused; any unit but % refuses the token.
  if (unit == "%") return std::clamp(*v * 2.55, 0.0, 255.0);
  if (!unit.empty()) return std::nullopt;
  return std::clamp(*v, 0.0, 255.0);
}

// Accepts a number or a percentage, so "0.5" and "50%" both give 0.5.
std::optional<double> Alpha(const std::string& token) {
  std::string unit;
  auto v = Number(token, &unit);
  if (!v) return std::nullopt;
  if (unit == "%") return std::clamp(*v / 100, 0.0, 1.0);
  if (!unit.empty()) return std::nullopt;
  return std::clamp(*v, 0.0, 1.0);
}

// The bare number is read as a percentage too: "40" and "40%" both give 0.4.
std::optional<double> Percentage(const std::string& token) {
  std::string unit;
  auto v = Number(token, &unit);
  if (!v || (unit != "%" && !unit.empty())) return std::nullopt;
  return std::clamp(*v / 100, 0.0, 1.0);
}

// An angle in degrees.
std::optional<double> Angle(const std::string& token, bool unitless_ok) {
  std::string unit;
  auto v = Number(token, &unit);
  if (!v) return std::nullopt;
  // A bare number counts as degrees only where the caller allows it: a hue does, the direction of
  // a linear gradient does not.
  if (unit == "deg" || (unit.empty() && unitless_ok)) return *v;
  if (unit == "rad") return *v * 180 / G_PI;
  if (unit == "grad") return *v * 0.9;
  if (unit == "turn") return *v * 360;
  return std::nullopt;
}

// Channels run 0..255 and alpha 0..1. They stay unrounded until Format writes them.
struct Rgba {
  double r, g, b, a;
};

std::string Format(const Rgba& c) {
  auto channel = [](double v) { return std::to_string(std::lround(v)); };
  if (c.a >= 1) {
    return "rgb(" + channel(c.r) + ", " + channel(c.g) + ", " + channel(c.b) +
           ")";
  }
  char alpha[32];
  // Formatted without the locale, since a decimal comma would read as another argument. Three
  // significant digits are enough to get an alpha byte such as 128 back: 128 / 255 is written
  // 0.502, and 0.502 * 255 rounds to 128.
  g_ascii_formatd(alpha, sizeof(alpha), "%.3g", c.a);
  return "rgba(" + channel(c.r) + ", " + channel(c.g) + ", " + channel(c.b) +
         ", " + alpha + ")";
}

// The arguments of a colour function, in comma or space syntax, with
// the alpha after '/' or as a fourth argument.
std::optional<std::vector<std::string>> ColourArguments(std::string_view args) {
  // A nested function cannot be worked out here; the empty result makes RewriteValue copy the
  // colour as written.
  if (args.find('(') != std::string_view::npos) return std::nullopt;  // var(), calc()
  std::string text(args);
  std::string alpha;
  if (size_t slash = text.find('/'); slash != std::string::npos) {
    alpha = Trim(text.substr(slash + 1));
    text.resize(slash);
  }
  // With commas turned into spaces, one split serves both syntaxes: "255, 0, 0, 50%" and "255 0 0
  // / 50%" both end as the same four arguments.
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  std::vector<std::string> out = SplitTopLevel(text, ' ');
  if (!alpha.empty()) {
    // An alpha after the slash needs exactly three channels before it, so "1 2 3 4 / 5" is
    // refused.
    if (out.size() != 3) return std::nullopt;
    out.push_back(alpha);
  }
  if (out.size() != 3 && out.size() != 4) return std::nullopt;
  return out;
}

// Takes rgb(), rgba(), hsl() and hsla(); any name but the first two is read as HSL, so the caller
// has to check the name first. One bad argument refuses the whole colour.
std::optional<Rgba> ColourFunction(const std::string& name,
                                   std::string_view args) {
  auto parts = ColourArguments(args);
  if (!parts) return std::nullopt;
  const std::vector<std::string>& p = *parts;
  double alpha = 1;
  if (p.size() == 4) {
    auto a = Alpha(p[3]);
    if (!a) return std::nullopt;
    alpha = *a;
  }
  if (name == "rgb" || name == "rgba") {
    auto r = Channel(p[0]), g = Channel(p[1]), b = Channel(p[2]);
    if (!r || !g || !b) return std::nullopt;
    return Rgba{*r, *g, *b, alpha};
  }
  auto h = Angle(p[0], true);
  auto s = Percentage(p[1]), l = Percentage(p[2]);
  if (!h || !s || !l) return std::nullopt;
  // The inner fmod can be negative, so a turn is added and the remainder taken again: -90 becomes
  // 270, which is 0.75 of a turn.
  double hue = std::fmod(std::fmod(*h, 360) + 360, 360) / 360;
  // t2 is the highest channel value the colour reaches and t1 the lowest. At full saturation and
  // half lightness they are 1 and 0.
  double t2 = *l <= 0.5 ? *l * (*s + 1) : *l + *s - *l * *s;
  double t1 = *l * 2 - t2;
  // Gives one channel from its place on the hue circle: rising over the first sixth, t2 up to a
  // half, falling until two thirds, then t1. For hsl(120, 100%, 50%) the hue is 1/3, so red is
  // read at 2/3 and gives 0, green at 1/3 gives 1, and blue at 0 gives 0.
  auto to_rgb = [&](double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t * 6 < 1) return t1 + (t2 - t1) * t * 6;
    if (t * 2 < 1) return t2;
    if (t * 3 < 2) return t1 + (t2 - t1) * (2.0 / 3 - t) * 6;
    return t1;
  };
  return Rgba{to_rgb(hue + 1.0 / 3) * 255, to_rgb(hue) * 255,
              to_rgb(hue - 1.0 / 3) * 255, alpha};
}

// Handles the 4 and 8 digit forms only. The 3 and 6 digit ones give an empty result, and
// RewriteValue then copies them as they are.
std::optional<Rgba> HexWithAlpha(std::string_view digits) {
  auto nibble = [](char c) { return g_ascii_xdigit_value(c); };
  for (char c : digits) {
    if (nibble(c) < 0) return std::nullopt;
  }
  if (digits.size() == 4) {
    // Times 17 doubles a hex digit: 8 becomes 0x88, which is 136.
    return Rgba{nibble(digits[0]) * 17.0, nibble(digits[1]) * 17.0,
                nibble(digits[2]) * 17.0, nibble(digits[3]) * 17.0 / 255};
  }
  if (digits.size() == 8) {
    auto byte = [&](int i) {
      return nibble(digits[i]) * 16.0 + nibble(digits[i + 1]);
    };
    return Rgba{byte(0), byte(2), byte(4), byte(6) / 255};
  }
  return std::nullopt;
}

// Turns a gradient's text into plain hex digits, so none of its brackets, commas, quotes or spaces
// can end or split the url() around it.
std::string HexEncode(std::string_view s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned, since a negative char would index before the digit table.
  for (unsigned char c : s) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string HexDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    int hi = g_ascii_xdigit_value(s[i]), lo = g_ascii_xdigit_value(s[i + 1]);
    // One bad digit gives up the whole text. PaintGradient then finds no '(' in the empty string
    // and returns false.
    if (hi < 0 || lo < 0) return std::string();
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Functions nested deeper are copied as they are (a hostile sheet must not
// run the stack out).
constexpr int kMaxFunctionDepth = 32;

// One declaration's value. A gradient stays a gradient only where the
// engine takes an image it will not fetch: the backgrounds.
std::string RewriteValue(const std::string& property, std::string_view value,
                         int depth = 0) {
  if (depth > kMaxFunctionDepth) return std::string(value);
  const bool background =
      property == "background" || property == "background-image" ||
      property == "border-image" || property == "border-image-source" ||
      property == "mask" || property == "mask-image" ||
      property == "-webkit-mask" || property == "-webkit-mask-image";
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    char c = value[i];
    if (c == '"' || c == '\'') {
      size_t end = SkipString(value, i);
      if (property == "content")
        out += ContentStringForEngine(value.substr(i, end - i));
      else
        out.append(value.substr(i, end - i));
      i = end;
      continue;
    }
    // A '#' right after a name character is not taken for the start of a colour.
    if (c == '#' && (i == 0 || !IsIdentChar(value[i - 1]))) {
      size_t end = i + 1;
      while (end < value.size() && IsIdentChar(value[end])) ++end;
      if (auto rgba = HexWithAlpha(value.substr(i + 1, end - i - 1))) {
        out += Format(*rgba);
      } else {
        out.append(value.substr(i, end - i));
      }
      i = end;
      continue;
    }
    if (!IsIdentChar(c) || (i > 0 && IsIdentChar(value[i - 1]))) {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < value.size() && IsIdentChar(value[end])) ++end;
    // The lower-cased name is for comparing and for writing function names back; plain words and
    // url() are copied in their own case.
    std::string name = Lower(value.substr(i, end - i));
    if (end >= value.size() || value[end] != '(' || name == "url") {
      // url() is copied as it is.
      size_t stop = end;
      // The contents are not read at all, because an unquoted address may hold something like
      // "#abcd" that would otherwise be turned into a colour. Without a closing bracket the url
      // takes the rest of the value.
      if (name == "url" && end < value.size() && value[end] == '(') {
        size_t close = MatchingParen(value, end);
        stop = close == std::string_view::npos ? value.size() : close + 1;
      }
      out.append(value.substr(i, stop - i));
      i = stop;
      continue;
    }
    size_t close = MatchingParen(value, end);
    // An unclosed function has no certain end, so the rest of the value is copied unread.
    if (close == std::string_view::npos) {
      out.append(value.substr(i));
      break;
    }
    std::string_view args = value.substr(end + 1, close - end - 1);
    if (name == "rgb" || name == "rgba" || name == "hsl" || name == "hsla") {
      if (auto rgba = ColourFunction(name, args)) {
        out += Format(*rgba);
      } else {
        out.append(value.substr(i, close + 1 - i));
      }
    } else if (name.size() > 8 &&
               name.compare(name.size() - 8, 8, "gradient") == 0) {
      if (property.compare(0, 2, "--") == 0) {
        // A custom property holds it until a background takes it.
        out += name + "(" + RewriteValue(property, args, depth + 1) + ")";
      } else if (background) {
        out += "url(";
        out += kGradientScheme;
        // The arguments are rewritten before they are encoded, as later passes see only digits.
        // For linear-gradient(red, #00f8) the encoded text is "linear-gradient(red, rgba(0, 0,
        // 255, 0.533))".
        out += HexEncode(name + "(" + RewriteValue(property, args, depth + 1) +
                         ")");
        out += ")";
      } else {
        out += "none";
      }
    } else {
      // Other functions are kept and only their arguments rewritten, which reaches the colours
      // inside something like drop-shadow().
      out += name + "(" + RewriteValue(property, args, depth + 1) + ")";
    }
    i = close + 1;
  }
  return out;
}

// Finds "var" in any case right before a '('. The character ahead of it is checked too, so that
// names merely ending in it, such as "myvar(" or "my-var(", do not count.
bool ValueHasVar(std::string_view s) {
  for (size_t at = s.find('('); at != std::string_view::npos;
       at = s.find('(', at + 1)) {
    if (at >= 3 && g_ascii_strncasecmp(s.data() + at - 3, "var", 3) == 0 &&
        (at == 3 || !(g_ascii_isalnum(s[at - 4]) || s[at - 4] == '-'))) {
      return true;
    }
  }
  return false;
}

// Rewrites the declarations of a block from `i` up to its closing '}'
// (or the end) into `out`; returns the index past what it read.
// `s` without its comments (a declaration's name may have one before it).
std::string WithoutComments(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t open = s.find("/*", i);
    if (open == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, open - i));
    size_t close = s.find("*/", open + 2);
    i = close == std::string_view::npos ? s.size() : close + 2;
  }
  return out;
}

// Text is appended to `out` as it is read, and a declaration that turns out to need replacing is
// cut back to name_at and written anew. The index returned is that of an unread '{' or '}', or the
// end of `s`; the caller has to deal with that brace.
size_t RewriteDeclarationsAt(std::string_view s, size_t i, std::string* out) {
  while (i < s.size()) {
    // The property's name.
    size_t start = i;
    while (i < s.size() && s[i] != ':' && s[i] != ';' && s[i] != '}' &&
           s[i] != '{') {
      // Comments are stepped over whole, so a ':' or ';' inside one does not end the name.
      if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t end = s.find("*/", i + 2);
        i = end == std::string_view::npos ? s.size() : end + 2;
      } else {
        ++i;
      }
    }
    const size_t name_at = out->size();
    // Written before it is known to be a name: ahead of a brace this text is only the closing
    // whitespace or a nested rule's selector, and it has to be kept as well.
    out->append(s.substr(start, i - start));
    if (i >= s.size()) return i;
    if (s[i] != ':') {
      // A nested block or the end of this one: left to the caller.
      if (s[i] == ';') {
        *out += ';';
        ++i;
        continue;
      }
      return i;
    }
    std::string property =
        Lower(Trim(WithoutComments(s.substr(start, i - start))));
    if (const char* physical = PhysicalLonghand(property)) {
      // The rewritten name takes the place of everything since name_at.
      out->resize(name_at);
      *out += physical;
      property = physical;
    }
    *out += ':';
    ++i;
    size_t value_start = i;
    // Counts open round and square brackets, so that a ';' or brace inside them, as in
    // url(data:image/png;base64,...), does not end the value.
    int depth = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == '"' || c == '\'') {
        i = SkipString(s, i);
        continue;
      }
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t end = s.find("*/", i + 2);
        i = end == std::string_view::npos ? s.size() : end + 2;
        continue;
      }
      if (c == '(' || c == '[') ++depth;
      if ((c == ')' || c == ']') && depth > 0) --depth;
      // The ending character stays unread for the next turn, which writes the ';' or returns at
      // the brace. A nested "a:hover {" is first read here as a property "a" with the value "hover
      // ", and the next turn then stops at its '{'.
      if (depth == 0 && (c == ';' || c == '}' || c == '{')) break;
      ++i;
    }
    std::string_view written = s.substr(value_start, i - value_start);
    // Custom properties are rewritten even with a var() in them, because RewriteValue leaves their
    // gradients as gradients.
    if (property.compare(0, 2, "--") != 0 && ValueHasVar(written)) {
      // Read once its var()s are substituted, per element (which rewrites
      // it then): rewritten now, a gradient or a shorthand would hide the
      // var()s from the substitution and paint nothing.
      out->append(written);
      continue;
    }
    std::string value = RewriteValue(property, written);
    std::string math_longhands;
    // On true the new declarations replace the whole one, name and colon included. The ';' is not
    // written yet, so the next turn still ends them with the source's own.
    if (ExpandMathShorthand(property, value, &math_longhands)) {
      out->resize(name_at);
      *out += math_longhands;
      continue;
    }
    std::string flow_longhands;
    if (PhysicalShorthand(property, value, &flow_longhands)) {
      out->resize(name_at);
      *out += flow_longhands;
      continue;
    }
    std::string engine_value;
    std::string longhands = LonghandDeclarations(property, value, &engine_value);
    *out += engine_value;
    if (!longhands.empty()) {
      // The longhands go in front of the property's name, past its leading whitespace, so the
      // declaration itself stays last and is ended by the character the next turn reads.
      size_t at = name_at;
      while (at < out->size() && g_ascii_isspace((*out)[at])) ++at;
      out->insert(at, longhands);
    }
  }
  return i;
}

}  // namespace

// For a list of declarations without braces around it. If reading stops early at a stray brace,
// the rest is added unchanged, so no text is lost.
std::string RewriteDeclarationValues(const std::string& declarations) {
  std::string out;
  size_t i = RewriteDeclarationsAt(declarations, 0, &out);
  out.append(declarations, std::min(i, declarations.size()));
  return out;
}

// The parts are views into `s`, which has to outlive them. A ' ' separator stands for any
// whitespace and drops empty parts; other separators keep them, so "a,,b" gives three parts and an
// empty string gives one.
std::vector<std::string_view> SplitCssTopLevel(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      i = SkipString(s, i) - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      // Separators inside brackets do not split: "rgb(1, 2, 3), red" at ',' gives two parts.
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (depth == 0 && (sep == ' ' ? g_ascii_isspace(c) : c == sep)) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  if (sep == ' ') {
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](std::string_view t) { return t.empty(); }),
                parts.end());
  }
  return parts;
}

std::string RewriteStyleSheetValues(const std::string& sheet) {
  std::string_view s = sheet;
  std::string out;
  out.reserve(s.size());
  // Where the head of the current rule begins. It moves on after each ';', '{' or '}', so a
  // statement such as @import does not become part of the next rule's head.
  size_t prelude = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      size_t end = SkipString(s, i);
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t end = s.find("*/", i + 2);
      end = end == std::string_view::npos ? s.size() : end + 2;
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    out += c;
    ++i;
    if (c == ';' || c == '}') {
      prelude = i;
    } else if (c == '{') {
      // `i` is already past the '{', hence the one less.
      std::string head = Lower(Trim(s.substr(prelude, i - 1 - prelude)));
      prelude = i;
      // Blocks of rules; every other block holds declarations.
      static const char* const kGroupRules[] = {"@media", "@supports",
                                                "@layer", "@container",
                                                "@document", "@scope"};
      bool group = false;
      for (const char* rule : kGroupRules) {
        if (head.compare(0, std::strlen(rule), rule) == 0) group = true;
      }
      // The main loop simply carries on inside the group, treating the rules there as it does
      // those outside, and later copies the group's '}' like any other character.
      if (group) continue;
      i = RewriteDeclarationsAt(s, i, &out);
      // @keyframes comes this way too: reading its block as declarations stops at the brace after
      // "from", and the frames are copied unchanged.
      if (i < s.size() && s[i] == '{') {
        // Nested rules are not ours to read: copy up to the block's end.
        size_t close = i;
        int depth = 0;
        for (; close < s.size(); ++close) {
          if (s[close] == '{') ++depth;
          // The count starts at 0 and each nested block returns it there, so only the '}' of the
          // enclosing block takes it to -1. That brace is left for the main loop, which writes it
          // and starts a new prelude.
          if (s[close] == '}' && --depth < 0) break;
        }
        out.append(s.substr(i, close - i));
        i = close;
      }
    }
  }
  return out;
}

bool ParseCssColor(const std::string& text,
                   litehtml::document_container* container,
                   litehtml::web_color* out) {
  std::string value = Trim(text);
  if (value.empty()) return false;
  // Run under the name "color" so that hsl() and hex with alpha arrive as rgb() or rgba().
  // "#ff000080" becomes "rgba(255, 0, 0, 0.502)" and ends with an alpha byte of 128.
  std::string rewritten = RewriteValue("color", value);
  std::string name = Lower(rewritten);
  if (name == "transparent") {
    *out = litehtml::web_color(0, 0, 0, 0);
    return true;
  }
  if (name.compare(0, 3, "rgb") == 0) {
    // What the rewriting gives: rgb(r, g, b) or rgba(r, g, b, a).
    size_t open = name.find('(');
    size_t close = name.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    std::vector<std::string> parts =
        SplitTopLevel(name.substr(open + 1, close - open - 1), ',');
    // A function the rewriting could not read is still as written, so rgb(var(--x)) comes here as
    // one part and is refused.
    if (parts.size() < 3) return false;
    // The parts keep the space after each comma; g_ascii_strtod and atoi both skip it.
    double alpha = parts.size() > 3 ? g_ascii_strtod(parts[3].c_str(), nullptr) : 1;
    *out = litehtml::web_color(
        static_cast<litehtml::byte>(std::atoi(parts[0].c_str())),
        static_cast<litehtml::byte>(std::atoi(parts[1].c_str())),
        static_cast<litehtml::byte>(std::atoi(parts[2].c_str())),
        static_cast<litehtml::byte>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
    return true;
  }
  if (name[0] != '#' && !litehtml::web_color::is_color(name.c_str()))
    return false;
  *out = litehtml::web_color::from_string(name.c_str(), container);
  return true;
}

bool IsGradientImage(const std::string& src) {
  return src.compare(0, std::strlen(kGradientScheme), kGradientScheme) == 0;
}

namespace {

// ReadStops leaves every offset filled in and none smaller than the one before. The painting code
// relies on both and dereferences offsets without checking.
struct Stop {
  litehtml::web_color color;
  std::optional<double> offset;  // 0..1 along the gradient line
};

// A stop's position along a line `length` pixels long.
std::optional<double> StopOffset(const std::string& token, double length) {
  // The sign of `length` picks the meaning: 50px on a 200 pixel line gives 0.25, and with a
  // negative length 90deg gives 0.25 of a turn. On a line of no length, pixels give 0 rather than
  // a division by zero.
  std::string unit;
  auto v = Number(token, &unit);
  if (!v) return std::nullopt;
  if (unit == "%") return *v / 100;
  // A conic gradient's stops are angles (its `length` is < 0).
  if (length < 0) {
    auto angle = Angle(token, *v == 0);
    if (!angle) return std::nullopt;
    return *angle / 360;
  }
  if (unit == "px" || (unit.empty() && *v == 0))
    return length > 0 ? *v / length : 0;
  return std::nullopt;
}

// Reads the arguments from `first` on, which lets the caller skip a head such as "to right". An
// argument is a colour with any positions after or before it, so the first token is tried as the
// colour and then the last. False means the gradient cannot be drawn.
bool ReadStops(const std::vector<std::string>& args, size_t first,
               double length, litehtml::document_container* container,
               std::vector<Stop>* stops) {
  for (size_t i = first; i < args.size(); ++i) {
    std::vector<std::string> tokens = SplitTopLevel(args[i], ' ');
    if (tokens.empty()) return false;
    litehtml::web_color color;
    size_t colour_at = 0;
    if (!ParseCssColor(tokens[0], container, &color)) {
      colour_at = tokens.size() - 1;
      if (!ParseCssColor(tokens[colour_at], container, &color)) {
        // A lone position is a colour hint: the midpoint is kept linear.
        if (tokens.size() == 1 && StopOffset(tokens[0], length)) continue;
        return false;
      }
    }
    std::vector<double> offsets;
    for (size_t t = 0; t < tokens.size(); ++t) {
      if (t == colour_at) continue;
      auto offset = StopOffset(tokens[t], length);
      if (!offset) return false;
      offsets.push_back(*offset);
    }
    if (offsets.empty()) {
      stops->push_back({color, std::nullopt});
    } else {
      // A colour with two positions becomes two stops: "red 10% 30%" is a solid red band between
      // them.
      for (double offset : offsets) stops->push_back({color, offset});
    }
  }
  if (stops->empty()) return false;
  // Unplaced stops: the ends, then evenly between their placed neighbours;
  // a stop never goes before the one ahead of it.
  if (!stops->front().offset) stops->front().offset = 0;
  if (!stops->back().offset) stops->back().offset = 1;
  double last = 0;
  for (size_t i = 0; i < stops->size(); ++i) {
    Stop& stop = (*stops)[i];
    // The front and back stops are placed by now, so there is a placed one on either side and
    // neither `i - 1` nor the search for `next` leaves the list.
    if (!stop.offset) {
      size_t next = i;
      while (!(*stops)[next].offset) ++next;
      double from = (*stops)[i - 1].offset.value();
      double to = std::max(from, (*stops)[next].offset.value());
      // With four stops and only the ends placed, `i` is 1 and `next` is 3, so the middle two land
      // at 1/3 and 2/3.
      for (size_t k = i; k < next; ++k) {
        (*stops)[k].offset = from + (to - from) * double(k - i + 1) / (next - i + 1);
      }
    }
    // A stop placed too early is moved up to the one before: "red 60%, blue 40%" puts blue at 0.6
    // as well, which makes a hard edge.
    stop.offset = std::max(*stop.offset, last);
    last = *stop.offset;
  }
  return true;
}

// Cairo keeps stops with equal offsets in the order they were added, so hard edges survive.
void AddStops(cairo_pattern_t* pattern, const std::vector<Stop>& stops) {
  for (const Stop& stop : stops) {
    cairo_pattern_add_color_stop_rgba(
        pattern, std::clamp(*stop.offset, 0.0, 1.0), stop.color.red / 255.0,
        stop.color.green / 255.0, stop.color.blue / 255.0,
        stop.color.alpha / 255.0);
  }
}

}  // namespace

namespace {

// The colour at `t` (0..1) between the stops.
litehtml::web_color ColourAt(const std::vector<Stop>& stops, double t) {
  if (t <= *stops.front().offset) return stops.front().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    double a = *stops[i - 1].offset, b = *stops[i].offset;
    // A `t` right on a hard edge belongs to the segment ending there, and so takes the colour
    // before the edge.
    if (t > b) continue;
    // Two stops at one offset would otherwise divide by zero.
    double f = b > a ? (t - a) / (b - a) : 1;
    const litehtml::web_color &c0 = stops[i - 1].color, &c1 = stops[i].color;
    auto mix = [f](int x, int y) {
      return static_cast<litehtml::byte>(std::lround(x + (y - x) * f));
    };
    return litehtml::web_color(mix(c0.red, c1.red), mix(c0.green, c1.green),
                               mix(c0.blue, c1.blue), mix(c0.alpha, c1.alpha));
  }
  return stops.back().color;
}

void PaintColour(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                        c.alpha / 255.0);
  // Fills the whole current clip; nothing here limits it to the gradient's box.
  cairo_paint(cr);
}

// A position of `at ...` in a box of `w` x `h`: keywords, percentages or
// pixels, one or two of them.
void GradientCentre(const std::vector<std::string>& tokens, double w, double h,
                    double* x, double* y) {
  *x = w / 2;
  *y = h / 2;
  // A word that is neither a keyword nor a number leaves `out` at the centre set above. Any unit
  // but % is taken as pixels.
  auto along = [](const std::string& t, double size, double* out) {
    std::string unit;
    if (t == "left" || t == "top") *out = 0;
    else if (t == "center") *out = size / 2;
    else if (t == "right" || t == "bottom") *out = size;
    else if (auto v = Number(t, &unit)) *out = unit == "%" ? size * *v / 100 : *v;
  };
  std::vector<std::string> t = tokens;
  if (t.size() == 1) {
    // A lone value moves one axis and the other stays centred: "top" sets y, while "left" or "30%"
    // sets x.
    if (t[0] == "top" || t[0] == "bottom") along(t[0], h, y);
    else along(t[0], w, x);
    return;
  }
  if (t.size() >= 2) {
    // Keywords may come in either order; "top left" is swapped so that x comes first.
    if (t[0] == "top" || t[0] == "bottom" || t[1] == "left" || t[1] == "right")
      std::swap(t[0], t[1]);
    along(t[0], w, x);
    along(t[1], h, y);
  }
}

// A conic gradient around (cx, cy) from `from` degrees, as a mesh of thin
// wedges each shading between the colours at its two edges.
void PaintConic(cairo_t* cr, double cx, double cy, double radius, double from,
                const std::vector<Stop>& stops, bool repeating) {
  double first = *stops.front().offset, last = *stops.back().offset;
  double period = last - first;
  auto colour = [&](double turn) {
    if (repeating && period > 1e-6) {
      // Wraps a turn into the span of the stops, also from below it: with stops from 0 to 0.25, a
      // turn of 0.6 is read at 0.1.
      turn = first + std::fmod(std::fmod(turn - first, period) + period, period);
    }
    return ColourAt(stops, turn);
  };
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  auto point = [&](double turn, double* x, double* y) {
    // Turn 0 points up and turns run clockwise, as y grows downwards: with `from` at 0, a turn of
    // 0.25 lies straight to the right of the centre.
    double a = (from / 360 + turn) * 2 * G_PI;
    *x = cx + std::sin(a) * radius;
    *y = cy - std::cos(a) * radius;
  };
  // Wedges of at most 2 degrees, and an edge at every stop, so that a
  // hard stop is a sharp line.
  std::vector<double> edges;
  for (int i = 0; i <= 180; ++i) edges.push_back(i / 180.0);
  constexpr size_t kMaxConicEdges = 4096;
  for (const Stop& stop : stops) {
    if (edges.size() >= kMaxConicEdges) break;
    if (!repeating) {
      edges.push_back(std::clamp(*stop.offset, 0.0, 1.0));
    } else if (period > 1e-3) {
      // Starts at or just below 0 and steps by whole periods. A stop at 0.1 with a period of 0.25
      // starts at -0.15, which is skipped, and then gives edges at 0.1, 0.35, 0.6 and 0.85.
      double o = *stop.offset - std::ceil((*stop.offset) / period) * period;
      // A hostile list of many tiny periods keeps the uniform wedges only.
      for (; o <= 1 && edges.size() < kMaxConicEdges; o += period) {
        if (o >= 0) edges.push_back(o);
      }
    }
  }
  // The stops' edges were added after the even ones; sorting puts each between its neighbours, so
  // that consecutive pairs form wedges.
  std::sort(edges.begin(), edges.end());
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    double t0 = edges[i], t1 = edges[i + 1];
    // A stop that falls on an even edge appears twice, and the empty wedge between the two is left
    // out.
    if (t1 - t0 < 1e-9) continue;
    double x0, y0, x1, y1;
    point(t0, &x0, &y0);
    point(t1, &x1, &y1);
    // Sampled a hair inside the wedge, so that at a hard stop each side gets its own colour.
    litehtml::web_color c0 = colour(t0 + 1e-9), c1 = colour(t1 - 1e-9);
    cairo_mesh_pattern_begin_patch(mesh);
    // A patch has four corners, and the first and last both lie on the centre to make a triangle.
    // Corners 0 and 1 take the colour of the leading edge and 2 and 3 that of the trailing one, so
    // the shade changes around the circle but not along the radius.
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, x0, y0);
    cairo_mesh_pattern_line_to(mesh, x1, y1);
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    auto set = [&](int corner, const litehtml::web_color& c) {
      cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, c.red / 255.0,
                                               c.green / 255.0, c.blue / 255.0,
                                               c.alpha / 255.0);
    };
    set(0, c0);
    set(1, c0);
    set(2, c1);
    set(3, c1);
    cairo_mesh_pattern_end_patch(mesh);
  }
  cairo_set_source(cr, mesh);
  cairo_paint(cr);
  // The context holds its own reference to the pattern, so this gives up only ours.
  cairo_pattern_destroy(mesh);
}

}  // namespace

// Returns false without drawing when `src` is not one of our gradients, the area is empty or the
// text cannot be read. The painting covers the current clip, not just `area`.
bool PaintGradient(cairo_t* cr, const std::string& src,
                   const litehtml::position& area,
                   litehtml::document_container* container) {
  if (!IsGradientImage(src) || area.width <= 0 || area.height <= 0)
    return false;
  std::string text = HexDecode(std::string_view(src).substr(std::strlen(kGradientScheme)));
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return false;
  std::string kind = Lower(Trim(text.substr(0, open)));
  const bool repeating = kind.compare(0, 10, "repeating-") == 0;
  // With the prefix gone, the repeating kinds share the branches below and differ only in how the
  // stops are spread.
  if (repeating) kind = kind.substr(10);
  std::vector<std::string> args =
      SplitTopLevel(text.substr(open + 1, close - open - 1), ',');
  for (std::string& arg : args) arg = Trim(arg);
  const double w = area.width, h = area.height;
  const double cx = area.x + w / 2, cy = area.y + h / 2;
  cairo_pattern_t* pattern = nullptr;
  std::vector<Stop> stops;
  // Where the stops' 0 and 1 lie, for the pattern made below.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<std::string> head_tokens =
      SplitTopLevel(Lower(args.empty() ? "" : args[0]), ' ');
  // The engine takes any word for a colour: the head is told by its own
  // words.
  static const char* const kHeadWords[] = {
      "to", "at", "from", "circle", "ellipse", "closest-side", "farthest-side",
      "closest-corner", "farthest-corner"};
  // Used by the radial and conic branches to skip the first argument when reading stops; the
  // linear branch tests its own head.
  bool has_head = false;
  if (!head_tokens.empty()) {
    const std::string& word = head_tokens[0];
    for (const char* head_word : kHeadWords) has_head = has_head || word == head_word;
    std::string unit;
    if (!has_head && Number(word, &unit)) has_head = true;
  }
  if (kind == "linear-gradient") {
    // Degrees clockwise from straight up, so the default of 180 runs from top to bottom.
    double angle = 180;
    size_t first = 0;
    std::string head = Lower(args.empty() ? "" : args[0]);
    if (head.compare(0, 3, "to ") == 0) {
      bool top = head.find("top") != std::string::npos;
      bool bottom = head.find("bottom") != std::string::npos;
      bool left = head.find("left") != std::string::npos;
      // In a box of 200 by 100 the corner angle below is about 26.6 degrees, so "to top right"
      // points at 26.6 and "to bottom left" at 206.6.
      bool right = head.find("right") != std::string::npos;
      // Towards a corner the line is square to the other diagonal.
      double corner = std::atan2(h, w) * 180 / G_PI;
      if (top && right) angle = corner;
      else if (bottom && right) angle = 180 - corner;
      else if (bottom && left) angle = 180 + corner;
      else if (top && left) angle = 360 - corner;
      else if (top) angle = 0;
      else if (right) angle = 90;
      else if (left) angle = 270;
      else angle = 180;
      first = 1;
    } else if (auto a = Angle(head, false)) {
      angle = *a;
      first = 1;
    }
    double rad = angle * G_PI / 180;
    double dx = std::sin(rad), dy = -std::cos(rad);
    // Just long enough for the ends to line up with the box's corners: a 200 by 100 box gives 200
    // at 90 degrees and about 212 at 45. It has to be known before the stops are read, as pixel
    // positions are divided by it.
    double length = std::abs(w * dx) + std::abs(h * dy);
    if (!ReadStops(args, first, length, container, &stops)) return false;
    x0 = cx - dx * length / 2;
    y0 = cy - dy * length / 2;
    x1 = cx + dx * length / 2;
    y1 = cy + dy * length / 2;
  } else if (kind == "radial-gradient") {
    // [circle | ellipse] [extent keyword | lengths] [at position]; the
    // default an ellipse to the farthest corner around the centre.
    bool circle = false;
    std::string extent = "farthest-corner";
    std::vector<double> lengths;
    double px = w / 2, py = h / 2;
    if (has_head) {
      for (size_t t = 0; t < head_tokens.size(); ++t) {
        const std::string& token = head_tokens[t];
        std::string unit;
        if (token == "at") {
          // Everything after "at" is the position, so the loop ends here.
          GradientCentre(std::vector<std::string>(head_tokens.begin() + t + 1,
                                                  head_tokens.end()),
                         w, h, &px, &py);
          break;
        }
        if (token == "circle") circle = true;
        else if (token == "ellipse") circle = false;
        else if (token == "closest-side" || token == "farthest-side" ||
                 token == "closest-corner" || token == "farthest-corner")
          extent = token;
        else if (auto v = Number(token, &unit))
          lengths.push_back(unit == "%" ? (lengths.empty() ? w : h) * *v / 100 : *v);
        else
          return false;
      }
      if (lengths.size() == 1) circle = true;
    }
    // Distances from the centre to the sides. They are negative when the centre lies outside the
    // box, which is why the absolute values are compared.
    double left = px, right = w - px, top = py, bottom = h - py;
    double sx = 0, sy = 0;  // the sides' distances the extent takes
    if (extent == "closest-side" || extent == "closest-corner") {
      sx = std::min(std::abs(left), std::abs(right));
      sy = std::min(std::abs(top), std::abs(bottom));
    } else {
      sx = std::max(std::abs(left), std::abs(right));
      sy = std::max(std::abs(top), std::abs(bottom));
    }
    double rx = sx, ry = sy;
    if (lengths.size() >= 2) {
      rx = lengths[0];
      ry = lengths[1];
    } else if (lengths.size() == 1) {
      rx = ry = lengths[0];
    } else if (circle) {
      rx = ry = extent == "closest-side" ? std::min(sx, sy)
                : extent == "farthest-side" ? std::max(sx, sy)
                                            : std::hypot(sx, sy);
    } else if (extent == "closest-corner" || extent == "farthest-corner") {
      // The ellipse of the sides' proportions through the corner.
      rx = sx * std::sqrt(2.0);
      // An ellipse with radii k * sx and k * sy passes through the corner (sx, sy) when 2 / (k *
      // k) is 1, so k is the root of 2. For a centred 200 by 100 box the radii are about 141.4 and
      // 70.7.
      ry = sy * std::sqrt(2.0);
    }
    // The matrix below divides by the radii, and StopOffset takes a negative length for a conic
    // gradient, so zero and negative radii are raised.
    rx = std::max(rx, 0.01);
    ry = std::max(ry, 0.01);
    if (!ReadStops(args, has_head ? 1 : 0, rx, container, &stops)) return false;
    double first = *stops.front().offset, last = *stops.back().offset;
    // There is no span to repeat, so the clip is filled with one colour.
    if (repeating && last - first < 1e-6) {
      PaintColour(cr, ColourAt(stops, last));
      return true;
    }
    // Repeating: the stops' span repeats out from where the first is.
    double inner = repeating ? std::max(0.0, first) : 0;
    double outer = std::max(last, inner + 1e-6);
    // Cairo's offsets run only 0..1, so the stops are rescaled and the circles carry the real
    // span. Stops at 0 and 1.5 become 0 and 1 with an outer radius of 1.5.
    for (Stop& stop : stops) stop.offset = (*stop.offset - inner) / (outer - inner);
    pattern = cairo_pattern_create_radial(0, 0, inner, 0, 0, outer);
    // Maps the page to the pattern: the centre goes to the origin first, then each axis is divided
    // by its radius, so the pattern's unit circle shows as the ellipse.
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / rx, 1 / ry);
    cairo_matrix_translate(&m, -(area.x + px), -(area.y + py));
    cairo_pattern_set_matrix(pattern, &m);
  } else if (kind == "conic-gradient") {
    double from = 0, px = w / 2, py = h / 2;
    if (has_head) {
      for (size_t t = 0; t < head_tokens.size(); ++t) {
        if (head_tokens[t] == "from" && t + 1 < head_tokens.size()) {
          auto a = Angle(head_tokens[++t], true);
          if (!a) return false;
          from = *a;
        } else if (head_tokens[t] == "at") {
          GradientCentre(std::vector<std::string>(head_tokens.begin() + t + 1,
                                                  head_tokens.end()),
                         w, h, &px, &py);
          break;
        } else {
          return false;
        }
      }
    }
    // The -1 tells StopOffset to read the positions as angles.
    if (!ReadStops(args, has_head ? 1 : 0, -1, container, &stops)) return false;
    // Reaches past the farthest corner by a tenth, because the outer edges of the wedges are
    // straight and cut slightly inside the circle.
    double radius = 1.1 * std::max(std::max(std::hypot(px, py), std::hypot(w - px, py)),
                                   std::max(std::hypot(px, h - py), std::hypot(w - px, h - py)));
    PaintConic(cr, area.x + px, area.y + py, radius, from, stops, repeating);
    return true;
  } else {
    return false;
  }
  if (!pattern) {
    // A linear gradient: its line from the first stop to the last, so
    // that stops outside the box and repeating ones both land where they
    // should.
    double first = *stops.front().offset, last = *stops.back().offset;
    // Stops all in one place leave nothing to repeat, so one colour fills the clip; without
    // repeating, the span is widened a little to avoid dividing by zero.
    if (last - first < 1e-6) {
      if (repeating) {
        PaintColour(cr, ColourAt(stops, last));
        return true;
      }
      last = first + 1e-6;
    }
    // For "red 50px, blue 100px" on a 200 pixel line the offsets 0.25 and 0.5 become 0 and 1, and
    // the pattern's line covers only that part of the gradient line.
    for (Stop& stop : stops) stop.offset = (*stop.offset - first) / (last - first);
    pattern = cairo_pattern_create_linear(x0 + (x1 - x0) * first, y0 + (y1 - y0) * first,
                                          x0 + (x1 - x0) * last, y0 + (y1 - y0) * last);
  }
  // Repeating tiles the span between the first and last stop; otherwise the end colours carry on
  // beyond it.
  cairo_pattern_set_extend(pattern, repeating ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  AddStops(pattern, stops);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  return true;
}

}  // namespace blink
