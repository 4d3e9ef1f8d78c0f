/*
 * Checks colour parsing and hex output against tables of texts and values, and compares
 * ParseCSSColor with the gfx parser beneath it.
 */
#include "shell/common/color_util.h"

#include "gtest/gtest.h"
#include "ui/gfx/css_color_parser.h"

namespace kestrune {
namespace {

// In the short form each digit is doubled, so "#8F00" has alpha 0x88. A fractional alpha is scaled
// to 255 and rounded: 0.5 gives 127.5, hence 128.
TEST(ColorUtilTest, ParseCSSColor) {
  struct Case {
    const char* text;
    SkColor expected;
  } cases[] = {
      // Alpha-first hex forms are the framework's own.
      {"#80FF0000", SkColorSetARGB(0x80, 0xFF, 0, 0)},
      {"#8F00", SkColorSetARGB(0x88, 0xFF, 0, 0)},
      {"#F00", SK_ColorRED},
      {"#00ff00", SK_ColorGREEN},
      // Eight digits are alpha first: alpha FF, red 00, green 00, blue 80.
      {"#FF000080", SkColorSetARGB(0xFF, 0x00, 0x00, 0x80)},
      {"rgb(255, 128, 0)", SkColorSetRGB(255, 128, 0)},
      {"rgba(0, 0, 255, 0.5)", SkColorSetARGB(128, 0, 0, 255)},
      {"rgb(100% 0% 0% / 50%)", SkColorSetARGB(128, 255, 0, 0)},
      {"hsl(120, 100%, 50%)", SK_ColorGREEN},
      {"hsla(0deg, 100%, 50%, 0)", SkColorSetARGB(0, 255, 0, 0)},
      {"  Blue ", SK_ColorBLUE},
      {"rebeccapurple", SkColorSetRGB(0x66, 0x33, 0x99)},
      {"transparent", SK_ColorTRANSPARENT},
      // Not colours: opaque white.
      {"", SK_ColorWHITE},
      {"no colour", SK_ColorWHITE},
      {"#12345", SK_ColorWHITE},
      {"#GGGGGG", SK_ColorWHITE},
      {"rgb(1, 2)", SK_ColorWHITE},
      {"rgb(1, 2, 3", SK_ColorWHITE},
      {"rgb(0x10, 2, 3)", SK_ColorWHITE},
      {"rgb(nan, 2, 3)", SK_ColorWHITE},
      {"hsl(10%, 50%, 50%)", SK_ColorWHITE},
      {"rgb(1, 2 / 3)", SK_ColorWHITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, ParseCSSColor(c.text));
  }
  // The alpha-first text and the CSS alpha-last text name the same colour.
  SkColor css = 0;
  // Read by gfx directly, this text is red FF with alpha 80. The table above passes the same text
  // to ParseCSSColor and gets an opaque dark blue, so the two parsers are not interchangeable for
  // eight digits.
  ASSERT_TRUE(gfx::ParseCssColorString("#FF000080", &css));
  EXPECT_EQ(ParseCSSColor("#80FF0000"), css);
  // A failed parse leaves the output alone.
  SkColor untouched = 0x12345678;
  EXPECT_FALSE(gfx::ParseCssColorString("bogus", &untouched));
  EXPECT_EQ(0x12345678u, untouched);
}

// The last row covers zero padding, as 10 must print as "0A". The row with alpha 0 shows that
// ToRGBHex drops alpha, while ToRGBAHex puts it last.
TEST(ColorUtilTest, HexOutput) {
  struct Case {
    SkColor color;
    const char* rgb;
    const char* rgba_hash;
    const char* rgba;
  } cases[] = {
      {SkColorSetARGB(128, 255, 128, 0), "#FF8000", "#FF800080", "FF800080"},
      {SkColorSetARGB(0, 0, 0, 0), "#000000", "#00000000", "00000000"},
      {SkColorSetARGB(255, 10, 171, 205), "#0AABCD", "#0AABCDFF", "0AABCDFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rgb);
    EXPECT_EQ(c.rgb, ToRGBHex(c.color));
    EXPECT_EQ(c.rgba_hash, ToRGBAHex(c.color, true));
    EXPECT_EQ(c.rgba, ToRGBAHex(c.color, false));
  }
}

}  // namespace
}  // namespace kestrune
