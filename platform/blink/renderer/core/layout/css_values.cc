#include "blink/renderer/core/layout/css_values.h"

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

bool IsIdentChar(char c) {
  return g_ascii_isalnum(c) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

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
    if (s[i] == '\\') ++i;
    ++i;
  }
  return std::min(i + 1, s.size());
}

// The index of the ')' closing the '(' at `open`, or npos.
size_t MatchingParen(std::string_view s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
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
  std::vector<std::string> out;
  for (std::string_view part : SplitCssTopLevel(s, sep))
    out.emplace_back(part);
  return out;
}

std::optional<double> Number(const std::string& token, std::string* unit) {
  if (token.empty()) return std::nullopt;
  char* end = nullptr;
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
  if (unit == "%") return std::clamp(*v * 2.55, 0.0, 255.0);
  if (!unit.empty()) return std::nullopt;
  return std::clamp(*v, 0.0, 255.0);
}

std::optional<double> Alpha(const std::string& token) {
  std::string unit;
  auto v = Number(token, &unit);
  if (!v) return std::nullopt;
  if (unit == "%") return std::clamp(*v / 100, 0.0, 1.0);
  if (!unit.empty()) return std::nullopt;
  return std::clamp(*v, 0.0, 1.0);
}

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
  if (unit == "deg" || (unit.empty() && unitless_ok)) return *v;
  if (unit == "rad") return *v * 180 / G_PI;
  if (unit == "grad") return *v * 0.9;
  if (unit == "turn") return *v * 360;
  return std::nullopt;
}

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
  g_ascii_formatd(alpha, sizeof(alpha), "%.3g", c.a);
  return "rgba(" + channel(c.r) + ", " + channel(c.g) + ", " + channel(c.b) +
         ", " + alpha + ")";
}

// The arguments of a colour function, in comma or space syntax, with
// the alpha after '/' or as a fourth argument.
std::optional<std::vector<std::string>> ColourArguments(std::string_view args) {
  if (args.find('(') != std::string_view::npos) return std::nullopt;  // var(), calc()
  std::string text(args);
  std::string alpha;
  if (size_t slash = text.find('/'); slash != std::string::npos) {
    alpha = Trim(text.substr(slash + 1));
    text.resize(slash);
  }
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  std::vector<std::string> out = SplitTopLevel(text, ' ');
  if (!alpha.empty()) {
    if (out.size() != 3) return std::nullopt;
    out.push_back(alpha);
  }
  if (out.size() != 3 && out.size() != 4) return std::nullopt;
  return out;
}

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
  double hue = std::fmod(std::fmod(*h, 360) + 360, 360) / 360;
  double t2 = *l <= 0.5 ? *l * (*s + 1) : *l + *s - *l * *s;
  double t1 = *l * 2 - t2;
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

std::optional<Rgba> HexWithAlpha(std::string_view digits) {
  auto nibble = [](char c) { return g_ascii_xdigit_value(c); };
  for (char c : digits) {
    if (nibble(c) < 0) return std::nullopt;
  }
  if (digits.size() == 4) {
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

std::string HexEncode(std::string_view s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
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
      property == "background" || property == "background-image";
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    char c = value[i];
    if (c == '"' || c == '\'') {
      size_t end = SkipString(value, i);
      out.append(value.substr(i, end - i));
      i = end;
      continue;
    }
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
    std::string name = Lower(value.substr(i, end - i));
    if (end >= value.size() || value[end] != '(' || name == "url") {
      // url() is copied as it is.
      size_t stop = end;
      if (name == "url" && end < value.size() && value[end] == '(') {
        size_t close = MatchingParen(value, end);
        stop = close == std::string_view::npos ? value.size() : close + 1;
      }
      out.append(value.substr(i, stop - i));
      i = stop;
      continue;
    }
    size_t close = MatchingParen(value, end);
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
      if (background) {
        out += "url(";
        out += kGradientScheme;
        out += HexEncode(name + "(" + RewriteValue(property, args, depth + 1) +
                         ")");
        out += ")";
      } else {
        out += "none";
      }
    } else {
      out += name + "(" + RewriteValue(property, args, depth + 1) + ")";
    }
    i = close + 1;
  }
  return out;
}

// Rewrites the declarations of a block from `i` up to its closing '}'
// (or the end) into `out`; returns the index past what it read.
size_t RewriteDeclarationsAt(std::string_view s, size_t i, std::string* out) {
  while (i < s.size()) {
    // The property's name.
    size_t start = i;
    const size_t name_at = out->size();
    while (i < s.size() && s[i] != ':' && s[i] != ';' && s[i] != '}' &&
           s[i] != '{') {
      if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t end = s.find("*/", i + 2);
        i = end == std::string_view::npos ? s.size() : end + 2;
      } else {
        ++i;
      }
    }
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
    std::string property = Lower(Trim(s.substr(start, i - start)));
    *out += ':';
    ++i;
    size_t value_start = i;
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
      if (depth == 0 && (c == ';' || c == '}' || c == '{')) break;
      ++i;
    }
    std::string value = RewriteValue(property, s.substr(value_start, i - value_start));
    std::string longhands;
    if (ExpandMathShorthand(property, value, &longhands)) {
      out->resize(name_at);
      *out += longhands;
    } else {
      *out += value;
    }
  }
  return i;
}

}  // namespace

