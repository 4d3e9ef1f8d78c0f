/*
 * Paints small HTML pages into cairo image surfaces and checks the pixels that come out. Where a
 * decoration can be imitated with plain boxes, the page and its imitation are both painted and the
 * pixels that differ are counted. Blurs, border marks, accent colours, the focus ring and the
 * bootstrap page are sampled at chosen points instead, so their numbers follow from the box
 * geometry in the HTML. ParseShadows is the exception, called directly on an element of a laid-out
 * document. Surfaces handed back by the painting helpers belong to the caller, who destroys them.
 */
#include "blink/renderer/core/layout/box_decorations.h"

#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <set>
#include <string>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// `body` laid out on a white page of 400x300 without body margin, and
// painted.
cairo_surface_t* Paint(const std::string& body, int width = 400,
                       int height = 300) {
  // The document lives only for this call; the surface returned is all that outlasts it. The
  // viewport gets the surface's size before loading and layout, so that the page is laid out for
  // exactly the area painted below.
  LayoutDocument doc;
  doc.SetViewportSize(width, height);
  doc.LoadHtml(
      "<!DOCTYPE html><html><head><style>body{margin:0}</style></head><body>" +
      body + "</body></html>");
  doc.Layout();
  // This format has no alpha and a new image surface starts zeroed, which is black. The white fill
  // therefore has to come before the page is painted, or areas the page leaves alone would read as
  // black rather than 255.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  doc.Paint(cr, litehtml::position(0, 0, width, height));
  // Destroying the context drops only its own reference to the surface; the one from the create
  // call passes to the caller. The flush completes pending drawing before the pixels are read
  // straight from memory.
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

// An 8x8 picture of four 4x4 squares, dark and orange.
const char kChecker[] =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAABmJLR0QA/wD/AP+gvaeTAAAAJUlEQVQImWM0NjZmgIHNac/gbCYGHIB0CcZnMyXhHN9ZUrSwAwDjsQVAEuRJMgAAAABJRU5ErkJggg==";

std::string WithChecker(std::string html) {
  // Each search starts again from the beginning, and the loop ends because the picture's address
  // does not itself contain the seven-letter marker. A replacement that did would make it run
  // forever. Text without the marker comes back unchanged.
  for (size_t at; (at = html.find("CHECKER")) != std::string::npos;)
    html.replace(at, 7, kChecker);
  return html;
}

// One comparison: `name` is printed on failure, and `page` and `reference` are body markup in
// which CHECKER may stand for the picture. An entry that gives no tolerance gets 30. The conic
// gradient needs far more, since its quarters meet along two lines of 100 pixels each.
struct ReferencePair {
  const char* name;
  const char* page;
  const char* reference;
  // Pixels that may differ: the edges of a gradient's hard stops are not
  // smoothed as those of boxes are.
  int tolerance = 30;
};

// Boxes painted with the decorations, and the same pictures made of
// plain boxes, borders and backgrounds.
const ReferencePair kReferences[] = {
    {"overflow hidden clips children to the rounded padding box",
     "<div style='margin:20px;width:100px;height:60px;border-radius:20px;"
     "overflow:hidden'><div style='height:200px;background:#c00'></div></div>",
     "<div style='margin:20px;width:100px;height:60px;border-radius:20px;"
     "background:#c00'></div>"},
    {"radii too large for the box shrink together into a pill",
     "<div style='margin:20px;width:100px;height:30px;border-radius:50rem;"
     "background:#07f'></div>",
     "<div style='margin:20px;width:100px;height:30px;border-radius:15px;"
     "background:#07f'></div>"},
    {"an outer shadow with offset and spread, beside the box only",
     "<div style='position:absolute;left:20px;top:20px;width:50px;"
     "height:50px;background:#0c0;box-shadow:10px 10px 0 5px #00f'></div>",
     "<div style='position:absolute;left:25px;top:25px;width:60px;"
     "height:60px;background:#00f'></div><div style='position:absolute;"
     "left:20px;top:20px;width:50px;height:50px;background:#0c0'></div>"},
    {"shadows in a list, the first on top",
     "<div style='position:absolute;left:30px;top:30px;width:40px;"
     "height:40px;box-shadow:0 0 0 5px #c00, 0 0 0 10px #00f'></div>",
     "<div style='position:absolute;left:20px;top:20px;width:50px;"
     "height:50px;border:5px solid #00f'></div><div style='position:absolute;"
     "left:25px;top:25px;width:40px;height:40px;border:5px solid #c00'></div>"},
    {"an inset shadow inside the padding box",
     "<div style='position:absolute;left:20px;top:20px;width:100px;"
     "height:100px;box-shadow:inset 10px 10px 0 #00f'></div>",
     "<div style='position:absolute;left:20px;top:20px;width:90px;"
     "height:90px;border-top:10px solid #00f;border-left:10px solid #00f'>"
     "</div>"},
    {"an outline outside its offset",
     "<div style='position:absolute;left:30px;top:30px;width:40px;"
     "height:40px;outline:4px solid #c00;outline-offset:3px'></div>",
     "<div style='position:absolute;left:23px;top:23px;width:46px;"
     "height:46px;border:4px solid #c00'></div>"},
    {"an outline longhand after the shorthand wins",
     "<style>.o{outline:4px dotted #c00}.o{outline-color:#00f;"
     "outline-style:solid}</style><div class=o style='position:absolute;"
     "left:30px;top:30px;width:40px;height:40px'></div>",
     "<div style='position:absolute;left:26px;top:26px;width:40px;"
     "height:40px;border:4px solid #00f'></div>"},
    {"a double border: two thirds drawn, the middle one empty",
     "<div style='position:absolute;left:20px;top:20px;width:82px;"
     "height:82px;border:9px double #000'></div>",
     "<div style='position:absolute;left:20px;top:20px;width:94px;"
     "height:94px;border:3px solid #000'></div><div style='position:absolute;"
     "left:26px;top:26px;width:82px;height:82px;border:3px solid #000'></div>"},
    {"layers: a sized, placed, unrepeated one over the colour",
     "<div style='position:absolute;left:0;top:0;width:100px;height:100px;"
     "background:linear-gradient(#00f,#00f) 10px 20px / 30px 40px no-repeat,"
     " #0c0'></div>",
     "<div style='position:absolute;left:0;top:0;width:100px;height:100px;"
     "background:#0c0'></div><div style='position:absolute;left:10px;"
     "top:20px;width:30px;height:40px;background:#00f'></div>"},
    {"layers: the first on top, placed from the right and bottom edges",
     "<div style='position:absolute;left:0;top:0;width:100px;height:100px;"
     "background:linear-gradient(#c00,#c00) right 5px bottom 10px / 10px 10px"
     " no-repeat, linear-gradient(#00f,#00f) 100% 100% / 30px 30px no-repeat'>"
     "</div>",
     "<div style='position:absolute;left:70px;top:70px;width:30px;"
     "height:30px;background:#00f'></div><div style='position:absolute;"
     "left:85px;top:80px;width:10px;height:10px;background:#c00'></div>"},
    {"layers: longhand lists set size and repeat per layer",
     "<div style='position:absolute;left:0;top:0;width:100px;height:100px;"
     "background-image:linear-gradient(#c00,#c00),linear-gradient(#00f,#00f);"
     "background-size:20px 20px,50px 100px;background-repeat:no-repeat'>"
     "</div>",
     "<div style='position:absolute;left:0;top:0;width:50px;height:100px;"
     "background:#00f'></div><div style='position:absolute;left:0;top:0;"
     "width:20px;height:20px;background:#c00'></div>"},
    {"a later single background resets all the layers",
     "<style>.a{background:linear-gradient(#c00,#c00) 0 0/20px 20px "
     "no-repeat, #00f}.a.b{background:#0c0}</style><div class='a b' "
     "style='width:100px;height:100px'></div>",
     "<div style='width:100px;height:100px;background:#0c0'></div>"},
    {"clip and origin: the colour in the content box, the border around",
     "<div style='position:absolute;left:0;top:0;width:60px;height:60px;"
     "padding:10px;border:5px solid #000;background:#00f content-box'></div>",
     "<div style='position:absolute;left:0;top:0;width:80px;height:80px;"
     "border:5px solid #000'></div><div style='position:absolute;left:15px;"
     "top:15px;width:60px;height:60px;background:#00f'></div>"},
    {"a tile repeated, and the same stripes as a repeating gradient",
     "<div style='position:absolute;left:0;top:0;width:100px;height:50px;"
     "background:linear-gradient(90deg,#00f 50%,#fff 50%) 0 0 / 20px 20px'>"
     "</div><div style='position:absolute;left:0;top:60px;width:100px;"
     "height:50px;background:repeating-linear-gradient(90deg,#00f 0 10px,"
     "#fff 10px 20px)'></div>",
     "<style>i{position:absolute;width:10px;height:50px;background:#00f}"
     "</style><i style='left:0;top:0'></i><i style='left:20px;top:0'></i>"
     "<i style='left:40px;top:0'></i><i style='left:60px;top:0'></i>"
     "<i style='left:80px;top:0'></i><i style='left:0;top:60px'></i>"
     "<i style='left:20px;top:60px'></i><i style='left:40px;top:60px'></i>"
     "<i style='left:60px;top:60px'></i><i style='left:80px;top:60px'></i>"},
    {"a conic gradient's quarters clockwise from the top",
     "<div style='width:100px;height:100px;background:conic-gradient(#c00 0"
     " 25%, #00f 0 50%, #0c0 0 75%, #cc0 0)'></div>",
     "<style>i{position:absolute;width:50px;height:50px}</style>"
     "<i style='left:50px;top:0;background:#c00'></i><i style='left:50px;"
     "top:50px;background:#00f'></i><i style='left:0;top:50px;"
     "background:#0c0'></i><i style='left:0;top:0;background:#cc0'></i>",
     200},
    {"a radial circle of a given size where it is placed",
     "<div style='width:100px;height:100px;background:radial-gradient("
     "circle 20px at 30px 40px, #c00 100%, #fff 100%)'></div>",
     "<div style='position:absolute;left:10px;top:20px;width:40px;"
     "height:40px;border-radius:20px;background:#c00'></div>",
     130},
    {"an image address with ';' in it, unquoted",
     "<div style='width:16px;height:8px;background:url(CHECKER)'></div>",
     "<img src='CHECKER' style='display:block;float:left'><img src='CHECKER'"
     " style='display:block;float:left'>"},
    {"object-fit contain centres the image",
     "<img src='CHECKER' style='display:block;width:100px;height:50px;"
     "object-fit:contain'>",
     "<img src='CHECKER' style='display:block;width:50px;height:50px;"
     "margin-left:25px'>"},
    {"object-fit cover with object-position crops from the left",
     "<div style='width:40px;height:20px;overflow:hidden'><img src='CHECKER' "
     "style='display:block;width:40px;height:20px;object-fit:cover;"
     "object-position:left top'></div>",
     "<div style='width:40px;height:20px;overflow:hidden'><img src='CHECKER'"
     " style='display:block;width:40px;height:40px'></div>"},
    {"a border image stretched over the border's widths",
     "<div style='margin:20px;width:100px;height:60px;border:10px solid #000;"
     "border-image:linear-gradient(#c00,#c00) 1'></div>",
     "<div style='margin:20px;width:100px;height:60px;border:10px solid #c00'>"
     "</div>"},
    {"a border image cut in halves: its top and bottom rows, no sides",
     "<div style='position:absolute;left:20px;top:20px;width:100px;"
     "height:60px;border:6px solid #000;border-image:linear-gradient(#c00 50%,"
     "#00f 50%) 50%'></div>",
     "<div style='position:absolute;left:20px;top:20px;width:112px;"
     "height:6px;background:#c00'></div><div style='position:absolute;"
     "left:20px;top:86px;width:112px;height:6px;background:#00f'></div>"},
    {"a border without a border image keeps its own",
     "<style>.b{border-image:linear-gradient(#00f,#00f) 1}.b{"
     "border-image-source:none}</style><div class=b style='margin:20px;"
     "width:100px;height:60px;border:10px solid #0a0'></div>",
     "<div style='margin:20px;width:100px;height:60px;border:10px solid #0a0'>"
     "</div>"},
    {"a sharp text shadow",
     "<div style='font:20px DejaVu Sans;position:absolute;left:10px;top:10px;"
     "text-shadow:3px 4px #c00'>Shadow</div>",
     "<div style='font:20px DejaVu Sans;position:absolute;left:13px;top:14px;"
     "color:#c00'>Shadow</div><div style='font:20px DejaVu Sans;"
     "position:absolute;left:10px;top:10px'>Shadow</div>"},
};

// The references are worked out by hand. The outer shadow of a 50px box at 20px, moved by 10px and
// spread by 5px, starts at 20 + 10 - 5 = 25 and is 50 + 2 * 5 = 60px wide. The 9px double border
// becomes two 3px ones, the inner starting at 20 + 6 = 26. A 10px tile placed 5px from the right
// edge of 100px starts at 85.
TEST(BoxDecorationsTest, PaintsAsItsReference) {
  for (const ReferencePair& pair : kReferences) {
    cairo_surface_t* page = Paint(WithChecker(pair.page));
    cairo_surface_t* reference = Paint(WithChecker(pair.reference));
    // This is a count of pixels, not a measure of how far their colours lie apart. The check does
    // not stop the loop, so one run reports all the pairs that fail.
    EXPECT_LE(DifferingPixels(page, reference), pair.tolerance) << pair.name;
    // The reference itself is not blank.
    cairo_surface_t* blank = Paint("");
    // Without this, a page and a reference that both failed to paint anything would agree
    // perfectly and the pair would pass.
    EXPECT_GT(DifferingPixels(reference, blank), 20) << pair.name;
    cairo_surface_destroy(blank);
    cairo_surface_destroy(page);
    cairo_surface_destroy(reference);
  }
}

// The grey (0..255, 255 white) of the pixel at (x, y).
int Grey(cairo_surface_t* s, int x, int y) { return PixelAt(s, x, y) & 0xff; }

TEST(BoxDecorationsTest, BlurredShadowFadesLikeAGaussian) {
  // A 20px blur is a Gaussian of standard deviation 10px across the
  // box's edge: half dark at the edge, about 16% of it 10px out, 2% 20px
  // out, none 30px out; not under the box.
  cairo_surface_t* s = Paint(
      "<div style='position:absolute;left:100px;top:100px;width:200px;"
      "height:100px;box-shadow:0 0 20px #000'></div>");
  // Halfway down the box, which covers 100..300 by 100..200. The top and bottom edges are 50px
  // away, five standard deviations, so across this row only the left and right edges shape the
  // fade.
  const int y = 150;
  // Column 99 is the last one outside the left edge, where half of the black has gone: about 128.
  // Grey reads just the lowest byte, the blue one, which is enough for a black shadow on white.
  EXPECT_NEAR(Grey(s, 99, y), 128, 16);
  // One standard deviation out, 16% of a normal distribution is still to come: 255 - 40.8, about
  // 214.
  EXPECT_NEAR(Grey(s, 90, y), 255 - 0.16 * 255, 12);
  // Two standard deviations out: 255 - 5.9, about 249. The margins narrow with distance because
  // the fade flattens.
  EXPECT_NEAR(Grey(s, 80, y), 255 - 0.023 * 255, 6);
  EXPECT_GE(Grey(s, 70, y), 253);
  // The box has no background of its own, so a shadow painted beneath it would show here. Exact
  // white proves that it is cut out.
  EXPECT_EQ(Grey(s, 150, y), 255);
  // The same both sides, and along the other axis.
  EXPECT_NEAR(Grey(s, 300 + 10, y), Grey(s, 89, y), 6);
  // Row 90 is as far above the top edge as column 90 is left of the left edge, so a blur of equal
  // strength on both axes gives the same grey.
  EXPECT_NEAR(Grey(s, 200, 90), Grey(s, 90, y), 6);
  // Released before `s` is used for the second picture, or the first surface would leak.
  cairo_surface_destroy(s);
  // Inset: dark at the padding edge, fading inwards.
  s = Paint(
      "<div style='position:absolute;left:100px;top:100px;width:200px;"
      "height:100px;box-shadow:inset 0 0 20px #000'></div>");
  EXPECT_NEAR(Grey(s, 100, y), 128, 24);
  // Column 115 is one and a half standard deviations inside the edge, where only some 7% of the
  // shadow is left, so it must be clearly lighter than the edge.
  EXPECT_GT(Grey(s, 115, y), Grey(s, 100, y) + 40);
  EXPECT_GE(Grey(s, 200, y), 240);
  // Five pixels outside the box: an inset shadow must not reach past the padding edge, not even
  // faintly.
  EXPECT_EQ(Grey(s, 95, y), 255);
  cairo_surface_destroy(s);
}

// Covers both the values read and those refused. One bad item empties the whole list: "1px 2px,
// bogus(" gives no shadow even though its first item is well formed.
TEST(BoxDecorationsTest, ReadsShadowLists) {
  struct Case {
    const char* value;
    bool text;
    // Empty both for `none` and for a value that is refused; the parser's result does not tell the
    // two apart.
    std::vector<Shadow> expected;
  };
  // `kInk` must equal the `color` of the element below. It is expected for currentcolor and also
  // where a shadow names no colour.
  const litehtml::web_color kRed(255, 0, 0), kInk(0, 0, 0x80);
  const Case cases[] = {
      {"none", false, {}},
      {"2px 3px", false, {{2, 3, 0, 0, kInk, false}}},
      {"inset 0 0 4px 2px red", false, {{0, 0, 4, 2, kRed, true}}},
      {"red 1px 2px 3px, 4px 5px currentcolor", false,
       {{1, 2, 3, 0, kRed, false}, {4, 5, 0, 0, kInk, false}}},
      {"0.5em 1em", false, {{5, 10, 0, 0, kInk, false}}},
      // Wrong ones are none at all.
      {"1px", false, {}},
      {"1px 2px -3px", false, {}},
      {"1px 2px, bogus(", false, {}},
      {"inset inset 1px 1px", false, {}},
      {"1px 2px 3px 4px 5px", false, {}},
      // Text shadows have no spread and no inset.
      {"1px 2px 3px red", true, {{1, 2, 3, 0, kRed, false}}},
      {"1px 2px 3px 4px", true, {}},
      {"inset 1px 2px", true, {}},
  };
  LayoutDocument doc;
  // The font size gives the em case its numbers: 0.5em and 1em of 10px are 5 and 10.
  doc.LoadHtml("<div id=a style='color:#000080;font-size:10px'></div>");
  doc.Layout();
  auto el = doc.root()->select_one("#a");
  ASSERT_TRUE(el);
  for (const Case& c : cases) {
    std::vector<Shadow> got = ParseShadows(*el, c.value, c.text);
    // Fatal, because the loop below indexes `expected` by the size of `got`. A wrong count ends
    // the test here and the cases after it are not run.
    ASSERT_EQ(c.expected.size(), got.size()) << c.value;
    for (size_t i = 0; i < got.size(); ++i) {
      const Shadow &e = c.expected[i], &g = got[i];
      // Exact comparison of doubles works because the expected lengths are whole numbers, and half
      // of 10 is exact too.
      EXPECT_EQ(e.x, g.x) << c.value;
      EXPECT_EQ(e.y, g.y) << c.value;
      EXPECT_EQ(e.blur, g.blur) << c.value;
      EXPECT_EQ(e.spread, g.spread) << c.value;
      EXPECT_EQ(e.inset, g.inset) << c.value;
      EXPECT_EQ(e.color.red, g.color.red) << c.value;
      EXPECT_EQ(e.color.green, g.color.green) << c.value;
      EXPECT_EQ(e.color.blue, g.color.blue) << c.value;
      EXPECT_EQ(e.color.alpha, g.color.alpha) << c.value;
    }
  }
}

TEST(BoxDecorationsTest, BorderStylesDrawTheirMarks) {
  // Along the outer half of a 6px top border 120px long: dots and dashes
  // leave gaps, but cover both corners; solid and double leave none.
  // Rounded, they follow the curve and leave the corner itself empty.
  struct Case {
    const char* style;
    bool gaps;
    // Cases that leave this out have square corners and go through the stricter checks at the end
    // of the loop.
    bool rounded = false;
  };
  const Case cases[] = {{"dotted", true},        {"dashed", true},
                        {"solid", false},        {"double", false},
                        {"dotted", true, true},  {"dashed", true, true},
                        {"solid", false, true}};
  for (const Case& c : cases) {
    cairo_surface_t* s = Paint(
        std::string("<div style='position:absolute;left:10px;top:10px;"
                    "width:108px;height:40px;border:6px ") +
        c.style + " #000;border-radius:" + (c.rounded ? "14px" : "0") +
        "'></div>");
    if (c.rounded) {
      int light = 0;
      // With a 14px radius the straight part of the top runs from column 24 to 116, so this scan
      // stays clear of the curves. More than 10 light pixels count as gaps, which leaves room for
      // smoothed edges.
      for (int x = 26; x < 114; ++x) light += Grey(s, x, 12) > 200;
      EXPECT_EQ(light > 10, c.gaps) << c.style;
      // This pixel's centre is about 17.7px from the curve's centre, beyond the 14px radius, so a
      // mark here would mean that the corner was drawn square.
      EXPECT_EQ(Grey(s, 11, 11), 255) << c.style;
      // Marks on the curve round the corner's centre (24, 24).
      int dark = 0;
      // This square reaches from outside the curve to inside its inner edge, so it crosses the 6px
      // band between radii 8 and 14. One dark pixel is enough, as marks may fall anywhere along
      // the band.
      for (int y = 12; y < 21; ++y)
        for (int x = 12; x < 21; ++x) dark += Grey(s, x, y) < 128;
      EXPECT_GT(dark, 0) << c.style;
      // Freed here because `continue` skips the release at the end of the loop.
      cairo_surface_destroy(s);
      continue;
    }
    int light = 0;
    // Covers the 108 columns between the two corner squares, which are checked on their own below.
    for (int x = 16; x < 124; ++x) light += Grey(s, x, 11) > 200;
    if (c.gaps) {
      // Both bounds are needed: too few light pixels would mean a solid line, too many would mean
      // that marks are missing.
      EXPECT_GT(light, 20) << c.style;
      EXPECT_LT(light, 90) << c.style;
    } else {
      EXPECT_EQ(light, 0) << c.style;
    }
    EXPECT_LT(Grey(s, 11, 11), 100) << c.style;
    EXPECT_LT(Grey(s, 128, 11), 100) << c.style;
    // A double border's middle third is empty; the others are full.
    bool hollow = Grey(s, 60, 13) > 200 && Grey(s, 60, 10) < 60 &&
                  Grey(s, 60, 15) < 60;
    // At 6px a double border draws rows 10..11 and 14..15 and leaves 12..13 empty; the three rows
    // sampled fall one in each part. The comparison works both ways, so the other styles must not
    // look hollow at this column.
    EXPECT_EQ(hollow, std::string(c.style) == "double") << c.style;
    cairo_surface_destroy(s);
  }
}

TEST(BoxDecorationsTest, AccentColourTintsCheckedBoxes) {
  struct Case {
    const char* style;
    // Packed as 0xRRGGBB, to compare directly with what PixelAt returns. As 0 selects the looser
    // check, black cannot be given as an expected fill.
    uint32_t fill;
  };
  // 0: the desktop theme's own accent, a blue it paints as a gradient.
  const Case cases[] = {{"", 0}, {"accent-color:#c00000", 0xc00000},
                        {"accent-color:auto", 0}};
  for (const Case& c : cases) {
    cairo_surface_t* s = Paint(
        std::string("<input type=checkbox checked style='position:absolute;"
                    "left:0;top:0;margin:0;width:20px;height:20px;") +
        c.style + "'>");
    // Inside the box, away from the tick.
    const uint32_t pixel = PixelAt(s, 4, 16);
    if (c.fill) {
      EXPECT_EQ(c.fill, pixel) << c.style;
    } else {
      // The theme's gradient has no single colour to compare with, so the test asks only that blue
      // leads red by more than 60 and green by more than 20.
      const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
      EXPECT_TRUE(b > r + 60 && b > g + 20) << c.style << std::hex << " " << pixel;
    }
    cairo_surface_destroy(s);
  }
}

TEST(BoxDecorationsTest, KeyboardFocusDrawsARing) {
  LayoutDocument doc;
  doc.SetViewportSize(200, 100);
  doc.LoadHtml(
      "<html><body style='margin:0'><a id=a href='#' style='display:block;"
      "position:absolute;left:20px;top:20px;width:50px;height:20px'>x</a>"
      "</body></html>");
  doc.Layout();
  // Paints the one document held by reference, unlike Paint, which builds a new one at each call.
  // The focus state set between the two pictures would otherwise be lost.
  auto paint = [&] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 100);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    doc.Paint(cr, litehtml::position(0, 0, 200, 100));
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  };
  cairo_surface_t* before = paint();
  // The link starts at column 20, so this is the first pixel to its left. It must be white
  // beforehand, or finding it coloured later would prove nothing about the ring.
  EXPECT_EQ(0xffffffu, PixelAt(before, 19, 30));
  auto el = doc.root()->select_one("#a");
  ASSERT_TRUE(el);
  // The state is set first, then the styles that depend on it are brought up to date, then the
  // page is laid out again, so that the second picture shows the new style.
  el->set_pseudo_class("focus-visible", true);
  doc.UpdatePseudoClassStyles();
  doc.Layout();
  cairo_surface_t* after = paint();
  // Just outside the box, left and below.
  EXPECT_NE(0xffffffu, PixelAt(after, 19, 30));
  // The link covers rows 20..39, so row 40 is the first below it.
  EXPECT_NE(0xffffffu, PixelAt(after, 40, 40));
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
}

