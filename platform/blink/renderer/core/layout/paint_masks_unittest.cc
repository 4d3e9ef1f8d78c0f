#include "blink/renderer/core/layout/paint_masks.h"

#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A black circle filling a 100x100 image, as a data: URL.
std::string CircleUrl() {
  // The SVG's single quotes would end the style='...' attribute it is placed in, so it is encoded
  // in base64, which has no quotes.
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
      "<circle cx='50' cy='50' r='50' fill='black'/></svg>";
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(svg.data()),
                               svg.size());
  // The text is copied into the string before g_free releases GLib's buffer.
  std::string url = std::string("data:image/svg+xml;base64,") + b64;
  g_free(b64);
  return url;
}

// `text` with every CIRCLE replaced by the circle's URL.
std::string WithCircle(std::string text) {
  const std::string url = CircleUrl();
  // The search goes on behind the URL just put in, so inserted text is not searched again and the
  // loop is sure to end. The 6 is the length of the word CIRCLE.
  for (size_t at = text.find("CIRCLE"); at != std::string::npos;
       at = text.find("CIRCLE", at + url.size()))
    text.replace(at, 6, url);
  return text;
}

// The 300x200 viewport of `body` painted on white.
cairo_surface_t* PaintPage(const std::string& body) {
  // The document lives only for this call; the surface holds finished pixels and outlasts it. The
  // caller destroys the surface.
  LayoutDocument doc;
  doc.SetViewportSize(300, 200);
  // Without a body margin a box starts at (0, 0), so references can place things by page
  // coordinates. With border-box sizing a 200x100 box stays that size when it has borders or
  // padding.
  doc.LoadHtml(
      "<!DOCTYPE html><html><head><style>body{margin:0}"
      "div{box-sizing:border-box}</style></head><body>" +
      WithCircle(body) + "</body></html>");
  doc.Layout();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
  cairo_t* cr = cairo_create(s);
  doc.Paint(cr, litehtml::position(0, 0, 300, 200));
  cairo_destroy(cr);
  // Pixel reads the memory directly, so pending drawing has to reach it first.
  cairo_surface_flush(s);
  return s;
}

// Returns the colour as 0xRRGGBB, blue in the lowest byte. The top byte of an RGB24 pixel is
// unused and is masked off, so it cannot make two equal colours differ.
uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff;
}

// Pixels that differ by more than `tolerance` in a channel.
int Differing(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
  // Both surfaces must be 300x200, as the loops run over that size without asking the surfaces.
  int n = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
      for (int shift : {0, 8, 16}) {
        // The channels become signed before they are subtracted; an unsigned difference would wrap
        // round when the second is the brighter.
        int d = static_cast<int>((p >> shift) & 0xff) -
                static_cast<int>((q >> shift) & 0xff);
        if (std::abs(d) > tolerance) {
          ++n;
          // One channel is enough, so a pixel counts once however many of its channels are off.
          break;
        }
      }
    }
  }
  return n;
}

// A page to paint and the page it should look like, both as body markup. Without numbers of its
// own a pair allows no pixel to be more than 6 levels off in a channel.
struct ReferencePair {
  const char* name;
  const char* page;
  const char* reference;
  // Edge pixels anti-aliasing may colour differently (a circle rasterised
  // from an image against one drawn as a path); a circle not masked at
  // all differs in some 2000 pixels of corners.
  int allowed = 0;
  // Levels out of 255. Blue against white is 255 off in red and green, so even the 60 the circle
  // pairs use lets only faint edge differences through.
  int tolerance = 6;
};

// Leaves the style attribute open: the text that follows adds declarations and must end with
// '></div>.
#define BOX(w, h) "<div style='width:" #w "px;height:" #h "px;background:blue;"
// A whole element, unlike BOX. Being absolutely positioned, several can stand in one reference
// without pushing each other along.
#define DOT(left, top, size)                                                  \
  "<div style='position:absolute;left:" #left "px;top:" #top "px;width:" #size \
  "px;height:" #size "px;border-radius:50%;background:blue'></div>"

