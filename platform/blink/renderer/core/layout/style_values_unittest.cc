/*
 * Checks length resolution, custom property substitution, intrinsic widths and deeply nested flex
 * boxes. Some tests compare returned numbers or text directly; the others load markup through
 * Page, which lays it out at once, and then read boxes or paint it. Layout tests mostly avoid
 * fixed screenshots: they set a page beside another that spells the same result in simpler CSS,
 * and compare the two pixel by pixel with a small tolerance. The comparison needs both pages to
 * have the same viewport, which Page's default size provides.
 */
#include <cairo.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/custom_properties.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/style_values.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A page with no body margin, laid out and painted by the engine.
class Page {
 public:
  // Sets the viewport before loading and lays out last, so boxes can be read as soon as the
  // constructor returns. The default 640x480 is what the viewport units in the reference pages are
  // worked out from: 25vw is 160px and 10vh is 48px.
  explicit Page(const std::string& body, int width = 640, int height = 480) {
    doc_.SetViewportSize(width, height);
    doc_.LoadHtml(
        "<!DOCTYPE html><html><head><style>body{margin:0}</style></head>"
        "<body>" + body + "</body></html>");
    doc_.Layout();
  }

  // An unknown id records a failure and returns a box of -1s instead of dereferencing null, so the
  // test carries on and reports its other checks too.
  litehtml::position Box(const std::string& id) const {
    auto el = doc_.root()->select_one("#" + id);
    EXPECT_TRUE(el) << id;
    return el ? doc_.BorderBox(*el) : litehtml::position(-1, -1, -1, -1);
  }

  // The viewport painted on white, 0xRRGGBB per pixel.
  std::vector<uint32_t> Paint() {
    int w = doc_.viewport_width(), h = doc_.viewport_height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    // A new image surface starts out zeroed, which is black in this format, so white has to be
    // laid down before the page is painted over it.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    doc_.Paint(cr, litehtml::position(0, 0, w, h));
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's memory is read directly, as pending drawing may
    // not have reached it yet.
    cairo_surface_flush(s);
    std::vector<uint32_t> pixels(w * h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
      // The stride is in bytes and may exceed the width of the pixels, so each row is located from
      // the byte pointer. The top byte of an RGB24 pixel is undefined, and the mask drops it so
      // that equal colours compare equal.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < w; ++x) pixels[y * w + x] = row[x] & 0xffffff;
    }
    cairo_surface_destroy(s);
    return pixels;
  }

  LayoutDocument& doc() { return doc_; }

 private:
  LayoutDocument doc_;
};

// Counts the pixels whose three channel differences add up to more than 24, which lets slight
// differences in edge blending pass: 0x000000 against 0x080808 sums to exactly 24 and is not
// counted, while 0x090808 is. Vectors of unequal length are compared up to the shorter one.
int DifferingPixels(const std::vector<uint32_t>& a,
                    const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    uint32_t p = a[i], q = b[i];
    int d = std::abs(int(p >> 16 & 0xff) - int(q >> 16 & 0xff)) +
            std::abs(int(p >> 8 & 0xff) - int(q >> 8 & 0xff)) +
            std::abs(int(p & 0xff) - int(q & 0xff));
    if (d > 24) ++n;
  }
  return n;
}

// Both markups are body content for Page, and the name labels the pair when a comparison fails.
struct ReferencePair {
  const char* name;
  const char* page;
  const char* reference;
};

void ExpectSamePixels(const ReferencePair* pairs, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Both pages take the default viewport, so their pixel vectors have the same size and an index
    // means the same spot in each.
    Page page(pairs[i].page), reference(pairs[i].reference);
    EXPECT_LE(DifferingPixels(page.Paint(), reference.Paint()), 20)
        << pairs[i].name;
  }
}

// `depth` boxes nested in each other, each `open` (a start tag missing
// its '>'), around `inner`.
std::string Nested(int depth, const std::string& open, const std::string& inner) {
  std::string html;
  // The class attribute completes the start tag that `open` leaves unfinished, so for an opener
  // with two divs it lands on the inner one. Classes run l0, l1, l2 and round again, from the
  // outside in.
  for (int i = 0; i < depth; ++i) html += open + " class=l" + std::to_string(i % 3) + ">";
  html += inner;
  // Closes one div per level; a caller whose opener holds two must add the remaining end tags
  // itself.
  for (int i = 0; i < depth; ++i) html += "</div>";
  return html;
}