// Sizes far beyond the surface, near zero or negative. What these styles look like is not
// compared; the loop asks that painting comes to an end and leaves the surface without an error.
TEST(BoxDecorationsTest, OutlandishValuesPaintWithoutHarm) {
  // Each paints (clamped or drawn sharp) and leaves the page usable.
  const char* const styles[] = {
      "box-shadow:0 0 99999999px 99999999px #c00",
      "box-shadow:inset 0 0 99999999px -99999999px #c00",
      "text-shadow:0 0 99999999px #c00",
      "background:linear-gradient(#c00,#00f) 0 0/0.001px 0.001px",
      "background:repeating-conic-gradient(#c00 0 0.0001%,#00f 0 0.0002%)",
      "background:linear-gradient(#c00,#00f) 0 0/99999999px 99999999px repeat",
      "border:5px solid;border-image:linear-gradient(#c00,#00f) -5 999999 fill",
      "outline:99999999px solid #c00;outline-offset:-99999999px",
      "border:5px dotted #000;border-radius:99999999px",
  };
  for (const char* style : styles) {
    cairo_surface_t* s = Paint(std::string("<div style='width:50px;height:50px;") +
                               style + "'>text</div><p id=after>after</p>");
    // Cairo keeps an error in the object it struck, so one look after painting also catches an
    // earlier failure on the surface.
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(s)) << style;
    cairo_surface_destroy(s);
  }
  // A shadow of a huge spread covers the whole page, clamped or not.
  cairo_surface_t* s = Paint(
      "<div style='width:50px;height:50px;box-shadow:0 0 0 99999999px #c00'>"
      "</div>");
  // Near the corner of the 400x300 page farthest from the box, so the shadow has to fill the page
  // to reach it.
  EXPECT_EQ(0xcc0000u, PixelAt(s, 390, 290));
  // The middle of the 50px box, which stays white however far the shadow spreads, since the outer
  // shadow is not painted under the box.
  EXPECT_EQ(0xffffffu, PixelAt(s, 25, 25));
  cairo_surface_destroy(s);
}