// Positions here follow from the free space: a 50px circle at 100% 100% of a 200x100 box starts at
// (150, 50), and a 40px one in the centre at (80, 30). An empty reference is a blank white page,
// where nothing of the box may show.
const ReferencePair kPairs[] = {
    {"a gradient mask fades like a gradient background",
     BOX(200, 100) "mask-image:linear-gradient(to right, transparent, black)'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(to right, rgba(0,0,255,0), blue)'></div>"},
    {"the prefixed form and a vertical gradient",
     BOX(200, 100) "-webkit-mask-image:linear-gradient(black, transparent)'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(blue, rgba(0,0,255,0))'></div>"},
    {"an SVG circle masks a box into a circle",
     BOX(100, 100) "-webkit-mask-image:url(\"CIRCLE\")'></div>",
     DOT(0, 0, 100), 500, 60},
    {"mask-size scales the image and no-repeat keeps one of it",
     BOX(200, 100) "mask-image:url(\"CIRCLE\");mask-size:50px;mask-repeat:no-repeat'></div>",
     DOT(0, 0, 50), 300, 60},
    {"mask-position places the image in the border box",
     BOX(200, 100) "mask-image:url(\"CIRCLE\");mask-size:50px 50px;"
     "mask-repeat:no-repeat;mask-position:100% 100%'></div>",
     DOT(150, 50, 50), 300, 60},
    {"the shorthand: image, position / size, repeat",
     BOX(200, 100) "-webkit-mask:url(\"CIRCLE\") center / 40px 40px no-repeat'></div>",
     DOT(80, 30, 40), 300, 60},
    {"repeat-x tiles along the top row only",
     BOX(200, 100) "mask-image:url(\"CIRCLE\");mask-size:40px;mask-repeat:repeat-x'></div>",
     DOT(0, 0, 40) DOT(40, 0, 40) DOT(80, 0, 40) DOT(120, 0, 40) DOT(160, 0, 40),
     800, 60},
    {"a gradient tile repeats into stripes",
     BOX(200, 100) "mask-image:linear-gradient(to right, black 50%, transparent 50%);"
     "mask-size:40px 100%'></div>",
     "<div style='width:200px;height:100px;background:repeating-linear-gradient("
     "to right, blue 0px, blue 20px, white 20px, white 40px)'></div>",
     0, 6},
    {"several layers add up",
     BOX(200, 100) "mask:url(\"CIRCLE\") left / 50px no-repeat, url(\"CIRCLE\") right / 50px no-repeat'></div>",
     DOT(0, 25, 50) DOT(150, 25, 50), 600, 60},
    {"the mask covers the element's descendants",
     "<div style='width:200px;height:100px;"
     "mask-image:linear-gradient(to right, transparent, black)'>"
     "<div style='width:200px;height:100px;background:blue'></div></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(to right, rgba(0,0,255,0), blue)'></div>"},
    {"opacity applies on top of the mask",
     BOX(200, 100) "opacity:.5;mask-image:linear-gradient(transparent, black)'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(rgba(0,0,255,0), rgba(0,0,255,.5))'></div>",
     0, 6},
    {"an image that did not load shows nothing of the element",
     BOX(200, 100) "mask-image:url(nowhere.png)'></div>", ""},
    {"none masks nothing",
     BOX(200, 100) "mask-image:none'></div>", BOX(200, 100) "'></div>"},
};

// Two stops at the same place make a hard edge, so the references can be plain boxes. On a 200x100
// box this one is opaque for x below 100, the next for y below 50.
#define HALF_LEFT "linear-gradient(to right, black 50%, transparent 50%)"
#define HALF_TOP "linear-gradient(black 50%, transparent 50%)"
// One quarter of a 200x100 box; the four lie at (0, 0), (100, 0), (0, 50) and (100, 50).
#define QUARTER(left, top) \
  "<div style='position:absolute;left:" #left "px;top:" #top \
  "px;width:100px;height:50px;background:blue'></div>"
// A 20px frame around a 200x100 box, as gradient border tricks draw it.
#define FRAME \
  "<div style='width:200px;height:100px;border:20px solid blue'></div>"
