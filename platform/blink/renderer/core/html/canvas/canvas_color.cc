/*
 * Converts between CSS colour text and the 8-bit channels of a CanvasColor. ParseCanvasColor trims
 * and lowercases the text, then sends it to the hex parser, the function parser or the name table;
 * the helpers count on that lowercase form. The parsers fill a local colour and copy it out at the
 * end, so a failure leaves the caller's value as it was. SerializeCanvasColor goes the other way
 * and picks an alpha text that rounds back to the same byte through the same ClampByte.
 */
#include "blink/renderer/core/html/canvas/canvas_color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace blink {

namespace {

// A colour keyword and its value as 0xRRGGBB; the alpha is added by the lookup.
struct NamedColor {
  const char* name;
  uint32_t rgb;
};

// Sorted by name, for the binary search below.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4}, {"azure", 0xf0ffff}, {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4}, {"black", 0x000000}, {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e}, {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c}, {"cyan", 0x00ffff},
    {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b}, {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc}, {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969},
    {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xadff2f}, {"grey", 0x808080},
    {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6},
    {"olive", 0x808000}, {"olivedrab", 0x6b8e23}, {"orange", 0xffa500},
    {"orangered", 0xff4500}, {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f},
    {"pink", 0xffc0cb}, {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6},
    {"purple", 0x800080}, {"rebeccapurple", 0x663399}, {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c},
    {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// Rounds to the nearest byte and pins what lies outside 0 to 255. The negated test also sends NaN
// to 0, which a plain `v <= 0` would let through to the cast.
uint8_t ClampByte(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::lround(v));
}

// The value of a hex digit, or -1. Uppercase is not handled, since the input has been lowercased
// by then.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Takes the digits after the '#'. The count of digits picks the form, and counts other than 3, 4,
// 6 and 8 fail.
bool ParseHex(const std::string& s, CanvasColor* out) {
  std::vector<int> d;
  for (char c : s) {
    int v = Hex(c);
    if (v < 0) return false;
    d.push_back(v);
  }
  CanvasColor c;
  switch (d.size()) {
    case 3:
    case 4:
      // One digit stands for the same digit twice, which is a multiplication by 17: 'f' gives 255
      // and '8' gives 0x88 = 136.
      c.r = static_cast<uint8_t>(d[0] * 17);
      c.g = static_cast<uint8_t>(d[1] * 17);
      c.b = static_cast<uint8_t>(d[2] * 17);
      if (d.size() == 4) c.a = static_cast<uint8_t>(d[3] * 17);
      break;
    case 6:
    case 8:
      c.r = static_cast<uint8_t>(d[0] * 16 + d[1]);
      c.g = static_cast<uint8_t>(d[2] * 16 + d[3]);
      c.b = static_cast<uint8_t>(d[4] * 16 + d[5]);
      if (d.size() == 8) c.a = static_cast<uint8_t>(d[6] * 16 + d[7]);
      break;
    default:
      return false;
  }
  *out = c;
  return true;
}

// One argument of a colour function: a number with an optional unit.
struct Arg {
  double value;
  std::string unit;  // "", "%", "deg", "rad", "grad", "turn"
};

// Splits "120deg" into 120 and "deg". The unit is whatever follows the number, unchecked, so the
// callers must refuse the units they don't know. A value too large for a double, such as 1e999,
// fails as not finite.
bool ParseNumber(const std::string& s, Arg* out) {
  if (s.empty()) return false;
  const char* begin = s.c_str();
  char* end = nullptr;
  double v = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(v)) return false;
  // strtod reads hex and "inf"; CSS numbers are decimal only.
  for (const char* p = begin; p < end; ++p) {
    if (!std::strchr("0123456789.+-eE", *p)) return false;
  }
  out->value = v;
  out->unit = std::string(end);
  return true;
}

