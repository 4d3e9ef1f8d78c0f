// Smooth scrolling of the viewport and of scroll containers, frame by
// frame: where scrolls are as the frames go, where they end, scrollend.

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/frame/smooth_scroll.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class SmoothScrollTest : public PageTest {
 protected:
  void LoadPage(const std::string& style) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0} #tall{height:3000px}"
         "#box{height:100px;overflow:auto} #inner{height:1000px} #far{margin-top:2000px;height:10px}" +
         style + "</style></head><body><div id=box><div id=inner></div></div>"
         "<div id=tall><div id=far></div></div></body></html>");
    frame().View()->SetViewportSize(800, 600);
    frame().View()->UpdateLayout();
    Run("window.log = []; addEventListener('scrollend', (e) => log.push('end:' + (e.target === document)));"
        "document.getElementById('box').addEventListener('scrollend', () => log.push('box end'));");
  }
  // One frame at `ms`: the frame's events, then its animations.
  void FrameAt(double ms) {
    frame().View()->DispatchFrameEvents();
    frame().ServiceAnimationFrame(ms);
    frame().View()->UpdateLayout();
  }
  int ScrollY() { return std::stoi(Run("scrollY")); }
  int BoxTop() { return std::stoi(Run("document.getElementById('box').scrollTop")); }
};

TEST_F(SmoothScrollTest, EasingAndDuration) {
  const struct {
    double t, eased;
  } cases[] = {{0, 0}, {0.25, 0.0625}, {0.5, 0.5}, {0.75, 0.9375}, {1, 1}, {1.5, 1}, {-1, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.eased, SmoothScroll::Ease(c.t)) << c.t;
  EXPECT_EQ(150, SmoothScroll::DurationMs(1));
  EXPECT_EQ(450, SmoothScroll::DurationMs(100000));
  EXPECT_LT(SmoothScroll::DurationMs(100), SmoothScroll::DurationMs(2000));
}

// Each way of asking for a smooth scroll of the viewport moves it over
// frames to where an instant scroll would put it, then fires scrollend
// once at the document.
TEST_F(SmoothScrollTest, ViewportScrollsOverFrames) {
  const struct {
    const char* style;
    const char* script;
    int end;
  } cases[] = {
      {"", "scrollTo({top: 1000, behavior: 'smooth'})", 1000},
      {"", "scrollBy({top: 700, behavior: 'smooth'})", 700},
      {"html{scroll-behavior:smooth}", "scrollTo(0, 1200)", 1200},
      {"html{scroll-behavior:smooth}", "document.documentElement.scrollTop = 900", 900},
      {"", "scrollTo({top: 100000, behavior: 'smooth'})", 4500},
      {"", "document.getElementById('far').scrollIntoView({behavior: 'smooth'})", 2100},
      {"html{scroll-behavior:smooth}", "document.getElementById('far').scrollIntoView()", 2100},
  };
  for (const auto& c : cases) {
    LoadPage(c.style);
    Run(c.script);
    EXPECT_EQ(0, ScrollY()) << c.script;
    FrameAt(1000);
    FrameAt(1100);
    int middle = ScrollY();
    EXPECT_GT(middle, 0) << c.script;
    EXPECT_LT(middle, c.end) << c.script;
    FrameAt(1200);
    EXPECT_GE(ScrollY(), middle) << c.script;
    FrameAt(1500);
    FrameAt(1516);
    EXPECT_EQ(c.end, ScrollY()) << c.script;
    EXPECT_EQ("end:true", Run("log.join()")) << c.script;
  }
}

TEST_F(SmoothScrollTest, InstantScrollsJumpAndEndAtTheNextFrame) {
  const char* const scripts[] = {
      "scrollTo({top: 800})",
      "scrollTo({top: 800, behavior: 'instant'})",
  };
  for (const char* script : scripts) {
    LoadPage("");
    Run(script);
    EXPECT_EQ(800, ScrollY()) << script;
    EXPECT_EQ("", Run("log.join()")) << script;
    FrameAt(1000);
    EXPECT_EQ("end:true", Run("log.join()")) << script;
  }
  // A page asking for smooth scrolling still jumps for "instant".
  LoadPage("html{scroll-behavior:smooth}");
  Run("scrollTo({top: 800, behavior: 'instant'})");
  EXPECT_EQ(800, ScrollY());
}

TEST_F(SmoothScrollTest, ContainersScrollSmoothlyToo) {
  LoadPage("#box{scroll-behavior:smooth}");
  Run("document.getElementById('box').scrollTop = 400");
  EXPECT_EQ(0, BoxTop());
  FrameAt(1000);
  FrameAt(1100);
  EXPECT_GT(BoxTop(), 0);
  EXPECT_LT(BoxTop(), 400);
  FrameAt(1600);
  FrameAt(1616);
  EXPECT_EQ(400, BoxTop());
  EXPECT_EQ(0, ScrollY());
  EXPECT_EQ("box end", Run("log.join()"));
}

// A new scroll takes over: an instant one stops the smooth one where it
// sends the box; a user's scroll stops it where it is.
TEST_F(SmoothScrollTest, LaterScrollsTakeOver) {
  LoadPage("");
  Run("scrollTo({top: 2000, behavior: 'smooth'})");
  FrameAt(1000);
  FrameAt(1100);
  Run("scrollTo(0, 300)");
  FrameAt(1200);
  FrameAt(1600);
  EXPECT_EQ(300, ScrollY());

  Run("scrollTo({top: 1500, behavior: 'smooth'})");
  FrameAt(2000);
  FrameAt(2100);
  int at = ScrollY();
  ASSERT_TRUE(frame().View()->ScrollForUser(nullptr, 0, 10));
  FrameAt(2200);
  FrameAt(2700);
  EXPECT_EQ(at + 10, ScrollY());
}

}  // namespace
}  // namespace blink