// Leaves its style open like BOX. The padding is part of the 200x100, so the content box is 160x60
// at (20, 20).
#define PADDED "<div style='width:200px;height:100px;padding:20px;background:blue;"

// The first layer is on top. With the left half over the top half, `subtract` leaves the lower
// left quarter, while `destination-out` keeps the layer below and leaves the upper right one. In
// the pair with three layers, the top half is first intersected with the full bottom layer and
// stays as it is; the left half minus that is the lower left quarter, and the last word,
// `exclude`, has nothing to act on.
const ReferencePair kCompositePairs[] = {
    {"add keeps either layer",
     BOX(200, 100) "mask:" HALF_LEFT ", " HALF_TOP ";mask-composite:add'></div>",
     QUARTER(0, 0) QUARTER(100, 0) QUARTER(0, 50)},
    {"subtract keeps the top layer where the one below is not",
     BOX(200, 100) "mask:" HALF_LEFT ", " HALF_TOP ";mask-composite:subtract'></div>",
     QUARTER(0, 50)},
    {"intersect keeps where both are",
     BOX(200, 100) "mask-image:" HALF_LEFT ", " HALF_TOP ";mask-composite:intersect'></div>",
     QUARTER(0, 0)},
    {"exclude keeps where exactly one is",
     BOX(200, 100) "mask-image:" HALF_LEFT ", " HALF_TOP ";mask-composite:exclude'></div>",
     QUARTER(100, 0) QUARTER(0, 50)},
    {"the composite word in the shorthand",
     BOX(200, 100) "mask:" HALF_LEFT " intersect, " HALF_TOP "'></div>",
     QUARTER(0, 0)},
    {"the legacy source-out",
     BOX(200, 100) "-webkit-mask:" HALF_LEFT ", " HALF_TOP ";-webkit-mask-composite:source-out'></div>",
     QUARTER(0, 50)},
    {"the legacy destination-out keeps the layer below",
     BOX(200, 100) "-webkit-mask:" HALF_LEFT ", " HALF_TOP ";-webkit-mask-composite:destination-out'></div>",
     QUARTER(100, 0)},
    {"the legacy source-in",
     BOX(200, 100) "-webkit-mask-image:" HALF_LEFT ", " HALF_TOP ";-webkit-mask-composite:source-in'></div>",
     QUARTER(0, 0)},
    {"a list of composites goes with the layers, the bottom one unused",
     BOX(200, 100) "mask-image:" HALF_LEFT ", " HALF_TOP ", linear-gradient(black, black);"
     "mask-composite:subtract, intersect, exclude'></div>",
     QUARTER(0, 50)},
    // The gradient border: a content-box layer cut out of a full one.
    {"exclude with a content-box layer leaves a frame",
     PADDED "mask:linear-gradient(#000 0 0) content-box, linear-gradient(#000 0 0);"
     "mask-composite:exclude'></div>", FRAME},
    {"the same with the legacy xor",
     PADDED "-webkit-mask:linear-gradient(#000 0 0) content-box, linear-gradient(#000 0 0);"
     "-webkit-mask-composite:xor'></div>", FRAME},
    {"mask-clip keeps the layer to the padding box",
     "<div style='width:200px;height:100px;border:20px solid red;background:blue;"
     "mask-image:linear-gradient(black, black);mask-clip:padding-box'></div>",
     "<div style='width:160px;height:60px;margin:20px;background:blue'></div>"},
    {"mask-origin places the tile in the content box",
     PADDED "mask-image:url(\"CIRCLE\");mask-origin:content-box;"
     "mask-size:50px;mask-repeat:no-repeat'></div>",
     DOT(20, 20, 50), 300, 60},
    {"two boxes in the shorthand: origin, then clip",
     PADDED "mask:linear-gradient(black, black) padding-box content-box'></div>",
     "<div style='position:absolute;left:20px;top:20px;width:160px;height:60px;"
     "background:blue'></div>"},
    {"no-clip masks what overflows the box too",
     "<div style='width:100px;height:100px;mask:linear-gradient(black, black) "
     "0 0 / 200px 100px no-repeat no-clip'>" BOX(200, 100) "'></div></div>",
     BOX(200, 100) "'></div>"},
    {"without no-clip the border box is the painting area",
     "<div style='width:100px;height:100px;mask:linear-gradient(black, black) "
     "0 0 / 200px 100px no-repeat'>" BOX(200, 100) "'></div></div>",
     BOX(100, 100) "'></div>"},
    {"luminance takes white as opaque and black as clear",
     BOX(200, 100) "mask-image:linear-gradient(white, black);mask-mode:luminance'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(blue, rgba(0,0,255,0))'></div>", 0, 6},
    {"luminance of a grey is half",
     BOX(200, 100) "mask:linear-gradient(#808080, #808080) luminance'></div>",
     "<div style='width:200px;height:100px;background:rgba(0,0,255,.5)'></div>", 0, 4},
    {"luminance of a colour weighs its channels",
     BOX(200, 100) "mask-image:linear-gradient(lime, lime);mask-mode:luminance'></div>",
     "<div style='width:200px;height:100px;background:rgba(0,0,255,.7154)'></div>", 0, 4},
    {"alpha ignores the colour",
     BOX(200, 100) "mask-image:linear-gradient(black, black);mask-mode:alpha'></div>",
     BOX(200, 100) "'></div>"},
    {"match-source reads an image's alpha",
     BOX(200, 100) "mask-image:linear-gradient(black, black);mask-mode:match-source'></div>",
     BOX(200, 100) "'></div>"},
};