std::string RewriteDeclarationValues(const std::string& declarations) {
  std::string out;
  size_t i = RewriteDeclarationsAt(declarations, 0, &out);
  out.append(declarations, std::min(i, declarations.size()));
  return out;
}

std::vector<std::string_view> SplitCssTopLevel(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"' || c == '\'') {
      i = SkipString(s, i) - 1;
    } else if (c == '(' || c == '[' || c == '{') {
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
      if (group) continue;
      i = RewriteDeclarationsAt(s, i, &out);
      if (i < s.size() && s[i] == '{') {
        // Nested rules are not ours to read: copy up to the block's end.
        size_t close = i;
        int depth = 0;
        for (; close < s.size(); ++close) {
          if (s[close] == '{') ++depth;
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
    if (parts.size() < 3) return false;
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

struct Stop {
  litehtml::web_color color;
  std::optional<double> offset;  // 0..1 along the gradient line
};

// A stop's position along a line `length` pixels long.
std::optional<double> StopOffset(const std::string& token, double length) {
  std::string unit;
  auto v = Number(token, &unit);
  if (!v) return std::nullopt;
  if (unit == "%") return *v / 100;
  if (unit == "px" || (unit.empty() && *v == 0))
    return length > 0 ? *v / length : 0;
  return std::nullopt;
}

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
    if (!stop.offset) {
      size_t next = i;
      while (!(*stops)[next].offset) ++next;
      double from = (*stops)[i - 1].offset.value();
      double to = std::max(from, (*stops)[next].offset.value());
      for (size_t k = i; k < next; ++k) {
        (*stops)[k].offset = from + (to - from) * double(k - i + 1) / (next - i + 1);
      }
    }
    stop.offset = std::max(*stop.offset, last);
    last = *stop.offset;
  }
  return true;
}

void AddStops(cairo_pattern_t* pattern, const std::vector<Stop>& stops) {
  for (const Stop& stop : stops) {
    cairo_pattern_add_color_stop_rgba(
        pattern, std::clamp(*stop.offset, 0.0, 1.0), stop.color.red / 255.0,
        stop.color.green / 255.0, stop.color.blue / 255.0,
        stop.color.alpha / 255.0);
  }
}

}  // namespace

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
  std::string kind = text.substr(0, open);
  if (kind.compare(0, 10, "repeating-") == 0) kind = kind.substr(10);
  std::vector<std::string> args =
      SplitTopLevel(text.substr(open + 1, close - open - 1), ',');
  for (std::string& arg : args) arg = Trim(arg);
  const double w = area.width, h = area.height;
  const double cx = area.x + w / 2, cy = area.y + h / 2;
  cairo_pattern_t* pattern = nullptr;
  std::vector<Stop> stops;
  if (kind == "linear-gradient") {
    double angle = 180;
    size_t first = 0;
    std::string head = Lower(args.empty() ? "" : args[0]);
    if (head.compare(0, 3, "to ") == 0) {
      bool top = head.find("top") != std::string::npos;
      bool bottom = head.find("bottom") != std::string::npos;
      bool left = head.find("left") != std::string::npos;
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
    double length = std::abs(w * dx) + std::abs(h * dy);
    if (!ReadStops(args, first, length, container, &stops)) return false;
    pattern = cairo_pattern_create_linear(cx - dx * length / 2, cy - dy * length / 2,
                                          cx + dx * length / 2, cy + dy * length / 2);
  } else if (kind == "radial-gradient") {
    // The default shape: an ellipse to the farthest corner, drawn as a
    // circle scaled to the box.
    size_t first = 0;
    litehtml::web_color probe;
    std::vector<std::string> head_tokens =
        SplitTopLevel(args.empty() ? "" : args[0], ' ');
    if (!head_tokens.empty() && !ParseCssColor(head_tokens[0], container, &probe))
      first = 1;
    if (!ReadStops(args, first, std::hypot(w, h) / 2, container, &stops))
      return false;
    // The box mapped onto [-1, 1] on both axes: its corners are sqrt(2) out.
    pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, std::sqrt(2.0));
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 2 / w, 2 / h);
    cairo_matrix_translate(&m, -cx, -cy);
    cairo_pattern_set_matrix(pattern, &m);
  } else {
    // Other kinds (conic) until they are painted: their first colour.
    litehtml::web_color color;
    bool found = false;
    for (const std::string& arg : args) {
      std::vector<std::string> tokens = SplitTopLevel(arg, ' ');
      if (!tokens.empty() && ParseCssColor(tokens[0], container, &color)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0,
                          color.blue / 255.0, color.alpha / 255.0);
    cairo_paint(cr);
    return true;
  }
  // Repeating forms are drawn once, their last colour carried on.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  AddStops(pattern, stops);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  return true;
}

}  // namespace blink