TEST(StyleValuesTest, ResolvesLengthExpressions) {
  // The bases differ from one another, so a unit resolved against the wrong one shows up in the
  // result. With these, 1vw is 10px, 1vh is 5px, vmin follows the height and vmax the width:
  // max(1vh, 2vmin, 3px) compares 5, 10 and 3.
  LengthBases bases;
  bases.percent = 800;
  bases.font_size = 20;
  bases.root_font_size = 10;
  bases.viewport_width = 1000;
  bases.viewport_height = 500;
  bases.ch = 9;
  bases.ex = 7;
  const struct {
    const char* value;
    std::optional<double> px;
  } cases[] = {
      {"calc(100% - 2rem)", 780},
      {"calc(2em + 3ch - 1ex)", 40 + 27 - 7},
      {"calc((100% - 20px) / 4 * 2)", 390},
      {"calc(10px + 2 * (5px + 1vw))", 10 + 2 * 15},
      {"CALC(1px + calc(2px * 3))", 7},
      {"min(300px, 50%, 10vw)", 100},
      {"max(1vh, 2vmin, 3px)", 10},
      {"clamp(100px, 10vmax, 500px)", 100},
      {"clamp(100px, 50%, 300px)", 300},
      // The minimum wins over a smaller maximum.
      {"clamp(50px, 10px, 20px)", 50},
      {"calc(-1 * 5px)", -5},
      {"calc(1e1px + 1.5em)", 40},
      {"12ch", 108},
      {"2ex", 14},
      {"calc(1in - 90px)", 6},
      {"0", 0},
      // Not lengths: types that do not add up, and bad syntax.
      {"calc(10px+5px)", std::nullopt},
      {"calc(10px * 5px)", std::nullopt},
      {"calc(10px / 0)", std::nullopt},
      {"calc(10px / 2px)", std::nullopt},
      {"calc(5 + 5px)", std::nullopt},
      {"calc(5)", std::nullopt},
      {"calc(5px", std::nullopt},
      {"clamp(1px, 2px)", std::nullopt},
      {"calc(4furlongs)", std::nullopt},
      {"min()", std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<double> got = ResolveLength(c.value, bases);
    // The assertion leaves the test on a mismatch, so the dereference below cannot meet an empty
    // optional.
    ASSERT_EQ(got.has_value(), c.px.has_value()) << c.value;
    if (c.px) {
      EXPECT_NEAR(*got, *c.px, 0.01) << c.value;
    }
  }
  // Percentages need a base.
  bases.percent = -1;
  EXPECT_FALSE(ResolveLength("calc(100% - 2rem)", bases));
  // Without a percentage the missing base is not consulted: 2 * 10 + 1 is 21.
  EXPECT_NEAR(*ResolveLength("calc(2rem + 1px)", bases), 21, 0.01);
  // Line heights take numbers as multiples of the font size.
  EXPECT_NEAR(*ResolveLength("calc(1.5 * 2)", bases, 20), 60, 0.01);
  // The scale defaults to 0, so the resulting 3 stays a bare non-zero number and is no length.
  EXPECT_FALSE(ResolveLength("calc(1.5 * 2)", bases));
}

TEST(StyleValuesTest, NeedsResolutionOnlyWhereTheEngineFails) {
  // "Clamp" checks that function names match in any case, and the last value that a function is
  // found after other parts of a list.
  for (const char* v : {"calc(1px)", "min(1px,2px)", "Clamp(1px,2px,3px)",
                        "10ch", "1.5ex", "0 calc(1px + 2px)"}) {
    EXPECT_TRUE(NeedsLengthResolution(v)) << v;
  }
  // "flex" and "index" contain the letters of a unit with no number before them, and rgb() and
  // url() have brackets without being math functions.
  for (const char* v : {"10px", "50%", "2rem", "auto", "flex", "index", "1em",
                        "rgb(1, 2, 3)", "url(a.png)"}) {
    EXPECT_FALSE(NeedsLengthResolution(v)) << v;
  }
}

TEST(CustomPropertiesTest, SubstitutesWithFallbacksAndCycles) {
  // "--hidden" is defined but holds "initial", which has to count as no value, so that the
  // fallback given in the var() is used.
  const std::map<std::string, std::string> inherited = {
      {"--inherited", "4px"}, {"--hidden", "initial"}, {"--rgb", "1, 2, 3"}};
  // Null stands for an undefined property. Otherwise the pointer leads into the map's own string,
  // so the map has to outlive the lookup and stay unchanged while it is used.
  const CustomPropertyLookup lookup = [&](const std::string& name) -> const char* {
    auto it = inherited.find(name);
    return it == inherited.end() ? nullptr : it->second.c_str();
  };
  // Expected text keeps the order of the declarations. An ordinary property left without a value
  // disappears, while a custom property caught in a cycle, or resting on one, stays as "initial";
  // that is why "self reference" expects "--a:initial" and no width.
  const struct {
    const char* name;
    const char* declarations;
    const char* expected;
  } cases[] = {
      {"inherited value", "width: var(--inherited)", "width:4px"},
      {"fallback", "width: var(--missing, 7px)", "width:7px"},
      {"fallback with commas", "font-family: var(--missing, a, b)",
       "font-family:a, b"},
      {"nested fallback", "width: var(--missing, var(--inherited))",
       "width:4px"},
      {"own property defined later in the block",
       "width: var(--w); --w: calc(var(--inherited) * 2)",
       "width:calc(4px * 2);--w:calc(4px * 2)"},
      {"no value and no fallback drops the declaration",
       "color: red; width: var(--missing); height: 1px", "color:red;height:1px"},
      {"an invalid inherited value is none", "width: var(--hidden, 9px)",
       "width:9px"},
      {"cycle", "--a: var(--b); --b: var(--a); width: var(--a, 3px)",
       "--a:initial;--b:initial;width:3px"},
      {"self reference", "--a: var(--a); width: var(--a)", "--a:initial"},
      {"resting on a cycle", "--a: var(--a); --c: var(--a); height: var(--c, 2px)",
       "--a:initial;--c:initial;height:2px"},
      {"inside functions", "background-color: rgba(var(--rgb), 0.5)",
       "background-color:rgba(1, 2, 3, 0.5)"},
      {"the result is rewritten", "--h: 120; color: hsl(var(--h) 100% 50%)",
       "--h:120;color:rgb(0, 255, 0)"},
      {"math shorthands become longhands",
       "--m: calc(1px + 2px); margin: var(--m) 4px",
       "--m:calc(1px + 2px);margin-top:calc(1px + 2px);margin-right:4px;"
       "margin-bottom:calc(1px + 2px);margin-left:4px"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubstituteCustomProperties(c.declarations, lookup), c.expected)
        << c.name;
  }

  // What the element's later rules set wins over the block's own value
  // where it is used, but the block still sets its own.
  const CustomPropertyLookup cascaded = [](const std::string& name) -> const char* {
    return name == "--gutter" ? "0px" : nullptr;
  };
  // Passing `cascaded` as the third argument splits the two roles: the declaration of --gutter
  // keeps its 24px, while var(--gutter) reads 0px.
  EXPECT_EQ(SubstituteCustomProperties(
                "--gutter: 24px; margin-left: calc(-.5 * var(--gutter))",
                lookup, cascaded),
            "--gutter:24px;margin-left:calc(-.5 * 0px)");
}

// A page using modern values and one spelling the same boxes in plain
// pixels (the viewport is 640x480, the root font 16px).
const ReferencePair kValueReferences[] = {
    {"calc of mixed units in sizes, margins and paddings",
     "<div style='width:400px'><div style='width:calc(100% - 2rem);"
     "margin-left:calc(5% + 2px);padding:calc(1rem / 2) calc(2px * 3);"
     "height:calc(10vh - 8px);background:#2c3e50'></div></div>",
     "<div style='width:400px'><div style='width:368px;margin-left:22px;"
     "padding:8px 6px;height:40px;background:#2c3e50'></div></div>"},
    {"min, max and clamp",
     "<div style='width:min(50%, 200px);height:max(2vh, 30px);"
     "background:#c0392b'></div><div style='width:clamp(100px, 50vw, 250px);"
     "height:10px;background:#16a085'></div>",
     "<div style='width:200px;height:30px;background:#c0392b'></div>"
     "<div style='width:250px;height:10px;background:#16a085'></div>"},
    {"viewport and root units",
     "<div style='width:25vw;height:5vh;background:#8e44ad'></div>"
     "<div style='width:10vmax;height:5vmin;margin-left:2rem;"
     "background:#d35400'></div>",
     "<div style='width:160px;height:24px;background:#8e44ad'></div>"
     "<div style='width:64px;height:24px;margin-left:32px;"
     "background:#d35400'></div>"},
    {"insets of positioned boxes",
     "<div style='position:relative;width:300px;height:200px'>"
     "<div style='position:absolute;left:calc(50% - 20px);"
     "top:calc(25% + 1rem);width:40px;height:40px;background:#27ae60'></div>"
     "</div>",
     "<div style='position:relative;width:300px;height:200px'>"
     "<div style='position:absolute;left:130px;top:66px;width:40px;"
     "height:40px;background:#27ae60'></div></div>"},
    {"custom properties with fallbacks and inheritance",
     "<style>:root{--gap:12px;--tone:#2980b9}.c{--w:calc(var(--gap) * 10)}"
     "</style><div class=c><div style='width:var(--w);"
     "height:var(--missing, 20px);margin-top:var(--gap);"
     "background:var(--tone)'></div></div>",
     "<div style='width:120px;height:20px;margin-top:12px;"
     "background:#2980b9'></div>"},
    {"a cycle falls back",
     "<div style='--a:var(--b);--b:var(--a);width:var(--a, 50px);"
     "height:var(--b, 10px);background:#7f8c8d'></div>",
     "<div style='width:50px;height:10px;background:#7f8c8d'></div>"},
    {"flex and grid read calc",
     "<div style='display:flex;gap:calc(5px * 2);width:300px'>"
     "<div style='flex:0 0 calc(50% - 5px);height:10px;background:#c0392b'>"
     "</div><div style='flex:1;height:10px;background:#2c3e50'></div></div>"
     "<div style='display:grid;grid-template-columns:calc(100px + 10%) 1fr;"
     "width:300px;column-gap:calc(1rem - 6px)'><div style='height:10px;"
     "background:#16a085'></div><div style='height:10px;background:#8e44ad'>"
     "</div></div>",
     "<div style='position:relative;height:20px'>"
     "<div style='position:absolute;left:0;top:0;width:145px;height:10px;"
     "background:#c0392b'></div><div style='position:absolute;left:155px;"
     "top:0;width:145px;height:10px;background:#2c3e50'></div>"
     "<div style='position:absolute;left:0;top:10px;width:130px;height:10px;"
     "background:#16a085'></div><div style='position:absolute;left:140px;"
     "top:10px;width:160px;height:10px;background:#8e44ad'></div></div>"},
    {"font size and line height in calc",
     "<div style='font-size:calc(1rem + 4px);line-height:calc(1em + 10px);"
     "width:calc(10em);background:#f1c40f'>&nbsp;</div>",
     "<div style='font-size:20px;line-height:30px;width:200px;"
     "background:#f1c40f'>&nbsp;</div>"},
};

TEST(StyleValuesTest, PaintsAsPlainLengths) {
  // The references hold the sums worked out by hand. In the 400px box, calc(100% - 2rem) is 400 -
  // 32 = 368 and calc(5% + 2px) is 20 + 2 = 22. In the 300px grid, the first column is 100 + 30 =
  // 130 and the gap 16 - 6 = 10, which leaves 160 for the 1fr column.
  ExpectSamePixels(kValueReferences, std::size(kValueReferences));
}

TEST(StyleValuesTest, IntrinsicKeywordsSizeToTheContent) {
  // The text's widths (all of it, its wider word), measured as inline
  // boxes of the same page.
  const std::string words =
      "<span id=all>hello world</span><br><span id=word>world</span>";
  // The expected width by kind: the whole text on one line, its wider word, the container's width,
  // or a fixed 60px for the case where fit-content is held to its container.
  enum Width { kMax, kMin, kFill, kSixty };
  // The same keyword appears in a wide and a narrow container where that changes the outcome:
  // fit-content takes the text's width in 300px, but in 60px it stops at 60 and wraps to two
  // lines. With min-width:min-content the box already fills its 300px, so the minimum has no
  // effect.
  const struct {
    const char* style;
    int container;
    Width width;
    int lines;
  } cases[] = {
      {"width:max-content", 60, kMax, 1},
      {"width:min-content", 300, kMin, 2},
      {"width:fit-content", 300, kMax, 1},
      {"width:fit-content", 60, kSixty, 2},
      {"min-width:max-content", 60, kMax, 1},
      {"max-width:min-content", 300, kMin, 2},
      {"min-width:min-content", 300, kFill, 1},
      {"width:max-content;padding:0 5px;box-sizing:border-box", 300, kMax, 1},
  };
  for (const auto& c : cases) {
    // The measuring spans come after the container, not inside it, so a 60px container does not
    // wrap them.
    Page page("<div style='width:" + std::to_string(c.container) +
              "px'><div id=e style='" + c.style + "'>hello world</div></div>" +
              words);
    const litehtml::position all = page.Box("all"), word = page.Box("word");
    const litehtml::position e = page.Box("e");
    int want = c.width == kMax ? all.width : c.width == kMin ? word.width
             : c.width == kFill ? c.container : 60;
    // The padding of the border-box case is outside the content's width.
    if (std::string(c.style).find("padding") != std::string::npos) want += 10;
    // Widths may be off by one pixel for rounding. The height is a multiple of the measured single
    // line, so the test does not depend on the metrics of a particular font.
    EXPECT_NEAR(e.width, want, 1) << c.style << " in " << c.container;
    EXPECT_EQ(e.height, c.lines * all.height) << c.style << " in " << c.container;
  }
}

TEST(NestedFlexTest, DeepNestingLaysOutWholeAsBlocksWould) {
  // Neighbouring levels get different backgrounds, so a box that is misplaced in the middle of the
  // nesting shows in the painted comparison even if the leaf ends up in the right place.
  const std::string colours =
      "<style>.l0{background:#fde}.l1{background:#dfe}.l2{background:#def}"
      "#leaf{height:12px;width:40px;background:#c0392b}</style>";
  struct Case {
    const char* name;
    int depth;
    const char* flex_open;
    const char* block_open;
  } cases[] = {
      // Each level grows to fill its row: what blocks do by themselves.
      {"rows 12 deep", 12,
       "<div style='display:flex;padding:3px 2px'><div style='flex:1;padding:1px'",
       "<div style='padding:3px 2px'><div style='padding:1px'"},
      {"rows 28 deep", 28,
       "<div style='display:flex;padding:3px 2px'><div style='flex:1;padding:1px'",
       "<div style='padding:3px 2px'><div style='padding:1px'"},
      {"columns 30 deep", 30,
       "<div style='display:flex;flex-direction:column;padding:2px'",
       "<div style='padding:2px'"},
  };
  for (const Case& c : cases) {
    // The flex case closes twice as many divs for the two-level openers.
    const bool pairs = std::string(c.flex_open).find("><div") != std::string::npos;
    std::string leaf = "<div id=leaf></div>";
    std::string flex = colours + Nested(c.depth, c.flex_open, leaf);
    std::string block = colours + Nested(c.depth, c.block_open, leaf);
    if (pairs) {
      for (int i = 0; i < c.depth; ++i) flex += "</div>";
      for (int i = 0; i < c.depth; ++i) block += "</div>";
    }
    Page page(flex), reference(block);
    litehtml::position got = page.Box("leaf"), want = reference.Box("leaf");
    // Position and width are taken from the block page, while the height is held to the 12px of
    // the stylesheet, so a leaf stretched by its flex parent would fail.
    EXPECT_EQ(got.x, want.x) << c.name;
    EXPECT_EQ(got.y, want.y) << c.name;
    EXPECT_EQ(got.width, want.width) << c.name;
    EXPECT_EQ(got.height, 12) << c.name;
    EXPECT_LE(DifferingPixels(page.Paint(), reference.Paint()), 20) << c.name;
  }

  // Containers as items of containers, each as wide as its content.
  Page rows(colours + Nested(30, "<div style='display:flex;padding:2px 1px'",
                             "<div id=leaf></div>"));
  litehtml::position leaf = rows.Box("leaf");
  // Each of the 30 containers moves the leaf by its own left and top padding: 30 * 1 across and 30
  // * 2 down.
  EXPECT_EQ(leaf.x, 30);
  EXPECT_EQ(leaf.y, 60);
  EXPECT_EQ(leaf.width, 40);
  EXPECT_EQ(leaf.height, 12);
  // Picks the second container, because the outermost one is a block-level box that fills the
  // page. From the second one inwards there are 29 sets of padding, each adding 2px of width and
  // 4px of height, which gives 98 by 128 around the 40 by 12 leaf.
  litehtml::position outer = rows.doc().BorderBox(
      *rows.doc().root()->select_one("body > div > div"));
  EXPECT_EQ(outer.width, 40 + 2 * 29);
  EXPECT_EQ(outer.height, 12 + 4 * 29);
}

}  // namespace
}  // namespace blink