TEST(PaintMasksTest, CompositesClipsAndModesPaintLikeTheirReferences) {
  for (const ReferencePair& c : kCompositePairs) {
    // Puts the pair's name into a failure message, which would otherwise show only two numbers.
    SCOPED_TRACE(c.name);
    cairo_surface_t* a = PaintPage(c.page);
    cairo_surface_t* b = PaintPage(c.reference);
    // An expectation that fails does not end the test, so the remaining pairs still run and both
    // surfaces are released.
    EXPECT_LE(Differing(a, b, c.tolerance), c.allowed);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
}

TEST(PaintMasksTest, CompositeOperators) {
  // For words marked as unknown the operator is only a filler and is not compared.
  const struct {
    const char* word;
    bool known;
    cairo_operator_t op;
  } kCases[] = {
      {"add", true, CAIRO_OPERATOR_OVER},
      {"subtract", true, CAIRO_OPERATOR_OUT},
      {"intersect", true, CAIRO_OPERATOR_IN},
      {"exclude", true, CAIRO_OPERATOR_XOR},
      {"destination-in", true, CAIRO_OPERATOR_DEST_IN},
      {"plus-lighter", true, CAIRO_OPERATOR_ADD},
      {"multiply", false, CAIRO_OPERATOR_OVER},
      {"", false, CAIRO_OPERATOR_OVER},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    // Given a value up front because an unknown word leaves it unset.
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    EXPECT_EQ(MaskCompositeOperator(c.word, &op), c.known);
    if (c.known) {
      EXPECT_EQ(op, c.op);
    }
  }
}

TEST(PaintMasksTest, PagesPaintLikeTheirReferences) {
  for (const ReferencePair& c : kPairs) {
    SCOPED_TRACE(c.name);
    // Both pages take the same way through layout and paint, so a difference can only come from
    // what the two bodies ask for.
    cairo_surface_t* a = PaintPage(c.page);
    cairo_surface_t* b = PaintPage(c.reference);
    EXPECT_LE(Differing(a, b, c.tolerance), c.allowed);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
}

// The mask keeps the colour of the box: the middle of the circle is the
// box's blue, its corner the page's white.
TEST(PaintMasksTest, MaskedBoxKeepsItsColourInside) {
  // The circle has its centre at (50, 50) and a radius of 50. The points (3, 3) and (96, 96) lie
  // about 66 and 65 away from the centre, well clear of its softened edge, so the colours can be
  // compared exactly.
  cairo_surface_t* s = PaintPage(BOX(100, 100) "mask-image:url(\"CIRCLE\")'></div>");
  EXPECT_EQ(Pixel(s, 50, 50), 0x0000ffu);
  EXPECT_EQ(Pixel(s, 3, 3), 0xffffffu);
  EXPECT_EQ(Pixel(s, 96, 96), 0xffffffu);
  cairo_surface_destroy(s);
}

// Toolbars draw their icons as a mask over a background colour: a real
// icon set's SVG masks a box into the icon as the image itself shows it.
TEST(PaintMasksTest, IconFontSvgAsMask) {
  // What stands before the source path in __FILE__ is the root of the checkout. Should the path
  // not be found, the whole file name is kept, and the test stops at the read below.
  std::string here = __FILE__;
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/layout/")) +
      "tests/fixtures/web/node_modules/bootstrap-icons/icons/gear-fill.svg";
  // g_file_get_contents allocates the text, which g_free releases below. The read is an ASSERT
  // because nothing after it makes sense without the icon.
  gchar* text = nullptr;
  gsize size = 0;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &text, &size, nullptr))
      << "no " << path << " (tools/setup installs it)";
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(text), size);
  const std::string url = std::string("data:image/svg+xml;base64,") + b64;
  g_free(b64);
  g_free(text);
  // The mask's size equals the box's, so one tile covers the 16x16 box and lines up with the <img>
  // painted at the same margin.
  cairo_surface_t* masked = PaintPage(
      "<div style='margin:20px;width:16px;height:16px;background:black;"
      "-webkit-mask-image:url(\"" + url + "\");-webkit-mask-size:16px'></div>");
  cairo_surface_t* image = PaintPage(
      "<img style='display:block;margin:20px' width=16 height=16 src=\"" + url + "\">");
  // A control: the icon comparison alone would also pass if both pages showed a full black square.
  // The masked box must therefore differ from this one in more than 40 of its 256 pixels.
  cairo_surface_t* box = PaintPage(
      "<div style='margin:20px;width:16px;height:16px;background:black'></div>");
  EXPECT_LE(Differing(masked, image, 8), 4);
  // Not the grey (here black) box an unmasked icon would be.
  EXPECT_GT(Differing(masked, box, 8), 40);
  cairo_surface_destroy(masked);
  cairo_surface_destroy(image);
  cairo_surface_destroy(box);
}

