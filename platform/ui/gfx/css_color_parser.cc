/*
 * Turns CSS colour text into a 32-bit colour. The text is trimmed and lower-cased once, and its
 * shape then picks one of three paths: a leading "#" goes to the hex digits, a "(" to the
 * functional notations, and the rest to a binary search in the table of names. Functional
 * arguments are first split into strings, which the rgb and hsl parsers turn into numbers and then
 * into rounded bytes. Each helper reports failure by returning false, and the caller passes it on
 * at once. The caller's colour is written only after a path has succeeded.
 */
#include "ui/gfx/css_color_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/strings/string_util.h"

namespace gfx {

namespace {

// Sorted by name for binary search.
constexpr std::pair<std::string_view, SkColor> kNamedColors[] = {
    {"aliceblue", 0xFFF0F8FF},
    {"antiquewhite", 0xFFFAEBD7},
    {"aqua", 0xFF00FFFF},
    {"aquamarine", 0xFF7FFFD4},
    {"azure", 0xFFF0FFFF},
    {"beige", 0xFFF5F5DC},
    {"bisque", 0xFFFFE4C4},
    {"black", 0xFF000000},
    {"blanchedalmond", 0xFFFFEBCD},
    {"blue", 0xFF0000FF},
    {"blueviolet", 0xFF8A2BE2},
    {"brown", 0xFFA52A2A},
    {"burlywood", 0xFFDEB887},
    {"cadetblue", 0xFF5F9EA0},
    {"chartreuse", 0xFF7FFF00},
    {"chocolate", 0xFFD2691E},
    {"coral", 0xFFFF7F50},
    {"cornflowerblue", 0xFF6495ED},
    {"cornsilk", 0xFFFFF8DC},
    {"crimson", 0xFFDC143C},
    {"cyan", 0xFF00FFFF},
    {"darkblue", 0xFF00008B},
    {"darkcyan", 0xFF008B8B},
    {"darkgoldenrod", 0xFFB8860B},
    {"darkgray", 0xFFA9A9A9},
    {"darkgreen", 0xFF006400},
    {"darkgrey", 0xFFA9A9A9},
    {"darkkhaki", 0xFFBDB76B},
    {"darkmagenta", 0xFF8B008B},
    {"darkolivegreen", 0xFF556B2F},
    {"darkorange", 0xFFFF8C00},
    {"darkorchid", 0xFF9932CC},
    {"darkred", 0xFF8B0000},
    {"darksalmon", 0xFFE9967A},
    {"darkseagreen", 0xFF8FBC8F},
    {"darkslateblue", 0xFF483D8B},
    {"darkslategray", 0xFF2F4F4F},
    {"darkslategrey", 0xFF2F4F4F},
    {"darkturquoise", 0xFF00CED1},
    {"darkviolet", 0xFF9400D3},
    {"deeppink", 0xFFFF1493},
    {"deepskyblue", 0xFF00BFFF},
    {"dimgray", 0xFF696969},
    {"dimgrey", 0xFF696969},
    {"dodgerblue", 0xFF1E90FF},
    {"firebrick", 0xFFB22222},
    {"floralwhite", 0xFFFFFAF0},
    {"forestgreen", 0xFF228B22},
    {"fuchsia", 0xFFFF00FF},
    {"gainsboro", 0xFFDCDCDC},
    {"ghostwhite", 0xFFF8F8FF},
    {"gold", 0xFFFFD700},
    {"goldenrod", 0xFFDAA520},
    {"gray", 0xFF808080},
    {"green", 0xFF008000},
    {"greenyellow", 0xFFADFF2F},
    {"grey", 0xFF808080},
    {"honeydew", 0xFFF0FFF0},
    {"hotpink", 0xFFFF69B4},
    {"indianred", 0xFFCD5C5C},
    {"indigo", 0xFF4B0082},
    {"ivory", 0xFFFFFFF0},
    {"khaki", 0xFFF0E68C},
    {"lavender", 0xFFE6E6FA},
    {"lavenderblush", 0xFFFFF0F5},
    {"lawngreen", 0xFF7CFC00},
    {"lemonchiffon", 0xFFFFFACD},
    {"lightblue", 0xFFADD8E6},
    {"lightcoral", 0xFFF08080},
    {"lightcyan", 0xFFE0FFFF},
    {"lightgoldenrodyellow", 0xFFFAFAD2},
    {"lightgray", 0xFFD3D3D3},
    {"lightgreen", 0xFF90EE90},
    {"lightgrey", 0xFFD3D3D3},
    {"lightpink", 0xFFFFB6C1},
    {"lightsalmon", 0xFFFFA07A},
    {"lightseagreen", 0xFF20B2AA},
    {"lightskyblue", 0xFF87CEFA},
    {"lightslategray", 0xFF778899},
    {"lightslategrey", 0xFF778899},
    {"lightsteelblue", 0xFFB0C4DE},
    {"lightyellow", 0xFFFFFFE0},
    {"lime", 0xFF00FF00},
    {"limegreen", 0xFF32CD32},
    {"linen", 0xFFFAF0E6},
    {"magenta", 0xFFFF00FF},
    {"maroon", 0xFF800000},
    {"mediumaquamarine", 0xFF66CDAA},
    {"mediumblue", 0xFF0000CD},
    {"mediumorchid", 0xFFBA55D3},
    {"mediumpurple", 0xFF9370DB},
    {"mediumseagreen", 0xFF3CB371},
    {"mediumslateblue", 0xFF7B68EE},
    {"mediumspringgreen", 0xFF00FA9A},
    {"mediumturquoise", 0xFF48D1CC},
    {"mediumvioletred", 0xFFC71585},
    {"midnightblue", 0xFF191970},
    {"mintcream", 0xFFF5FFFA},
    {"mistyrose", 0xFFFFE4E1},
    {"moccasin", 0xFFFFE4B5},
    {"navajowhite", 0xFFFFDEAD},
    {"navy", 0xFF000080},
    {"oldlace", 0xFFFDF5E6},
    {"olive", 0xFF808000},
    {"olivedrab", 0xFF6B8E23},
    {"orange", 0xFFFFA500},
    {"orangered", 0xFFFF4500},
    {"orchid", 0xFFDA70D6},
    {"palegoldenrod", 0xFFEEE8AA},
    {"palegreen", 0xFF98FB98},
    {"paleturquoise", 0xFFAFEEEE},
    {"palevioletred", 0xFFDB7093},
    {"papayawhip", 0xFFFFEFD5},
    {"peachpuff", 0xFFFFDAB9},
    {"peru", 0xFFCD853F},
    {"pink", 0xFFFFC0CB},
    {"plum", 0xFFDDA0DD},
    {"powderblue", 0xFFB0E0E6},
    {"purple", 0xFF800080},
    {"rebeccapurple", 0xFF663399},
    {"red", 0xFFFF0000},
    {"rosybrown", 0xFFBC8F8F},
    {"royalblue", 0xFF4169E1},
    {"saddlebrown", 0xFF8B4513},
    {"salmon", 0xFFFA8072},
    {"sandybrown", 0xFFF4A460},
    {"seagreen", 0xFF2E8B57},
    {"seashell", 0xFFFFF5EE},
    {"sienna", 0xFFA0522D},
    {"silver", 0xFFC0C0C0},
    {"skyblue", 0xFF87CEEB},
    {"slateblue", 0xFF6A5ACD},
    {"slategray", 0xFF708090},
    {"slategrey", 0xFF708090},
    {"snow", 0xFFFFFAFA},
    {"springgreen", 0xFF00FF7F},
    {"steelblue", 0xFF4682B4},
    {"tan", 0xFFD2B48C},
    {"teal", 0xFF008080},
    {"thistle", 0xFFD8BFD8},
    {"tomato", 0xFFFF6347},
    {"transparent", 0x00000000},
    {"turquoise", 0xFF40E0D0},
    {"violet", 0xFFEE82EE},
    {"wheat", 0xFFF5DEB3},
    {"white", 0xFFFFFFFF},
    {"whitesmoke", 0xFFF5F5F5},
    {"yellow", 0xFFFFFF00},
    {"yellowgreen", 0xFF9ACD32},
};

// Takes the digits without the "#". All of them are checked first, so the lambdas below can
// convert any position without a test of their own.
bool ParseHex(std::string_view digits, SkColor* color) {
  for (char c : digits) {
    if (!base::IsHexDigit(c))
      return false;
  }
  auto nibble = [&](size_t i) {
    return static_cast<unsigned>(base::HexDigitToInt(digits[i]));
  };
  switch (digits.size()) {
    case 3:
    case 4: {
      // Multiplying by 17 repeats a hex digit: 8 becomes 136, which is 0x88, and f becomes 255. So
      // "#f80" gives the same colour as "#ff8800". Without a fourth digit the colour is opaque.
      unsigned a = digits.size() == 4 ? nibble(3) * 17 : 255;
      *color =
          SkColorSetARGB(a, nibble(0) * 17, nibble(1) * 17, nibble(2) * 17);
      return true;
    }
    case 6:
    case 8: {
      // Joins two digits, the higher one first: "80" is 8 * 16 + 0 = 128. CSS puts alpha last, at
      // index 6, while SkColorSetARGB takes it first.
      auto byte = [&](size_t i) { return nibble(i) * 16 + nibble(i + 1); };
      unsigned a = digits.size() == 8 ? byte(6) : 255;
      *color = SkColorSetARGB(a, byte(0), byte(2), byte(4));
      return true;
    }
    // Any other length fails, including no digits at all after the "#".
    default:
      return false;
  }
}

// One numeric component: a number, optionally followed by "%" (then
// `*percent` is set). The whole token must be consumed.
bool ParseComponent(std::string_view token, double* value, bool* percent) {
  *percent = !token.empty() && token.back() == '%';
  if (*percent)
    token.remove_suffix(1);
  // A lone "%" ends up here too. The test is needed because strtod on an empty string stops at its
  // end, which the check below would take for a complete number with value 0.
  if (token.empty())
    return false;
  // strtod needs a terminating null, which a string_view does not promise, hence the copy.
  std::string text(token);
  char* end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  // Trailing characters such as the "px" in "10px" leave `end` short of the end of the text. A
  // number too large for a double, such as 1e999, comes back as infinity and is refused as well.
  if (end != text.c_str() + text.size() || !std::isfinite(parsed))
    return false;
  // strtod also takes hexadecimal and "inf"/"nan"; CSS does not.
  for (char c : text) {
    // The "x" of "0x10" is caught here, although strtod has read the whole token as 16.
    if (!(base::IsAsciiDigit(c) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E')) {
      return false;
    }
  }
  *value = parsed;
  return true;
}

// Splits the arguments of a functional notation on commas, or on white
// space with an optional "/" before the alpha.
bool SplitArguments(std::string_view args, std::vector<std::string>* out) {
  std::string normalized(args);
  // One comma anywhere makes the comma the only separator. White space inside an argument is then
  // kept, so "1 2,3,4" yields the argument "1 2", which ParseComponent() later refuses.
  bool has_comma = normalized.find(',') != std::string::npos;
  bool has_slash = normalized.find('/') != std::string::npos;
  if (has_comma && has_slash)
    return false;
  std::vector<std::string> parts;
  std::string current;
  // Ends the current argument and clears the buffer for the next. An empty argument is an error
  // between commas, as in "1,,2", but harmless between spaces, where a run of blanks or the blanks
  // around a "/" produce empty pieces that are dropped.
  auto flush = [&](bool allow_empty) {
    std::string trimmed(base::TrimWhitespaceASCII(current, base::TRIM_ALL));
    current.clear();
    if (trimmed.empty())
      return allow_empty;
    parts.push_back(trimmed);
    return true;
  };
  for (char c : normalized) {
    if (has_comma ? c == ',' : (base::IsAsciiWhitespace(c) || c == '/')) {
      if (!flush(!has_comma))
        return false;
      // The slash is kept as a part of its own so that its position can be checked once all parts
      // are known. It cannot occur in comma mode, which was refused above.
      if (c == '/')
        parts.push_back("/");
    } else {
      current.push_back(c);
    }
  }
  // The last argument has no separator after it and is flushed here. With commas, a trailing one
  // fails at this point.
  if (!flush(!has_comma))
    return false;
  if (!has_comma) {
    // "r g b / a": the slash must sit right before the last component.
    auto slash = std::find(parts.begin(), parts.end(), "/");
    if (slash != parts.end()) {
      // "1 2 3 / 0.5" splits into five parts with the slash at index 3. Removing it leaves the
      // same four arguments as "1,2,3,0.5", so the parsers need not know which notation was used.
      if (parts.size() != 5 || slash != parts.begin() + 3)
        return false;
      parts.erase(slash);
    }
  }
  *out = std::move(parts);
  return true;
}

// Clamping comes before rounding, so lround() never sees a value outside 0 to 255, however large
// the number in the text was.
unsigned ToByte(double value) {
  return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Alpha runs from 0 to 1, or from 0% to 100%: both "0.5" and "50%" give 127.5, which rounds to
// 128. Values beyond the range are clamped, not refused.
bool ParseAlpha(const std::string& token, unsigned* alpha) {
  double value = 0;
  bool percent = false;
  if (!ParseComponent(token, &value, &percent))
    return false;
  *alpha = ToByte((percent ? value / 100 : value) * 255);
  return true;
}

// Needs three channels and takes an optional alpha. The count is checked here because
// SplitArguments() accepts any number of arguments, even none.
bool ParseRgb(const std::vector<std::string>& args, SkColor* color) {
  if (args.size() != 3 && args.size() != 4)
    return false;
  unsigned channels[3];
  for (size_t i = 0; i < 3; ++i) {
    double value = 0;
    bool percent = false;
    if (!ParseComponent(args[i], &value, &percent))
      return false;
    // A plain number is already on the 0 to 255 scale, while a percentage is scaled to it: 50% is
    // 127.5 and becomes 128. Each channel is decided by itself, so the two forms can be mixed.
    channels[i] = ToByte(percent ? value * 255 / 100 : value);
  }
  unsigned alpha = 255;
  if (args.size() == 4 && !ParseAlpha(args[3], &alpha))
    return false;
  *color = SkColorSetARGB(alpha, channels[0], channels[1], channels[2]);
  return true;
}

// Gives one channel between the low level m1 and the high level m2, with h as a fraction of a full
// turn. The channel rises over the first sixth, stays at m2 until one half, falls until two thirds
// and is m1 for the rest. The caller shifts h by at most a third beyond 0 to 1, so one correction
// by a whole turn is enough.
double HueToRgb(double m1, double m2, double h) {
  if (h < 0)
    h += 1;
  if (h > 1)
    h -= 1;
  if (h * 6 < 1)
    return m1 + (m2 - m1) * h * 6;
  if (h * 2 < 1)
    return m2;
  if (h * 3 < 2)
    return m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
  return m1;
}

// For "hsl(120, 100%, 50%)", h is 1/3, s is 1 and l is 0.5, so m2 is 1 and m1 is 0. Green is read
// at 1/3 and gets m2, red at 2/3 and blue at 0 both get m1, and the result is 0xFF00FF00.
bool ParseHsl(const std::vector<std::string>& args, SkColor* color) {
  if (args.size() != 3 && args.size() != 4)
    return false;
  std::string hue_text = args[0];
  // Only the "deg" unit is stripped. Any other unit stays in the text and makes ParseComponent()
  // fail.
  if (base::EndsWith(hue_text, "deg"))
    hue_text.resize(hue_text.size() - 3);
  double hue = 0;
  double saturation = 0;
  double lightness = 0;
  bool percent = false;
  // The hue must not be a percentage, while saturation and lightness must be.
  if (!ParseComponent(hue_text, &hue, &percent) || percent)
    return false;
  if (!ParseComponent(args[1], &saturation, &percent) || !percent)
    return false;
  if (!ParseComponent(args[2], &lightness, &percent) || !percent)
    return false;
  unsigned alpha = 255;
  if (args.size() == 4 && !ParseAlpha(args[3], &alpha))
    return false;
  // fmod keeps the sign of the hue, so -120 stays -120 and needs a full turn added to become 240.
  // A hue of 480 is reduced to 120.
  double h = std::fmod(hue, 360.0);
  if (h < 0)
    h += 360;
  h /= 360;
  double s = std::clamp(saturation / 100, 0.0, 1.0);
  double l = std::clamp(lightness / 100, 0.0, 1.0);
  // m2 is the highest channel level and m1 the lowest, placed evenly around the lightness. With a
  // saturation of 0 both equal l, and the colour is a grey whatever the hue.
  double m2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
  double m1 = l * 2 - m2;
  *color = SkColorSetARGB(alpha, ToByte(HueToRgb(m1, m2, h + 1.0 / 3) * 255),
                          ToByte(HueToRgb(m1, m2, h) * 255),
                          ToByte(HueToRgb(m1, m2, h - 1.0 / 3) * 255));
  return true;
}

}  // namespace

bool ParseCssColorString(std::string_view text, SkColor* color) {
  // The lower-casing is what lets the comparisons with "rgb", "deg" and the table's names be
  // exact.
  std::string lower =
      base::ToLowerASCII(base::TrimWhitespaceASCII(text, base::TRIM_ALL));
  if (lower.empty())
    return false;
  SkColor result = 0;
  if (lower[0] == '#') {
    if (!ParseHex(std::string_view(lower).substr(1), &result))
      return false;
    *color = result;
    return true;
  }
  size_t open = lower.find('(');
  if (open != std::string::npos) {
    // The last character is ")" and so lies after the "(", which keeps the length below from going
    // under zero. For "rgb(1,2,3)", `open` is 3 and the size 10, so five characters from index 4
    // are taken: "1,2,3".
    if (lower.back() != ')')
      return false;
    std::string name = lower.substr(0, open);
    std::vector<std::string> args;
    if (!SplitArguments(
            std::string_view(lower).substr(open + 1, lower.size() - open - 2),
            &args)) {
      return false;
    }
    bool ok = false;
    // The names with and without "a" are synonyms: alpha is optional in both. A space before the
    // "(" stays in the name and matches neither.
    if (name == "rgb" || name == "rgba")
      ok = ParseRgb(args, &result);
    else if (name == "hsl" || name == "hsla")
      ok = ParseHsl(args, &result);
    if (!ok)
      return false;
    *color = result;
    return true;
  }
  // The search relies on the table being in byte order; a name added out of place could make
  // itself or others impossible to find.
  auto it = std::lower_bound(std::begin(kNamedColors), std::end(kNamedColors),
                             std::string_view(lower),
                             [](const auto& entry, std::string_view key) {
                               return entry.first < key;
                             });
  // lower_bound gives the first name that is not less than the key, which need not be equal: "blu"
  // lands on "blue" and is refused here.
  if (it == std::end(kNamedColors) || it->first != lower)
    return false;
  *color = it->second;
  return true;
}

}  // namespace gfx