// Splits the arguments of "name(...)": by commas (all of them) or by
// spaces with an optional "/ alpha" at the end.
bool SplitArgs(const std::string& inner, std::vector<std::string>* args,
               bool* commas) {
  *commas = inner.find(',') != std::string::npos;
  std::string cur;
  auto flush = [&]() {
    if (!cur.empty()) args->push_back(cur);
    cur.clear();
  };
  if (*commas) {
    for (char c : inner) {
      if (c == ',') {
        size_t b = cur.find_first_not_of(" \t\n\r\f");
        size_t e = cur.find_last_not_of(" \t\n\r\f");
        // Nothing between two commas is an error, so "1,,2" fails; the same test after the loop
        // refuses a trailing comma.
        if (b == std::string::npos) return false;
        args->push_back(cur.substr(b, e - b + 1));
        cur.clear();
      } else {
        cur += c;
      }
    }
    size_t b = cur.find_first_not_of(" \t\n\r\f");
    if (b == std::string::npos) return false;
    size_t e = cur.find_last_not_of(" \t\n\r\f");
    args->push_back(cur.substr(b, e - b + 1));
    for (const std::string& a : *args) {
      // A blank or slash left inside an argument means the two syntaxes were mixed, as in "1 2, 3"
      // or "1, 2, 3 / 0.5".
      if (a.find_first_of(" \t\n\r\f/") != std::string::npos) return false;
    }
    return true;
  }
  for (char c : inner) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      flush();
    } else if (c == '/') {
      // The slash becomes an argument of its own even without blanks around it: "1 2 3/0.5" gives
      // "1", "2", "3", "/", "0.5".
      flush();
      args->push_back("/");
    } else {
      cur += c;
    }
  }
  flush();
  return true;
}

bool AlphaOf(const Arg& a, uint8_t* out) {
  double v;
  if (a.unit == "%") v = a.value / 100;
  else if (a.unit.empty()) v = a.value;
  else return false;
  *out = ClampByte(std::clamp(v, 0.0, 1.0) * 255);
  return true;
}

// One channel of an HSL colour, with `h` in turns. It wraps by a single turn only, which is enough
// for the caller's hue in [0, 1) shifted by a third either way. The value climbs from m1 to m2
// over the first sixth, stays at m2 until a half, falls back until two thirds and then rests at
// m1.
double HueToRgb(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h * 6 < 1) return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1) return m2;
  if (h * 3 < 2) return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

// Handles both colour families: a name other than rgb or rgba is taken as HSL, so the caller must
// have checked it. The alpha is optional under all four names.
bool ParseFunction(const std::string& name, const std::string& inner,
                   CanvasColor* out) {
  std::vector<std::string> parts;
  bool commas = false;
  if (!SplitArgs(inner, &parts, &commas)) return false;
  // Space syntax: three values, then optionally "/" and the alpha.
  std::string alpha_text;
  if (!commas) {
    if (parts.size() == 5 && parts[3] == "/") {
      alpha_text = parts[4];
      parts.resize(3);
    } else if (parts.size() != 3) {
      return false;
    }
  } else {
    if (parts.size() == 4) {
      alpha_text = parts[3];
      parts.resize(3);
    } else if (parts.size() != 3) {
      return false;
    }
  }
  Arg args[3];
  for (int i = 0; i < 3; ++i) {
    // This also refuses a misplaced "/" among the first three parts, as it holds no number.
    if (!ParseNumber(parts[i], &args[i])) return false;
  }
  CanvasColor c;
  if (!alpha_text.empty()) {
    Arg a;
    if (!ParseNumber(alpha_text, &a) || !AlphaOf(a, &c.a)) return false;
  }
  if (name == "rgb" || name == "rgba") {
    // Legacy comma syntax wants all numbers or all percentages.
    bool pct = args[0].unit == "%";
    for (const Arg& a : args) {
      if (!a.unit.empty() && a.unit != "%") return false;
      if (commas && (a.unit == "%") != pct) return false;
    }
    auto channel = [](const Arg& a) {
      // 100% maps to 255 through the factor 2.55, so 20% gives 51.
      return ClampByte(a.unit == "%" ? a.value * 2.55 : a.value);
    };
    c.r = channel(args[0]);
    c.g = channel(args[1]);
    c.b = channel(args[2]);
  } else {
    double h = args[0].value;
    const std::string& u = args[0].unit;
    if (u == "rad") h = h * 180 / M_PI;
    else if (u == "grad") h = h * 0.9;
    else if (u == "turn") h = h * 360;
    else if (!u.empty() && u != "deg") return false;
    // The space syntax allows bare numbers for saturation and lightness.
    auto percentage = [&](const Arg& a) {
      return a.unit == "%" || (!commas && a.unit.empty());
    };
    if (!percentage(args[1]) || !percentage(args[2])) return false;
    // Brings the hue into one turn. fmod keeps the sign, hence the second step: -30 stays -30 and
    // then becomes 330.
    h = std::fmod(h, 360);
    if (h < 0) h += 360;
    double s = std::clamp(args[1].value / 100, 0.0, 1.0);
    double l = std::clamp(args[2].value / 100, 0.0, 1.0);
    // m1 and m2 are the lowest and highest channel values. For hsl(120, 100%, 50%) m2 is 1 and m1
    // is 0; red, green and blue are read at 2/3, 1/3 and 0 of a turn, which gives 0, 255, 0.
    double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
    double m1 = l * 2 - m2;
    c.r = ClampByte(HueToRgb(m1, m2, h / 360 + 1.0 / 3) * 255);
    c.g = ClampByte(HueToRgb(m1, m2, h / 360) * 255);
    c.b = ClampByte(HueToRgb(m1, m2, h / 360 - 1.0 / 3) * 255);
  }
  *out = c;
  return true;
}

}  // namespace