// Masks made of <mask> elements, on HTML boxes and on SVG content: they
// need the document model, so they are painted through a frame.
class SvgMaskTest : public PageTest {
 protected:
  // Loads a new page around `body` and paints it. References go through here too, so both sides
  // carry the same mask definitions and differ only in the body.
  cairo_surface_t* Shot(const std::string& body) {
    // With objectBoundingBox the coordinates run from 0 to 1 over the masked box, so the circle
    // becomes an ellipse on a 200x100 box. `black-circle` and `dark-circle` have the same black
    // shape and differ in mask-type alone: read as alpha it is opaque, read as luminance it hides
    // everything.
    Load("<!DOCTYPE html><style>body{margin:0}div{box-sizing:border-box}</style>"
         // The masks the pages use, in an SVG that takes no room.
         "<svg width=0 height=0 style='position:absolute'>"
         "<mask id=circle maskContentUnits=objectBoundingBox>"
         "<circle cx=.5 cy=.5 r=.5 fill=white /></mask>"
         "<mask id=black-circle mask-type=alpha maskContentUnits=objectBoundingBox>"
         "<circle cx=.5 cy=.5 r=.5 fill=black /></mask>"
         "<mask id=dark-circle maskContentUnits=objectBoundingBox>"
         "<circle cx=.5 cy=.5 r=.5 fill=black /></mask>"
         "<mask id=grey><rect width=1000 height=1000 fill=#808080 /></mask>"
         "<mask id=right-half><rect x=100 width=100 height=100 fill=white /></mask>"
         "<linearGradient id=fade><stop offset=0 stop-color=black />"
         "<stop offset=1 stop-color=white /></linearGradient>"
         "<mask id=faded><rect width=200 height=100 fill='url(#fade)' /></mask>"
         "<rect id=not-a-mask width=10 height=10 /></svg>" +
         body);
    // The size has to be set before the layout that uses it, and the layout done before painting.
    frame().View()->SetViewportSize(300, 200);
    frame().View()->UpdateLayout();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
    cairo_t* cr = cairo_create(s);
    // A new surface starts out black, so it is filled with white to have the background the
    // references count on.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    frame().View()->Paint(cr, litehtml::position(0, 0, 300, 200));
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  }
};

