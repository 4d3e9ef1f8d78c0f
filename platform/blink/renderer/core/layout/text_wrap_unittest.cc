/*
 * Paints HTML snippets to images and compares them pixel by pixel, so a wrapping style is judged
 * by what reaches the screen. A table pairs a page using the style with a reference whose lines
 * are fixed by br tags, nowrap or plain wrapping. Both go through the same Paint helper, so font,
 * viewport and background cancel out and a difference comes from the markup alone.
 */
#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "blink/renderer/core/test_support/pixels.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/text_wrap.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Each call builds its own document and surface, so the two pages of a comparison share no layout
// state.
std::vector<uint32_t> Paint(const std::string& body) {
  constexpr int kWidth = 480, kHeight = 120;
  LayoutDocument doc;
  doc.SetViewportSize(kWidth, kHeight);
  // The fixed font size and zero margin matter: the hand-placed breaks in the cases hold only for
  // these glyph widths.
  doc.LoadHtml("<!DOCTYPE html><html><body style=\"margin:0;"
               "font:16px 'DejaVu Sans'\">" + body + "</body></html>");
  doc.Layout();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(s);
  // A new image surface starts zeroed, which is black in RGB24; without this white fill, black
  // text would not show and pages could match wrongly.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  doc.Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
  cairo_destroy(cr);
  // The pixels are taken before the surface is destroyed, since its buffer goes with it.
  std::vector<uint32_t> pixels = PixelsOf(s);
  cairo_surface_destroy(s);
  return pixels;
}

// Lines where a browser breaks them for text-wrap, against the same text
// broken by hand; the box keeps its width (its border shows it).
TEST(TextWrapTest, LinesBreakWhereTheStyleAsks) {
  const std::string heading = "A heading that is a little too long for one line";
  const std::string fox = "The quick brown fox jumps over the lazy dog and then away";
  // The style attribute is left open so that a case can append declarations and close it with '>;
  // a reference that adds none appends just the closing part.
  const std::string h2 = "<h2 style='width:400px;border:1px solid red;font-size:24px;margin:0;";
  const std::string p = "<p style='width:300px;border:1px solid red;margin:0;";
  // For a width of 300, TextWrapInset tries insets of 18, 37, 56 and 75 when longer pretty text
  // ends in a single word, and takes the first that brings a second word down without adding a
  // line.
  const struct Case {
    std::string page, reference;
  } cases[] = {
      {h2 + "text-wrap:balance'>" + heading + "</h2>",
       h2 + "'>A heading that is a little<br>too long for one line</h2>"},
      {h2 + "text-wrap:balance;text-align:center'>" + heading + "</h2>",
       h2 + "text-align:center'>A heading that is a little<br>too long for one line</h2>"},
      {h2 + "text-wrap-style:balance;text-align:right'>" + heading + "</h2>",
       h2 + "text-align:right'>A heading that is a little<br>too long for one line</h2>"},
      {p + "text-wrap:pretty'>" + fox + "</p>",
       p + "'>The quick brown fox jumps over<br>the lazy dog and then away</p>"},
      // A last line of one word takes a second.
      {p + "text-wrap:pretty'>" + fox + " and on and on over the hills here "
           "to the end of days</p>",
       p + "'>The quick brown fox jumps over<br>the lazy dog and then away and "
           "on<br>and on over the hills here to the<br>end of days</p>"},
      {p + "text-wrap:nowrap'>" + fox + "</p>", p + "white-space:nowrap'>" + fox + "</p>"},
      // One line, or more than a few, stay as they are.
      {h2 + "text-wrap:balance'>A short heading</h2>", h2 + "'>A short heading</h2>"},
      {"<p style='width:40px;margin:0;text-wrap:balance'>a b c d e f g h i j k l "
       "m n o p q r s t u v w x</p>",
       "<p style='width:40px;margin:0'>a b c d e f g h i j k l m n o p q r s t u "
       "v w x</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Up to 10 of the 57,600 pixels may differ.
    EXPECT_LE(DifferingPixels(Paint(c.page), Paint(c.reference)), 10);
  }
}

}  // namespace
}  // namespace blink
