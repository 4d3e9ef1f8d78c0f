/*
 * Checks srcset and sizes parsing on plain strings, then the choice as a page's scripts see it.
 * The first two tests run tables of cases straight through ParseSrcset and SourceSize. The others
 * load a page through LoaderTest: they serve small images, set the view's size and scale factor,
 * and read back currentSrc or the natural size by script. Images have to be served before the page
 * opens, and loading has to finish before results are read.
 */
#include "blink/renderer/core/html/image_source_selection.h"

#include <string>
#include <vector>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Puts a whole list into one string, so one comparison covers URLs, densities and order. An empty
// list gives "". %g drops trailing zeros, so 2.0 reads "2".
std::string Describe(const std::vector<ImageCandidate>& candidates) {
  std::string out;
  for (const ImageCandidate& c : candidates) {
    if (!out.empty())
      out += " | ";
    char density[32];
    snprintf(density, sizeof(density), "%g", c.density);
    out += c.url + " " + density;
  }
  return out;
}

TEST(ImageSourceSelectionTest, ParsesSrcsetAsBrowsersDo) {
  struct Case {
    const char* srcset;
    const char* parsed;  // At a 400px slot.
  } cases[] = {
      {"a.png", "a.png 1"},
      {"a.png 1x, b.png 2x", "a.png 1 | b.png 2"},
      // A comma inside a run of non-spaces belongs to the URL.
      {"  a.png   1.5x ,b.png, c.png 3x,d.png,e.png",
       "a.png 1.5 | b.png 1 | c.png 3 | d.png,e.png 1"},
      {"s.png 200w, m.png 400w, l.png 800w", "s.png 0.5 | m.png 1 | l.png 2"},
      // Commas inside a URL, a trailing comma ending one.
      {"data:image/png;base64,AAAA 2x, x.png,",
       "data:image/png;base64,AAAA 2 | x.png 1"},
      // Invalid descriptors drop their candidate only.
      {"a.png 2q, b.png 1x 2x, c.png -1x, d.png 1.5w, e.png 100h, f.png 2x",
       "f.png 2"},
      {"a.png 100w 50h, b.png 2x (future)", "a.png 0.25"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The 400px slot turns 100w into 0.25; the 50h beside it changes nothing.
    EXPECT_EQ(Describe(ParseSrcset(c.srcset, 400)), c.parsed) << c.srcset;
  }
}

TEST(ImageSourceSelectionTest, SizesGiveTheSlotWidth) {
  ImageSelectionContext context;
  context.viewport_width = 1000;
  // True for exactly one string, so a case passes only if the condition was cut out of its entry
  // without surrounding spaces.
  context.matches_media = [](const std::string& media) {
    return media == "(min-width: 800px)";
  };
  struct Case {
    const char* sizes;
    double width;
  } cases[] = {
      {"", 1000},
      {"300px", 300},
      {"50vw", 500},
      {"2em", 32},
      {"(max-width: 600px) 100px, (min-width: 800px) 33vw, 200px", 330},
      {"(max-width: 600px) 100px, 200px", 200},
      {"calc(100vw - 10px), 120px", 120},
      {"(min-width: 800px) nonsense, 70px", 70},
  };
  for (const Case& c : cases) {
    // 2em is 2 * 16 = 32, and 33vw of 1000 is 330. The calc() and "nonsense" entries don't parse,
    // so the entry after them decides.
    EXPECT_DOUBLE_EQ(SourceSize(c.sizes, context), c.width) << c.sizes;
  }
}

class ImageSelectionPageTest : public LoaderTest {
 protected:
  // The URL each <img> of the page (in order) chose, relative to the page.
  std::string ChosenAt(float dpr, const std::string& body) {
    // Set before the page opens, so that the images are first chosen with these values.
    frame().View()->SetViewportSize(800, 600);
    frame().View()->SetDeviceScaleFactor(dpr);
    Open(Page(body));
    RunUntilLoaded();
    // The greedy pattern removes everything up to the last slash, leaving the file name.
    return Run(
        "Array.from(document.images, (i) => i.currentSrc.replace(/.*\\//, ''))"
        ".join(' ')");
  }
};

TEST_F(ImageSelectionPageTest, ChoosesTheCandidateForTheWindow) {
  for (const char* name : {"a.png", "b.png", "c.png", "s.png", "m.png", "l.png",
                           "w.webp", "f.png", "p.png", "n.png"}) {
    fetcher().Serve(Url(name), Png(4, 4));
  }
  const std::string kPage =
      "<img src=a.png srcset='b.png 2x, c.png 3x'>"
      "<img srcset='s.png 200w, m.png 400w, l.png 800w' sizes='400px'>"
      "<img srcset='s.png 200w, m.png 400w, l.png 800w' "
      "sizes='(min-width: 700px) 200px, 800px'>"
      "<picture><source srcset=n.png media='(max-width: 100px)'>"
      "<source srcset=x.avif type=image/avif>"
      "<source srcset='w.webp 1x, c.png 2x' type=image/webp>"
      "<img src=f.png></picture>"
      "<picture><img src=p.png srcset='b.png 2x'></picture>"
      "<img src=a.png>";
  // The 400px slot makes m.png 1x. The view is 800 wide, so the third image gets a 200px slot
  // where s.png is 1x. In the first picture, n.png fails on media and x.avif on type, which leaves
  // the webp source.
  EXPECT_EQ(ChosenAt(1, kPage), "a.png m.png s.png w.webp p.png a.png");
  EXPECT_EQ(ChosenAt(2, kPage), "b.png l.png m.png c.png b.png a.png");
  // No candidate is exactly 1.5x, so the next denser one is taken and the result equals that for
  // ratio 2.
  EXPECT_EQ(ChosenAt(1.5, kPage), "b.png l.png m.png c.png b.png a.png");
  // Past the largest density: the largest.
  EXPECT_EQ(ChosenAt(4, kPage), "c.png l.png l.png c.png b.png a.png");
  // The fallback of a parsed <picture> is never fetched.
  EXPECT_EQ(fetcher().RequestCount(Url("f.png")), 0u);
  EXPECT_EQ(fetcher().RequestCount(Url("x.avif")), 0u);
}

TEST_F(ImageSelectionPageTest, ADenseImageHasItsSizeInCssPixels) {
  fetcher().Serve(Url("a.png"), Png(4, 4));
  fetcher().Serve(Url("big.png"), Png(80, 40));
  EXPECT_EQ(ChosenAt(2, "<img id=i src=a.png srcset='big.png 2x'>"), "big.png");
  // 80x40 chosen at 2x gives 40x20, both as natural size and in layout.
  EXPECT_EQ(Run("const i = document.getElementById('i');"
                "i.naturalWidth + 'x' + i.naturalHeight + ' ' +"
                "Math.round(i.getBoundingClientRect().width) + 'x' +"
                "Math.round(i.getBoundingClientRect().height)"),
            "40x20 40x20");
  // A script's change of srcset chooses again.
  Run("i.srcset = 'a.png 2x'");
  RunUntilLoaded();
  // Both src and srcset name a.png now, so the width tells them apart: 4 / 2 = 2 at 2x, where the
  // src at 1x would give 4.
  EXPECT_EQ(Run("i.currentSrc.replace(/.*\\//, '') + ' ' + i.naturalWidth"),
            "a.png 2");
}

TEST_F(ImageSelectionPageTest, AChangedPixelRatioOrWidthChoosesAgain) {
  for (const char* name : {"a.png", "b.png", "s.png", "l.png", "p.png"})
    fetcher().Serve(Url(name), Png(4, 4));
  // 50vw of 800 is a 400px slot, where s.png is 0.25x and l.png 2x. l.png therefore fits ratio 1
  // and still fits ratio 2 below.
  EXPECT_EQ(ChosenAt(1,
                     "<img srcset='a.png 1x, b.png 2x' onload='L(\"a\")'>"
                     "<img srcset='s.png 100w, l.png 800w' sizes='50vw'>"
                     "<img src=p.png onload='L(\"p\")'>"),
            "a.png l.png p.png");
  LocalFrameView& view = *frame().View();
  view.DispatchFrameEvents();
  view.SetDeviceScaleFactor(2);
  view.DispatchFrameEvents();
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(Run("Array.from(document.images, (i) => "
                "i.currentSrc.replace(/.*\\//, '')).join(' ')"),
            "b.png l.png p.png");
  view.SetDeviceScaleFactor(1);
  // 50vw of 150 is a 75px slot, where s.png's 100w is about 1.33x and enough for ratio 1.
  view.SetViewportSize(150, 600);
  view.DispatchFrameEvents();
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(Run("Array.from(document.images, (i) => "
                "i.currentSrc.replace(/.*\\//, '')).join(' ')"),
            "a.png s.png p.png");
  // The plain image loaded once; the chosen ones on each change.
  EXPECT_EQ(fetcher().RequestCount(Url("p.png")), 1u);
  // The middle image has no onload handler, so it puts nothing between the entries of the first
  // image's later loads.
  EXPECT_NE(Log().find("a a"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("p p"), std::string::npos) << Log();
}

}  // namespace
}  // namespace blink