bool ParseCanvasColor(const std::string& input, CanvasColor* out) {
  size_t b = input.find_first_not_of(" \t\n\r\f");
  if (b == std::string::npos) return false;
  size_t e = input.find_last_not_of(" \t\n\r\f");
  std::string s = input.substr(b, e - b + 1);
  // Keywords, units, function names and hex digits are matched in lowercase from here on. The cast
  // to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s[0] == '#') return ParseHex(s.substr(1), out);
  size_t paren = s.find('(');
  if (paren != std::string::npos) {
    // With ')' last and '(' before it, the length `s.size() - paren - 2` below cannot go under
    // zero; "rgb()" gives 0.
    if (s.back() != ')') return false;
    std::string name = s.substr(0, paren);
    if (name != "rgb" && name != "rgba" && name != "hsl" && name != "hsla")
      return false;
    return ParseFunction(name, s.substr(paren + 1, s.size() - paren - 2), out);
  }
  if (s == "transparent") {
    *out = CanvasColor{0, 0, 0, 0};
    return true;
  }
  if (s == "currentcolor") {
    *out = CanvasColor{0, 0, 0, 255};
    return true;
  }
  auto it = std::lower_bound(
      std::begin(kNamedColors), std::end(kNamedColors), s,
      [](const NamedColor& c, const std::string& n) { return n.compare(c.name) > 0; });
  // lower_bound gives the first name not less than `s`, which may be a different name, so equality
  // still has to be tested.
  if (it == std::end(kNamedColors) || s != it->name) return false;
  *out = CanvasColor{static_cast<uint8_t>(it->rgb >> 16),
                     static_cast<uint8_t>(it->rgb >> 8),
                     static_cast<uint8_t>(it->rgb), 255};
  return true;
}

std::string SerializeCanvasColor(const CanvasColor& c) {
  char buf[64];
  if (c.a == 255) {
    std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
  }
  // The shortest decimal that stands for the same 8-bit alpha.
  std::string alpha = "0";
  if (c.a) {
    // Adds digits until the text parses back to the same byte. For 128, "0.5" gives 127.5, which
    // rounds to 128, and the loop stops; 127 needs "0.498".
    for (int digits = 1; digits <= 6; ++digits) {
      std::snprintf(buf, sizeof(buf), "%.*f", digits, c.a / 255.0);
      if (ClampByte(std::strtod(buf, nullptr) * 255) == c.a) break;
    }
    alpha = buf;
    while (alpha.size() > 1 && alpha.back() == '0') alpha.pop_back();
  }
  // `buf` can be reused here because `alpha` has its own copy of the digits.
  std::snprintf(buf, sizeof(buf), "rgba(%d, %d, %d, %s)", c.r, c.g, c.b,
                alpha.c_str());
  return buf;
}

}  // namespace blink