TEST_F(SvgMaskTest, MaskElementsPaintLikeTheirReferences) {
  const ReferencePair kMaskElementPairs[] = {
      {"a white circle masks a box into a circle",
       BOX(100, 100) "mask:url(#circle)'></div>", DOT(0, 0, 100), 500, 60},
      {"the prefixed form, on a wider box",
       BOX(200, 100) "-webkit-mask-image:url(#circle)'></div>",
       "<div style='width:200px;height:100px;border-radius:50%;background:blue'></div>",
       700, 60},
      {"mask-type alpha reads a black circle as opaque",
       BOX(100, 100) "mask:url(#black-circle)'></div>", DOT(0, 0, 100), 500, 60},
      {"a luminance mask of black hides everything", 
       BOX(100, 100) "mask:url(#dark-circle)'></div>", ""},
      {"mask-mode alpha overrides the element's luminance",
       BOX(100, 100) "mask:url(#dark-circle);mask-mode:alpha'></div>",
       DOT(0, 0, 100), 500, 60},
      {"mask-mode luminance overrides the element's alpha",
       BOX(100, 100) "mask:url(#black-circle) luminance'></div>", ""},
      {"grey is half",
       BOX(200, 100) "mask:url(#grey)'></div>",
       "<div style='width:200px;height:100px;background:rgba(0,0,255,.5)'></div>",
       0, 5},
      {"user space starts at the border box",
       "<div style='margin:20px 0 0 30px;width:200px;height:100px;background:blue;"
       "mask:url(#right-half)'></div>",
       "<div style='margin:20px 0 0 130px;width:100px;height:100px;background:blue'></div>"},
      {"a gradient inside the mask element",
       BOX(200, 100) "mask:url(#faded)'></div>",
       "<div style='width:200px;height:100px;"
       "background:linear-gradient(to right, rgba(0,0,255,0), blue)'></div>",
       0, 8},
      {"a reference to no mask masks everything away",
       BOX(200, 100) "mask:url(#nowhere)'></div>", ""},
      {"a reference to another element masks everything away",
       BOX(200, 100) "mask:url(#not-a-mask)'></div>", ""},
      {"a mask element layer composites with an image layer",
       BOX(200, 100) "mask:url(#right-half), linear-gradient(black 50%, transparent 50%);"
       "mask-composite:intersect'></div>",
       "<div style='margin-left:100px;width:100px;height:50px;background:blue'></div>"},
      {"on an inline <svg> itself",
       "<svg width=100 height=100 style='display:block;mask:url(#circle)'>"
       "<rect width=100 height=100 fill=blue /></svg>",
       DOT(0, 0, 100), 500, 60},
      {"on SVG content, with its own mask attribute",
       "<svg width=200 height=100 style='display:block'>"
       "<mask id=local><circle cx=50 cy=50 r=50 fill=white /></mask>"
       "<rect width=200 height=100 fill=blue mask='url(#local)' /></svg>",
       DOT(0, 0, 100), 500, 60},
      {"on SVG content, naming a mask in another SVG of the page",
       "<svg width=200 height=100 style='display:block'>"
       "<rect x=50 width=100 height=100 fill=blue style='mask:url(#circle)' /></svg>",
       DOT(50, 0, 100), 500, 60},
  };
  // Each pair loads two pages into the same frame one after the other; the first is already a
  // finished image when the second replaces it.
  for (const ReferencePair& c : kMaskElementPairs) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* a = Shot(c.page);
    cairo_surface_t* b = Shot(c.reference);
    EXPECT_LE(Differing(a, b, c.tolerance), c.allowed);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
}

}  // namespace
}  // namespace blink