// The stylesheet of the bootstrap package, as tools/setup installs it.
std::string BootstrapCss() {
  // The source tree's root is whatever stands before this directory in the path the compiler was
  // given. If that path is relative, the stylesheet is looked for from the working directory, so
  // the test must then run from the matching place.
  std::string here = __FILE__;
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/layout/")) +
      "tests/fixtures/web/node_modules/bootstrap/dist/css/bootstrap.min.css";
  // On success GLib allocates the text, which is copied into the string before g_free releases it;
  // on failure there is nothing to free.
  gchar* text = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) {
    // A non-fatal failure, since a fatal assertion cannot be used in a function that returns a
    // value. The empty string tells the caller to stop.
    ADD_FAILURE() << "no " << path << " (tools/setup installs it)";
    return std::string();
  }
  std::string out = text;
  g_free(text);
  return out;
}

TEST(BoxDecorationsTest, BootstrapComponentsShowTheirShadowsAndCurves) {
  std::string css = BootstrapCss();
  // Without the stylesheet the positions below would mean nothing, so the test ends here; the
  // reason has already been reported.
  ASSERT_FALSE(css.empty());
  cairo_surface_t* s = Paint(
      "<style>" + css + "</style><div style='padding:40px'>"
      "<div class='card shadow-lg' style='width:200px;height:100px'></div>"
      "<div class='bg-success rounded-pill mt-5' style='width:120px;"
      "height:30px'></div><div class='progress mt-4' style='width:200px'>"
      "<div class='progress-bar progress-bar-striped bg-info' "
      "style='width:100%'></div></div></div>",
      400, 300);
  // The card (40..240 x 40..140) casts a large soft shadow, strongest
  // below it (0 1rem 3rem): grey beneath, fading out, white far away.
  EXPECT_LT(Grey(s, 200, 150), 235);
  // Column 200 passes to the right of the pill, which ends at 160, so only the card's shadow is
  // read. Moved down 16px, that shadow has its own edge at 156, and the grey lightens from row 142
  // through 150 to 190.
  EXPECT_GT(Grey(s, 200, 190), Grey(s, 200, 150));
  EXPECT_GT(Grey(s, 200, 150), Grey(s, 200, 142));
  EXPECT_EQ(Grey(s, 395, 10), 255);
  // Inside the card it is white.
  EXPECT_EQ(PixelAt(s, 140, 90), 0xffffffu);
  // The pill (40..160 x 188..218): a green body with round ends, outside
  // which the card's shadow is all but white.
  auto green = [&](int x, int y) {
    // Takes the three bytes apart and allows each to be off by up to 3 from #198754, the colour of
    // bg-success.
    uint32_t p = PixelAt(s, x, y);
    return std::abs(int(p >> 16) - 0x19) < 4 && std::abs(int(p >> 8 & 0xff) - 0x87) < 4 &&
           std::abs(int(p & 0xff) - 0x54) < 4;
  };
  // The padding of 40, the card's 100 and the pill's top margin of 3rem, 48px, add up to 188. A
  // change to the markup above moves this and the rows derived from it.
  const int pill_top = 188;
  EXPECT_TRUE(green(100, pill_top + 15));
  // One pixel in from the left at half height, where the round end is widest, so it is already
  // green.
  EXPECT_TRUE(green(41, pill_top + 15));
  // Column 55 is 40 plus the radius of 15, where the curve meets the straight top edge.
  EXPECT_TRUE(green(55, pill_top + 1));
  EXPECT_GT(Grey(s, 41, pill_top + 1), 240);
  // The left end's circle is centred on (55, 203). This pixel's centre is about 16.3px from it,
  // just past the 15px radius, so it shows whether the end is truly round and not merely cut at
  // the tip.
  EXPECT_GT(Grey(s, 44, pill_top + 2), 240);
  EXPECT_GT(Grey(s, 158, pill_top + 28), 240);
  // The striped bar: lighter stripes on the colour, 1rem a period.
  const int bar_y = 218 + 24 + 8;
  std::set<uint32_t> colours;
  // These 32 columns span two periods of 16px, so wherever the stripes begin, both shades turn up.
  for (int x = 40; x < 72; ++x) colours.insert(PixelAt(s, x, bar_y));
  EXPECT_GE(colours.size(), 2u);
  // Columns 40 and 56 are one period apart and must match exactly, which ties the stripes to their
  // 16px step.
  EXPECT_EQ(PixelAt(s, 40, bar_y), PixelAt(s, 56, bar_y));
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace blink
