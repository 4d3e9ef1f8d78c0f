/*
 * Checks animations from the bottom up: easing curves, the timing model, mixing of CSS values,
 * then whole pages driven frame by frame. The first three groups call the functions directly with
 * tables of cases. The page tests load HTML, set the clock by hand through FrameAt and read
 * results back through script or painted pixels. In them a change made by script or style usually
 * needs one frame to take hold before the next one can show movement, so the order and the times
 * of the FrameAt calls are part of what is tested.
 */
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "blink/renderer/core/animation/animation_timing.h"
#include "blink/renderer/core/animation/document_animations.h"
#include "blink/renderer/core/animation/interpolation.h"
#include "blink/renderer/core/animation/timing_function.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// --- easings -----------------------------------------------------------------

TEST(TimingFunctionTest, EasingsMapProgress) {
  // The step cases show how the jump kind changes the divisor. At 0.3 four steps have passed one
  // edge: steps(4) gives 1/4, start adds a jump for 2/4, jump-none spreads over three levels for
  // 1/3, and jump-both over five for 2/5. The curve values are rounded, hence the tolerance of
  // 2e-4 below.
  struct Case {
    const char* easing;
    double t;
    double expected;
  } cases[] = {
      {"linear", 0.3, 0.3},
      {"ease", 0.5, 0.8024},
      {"ease-in", 0.5, 0.3153},
      {"ease-out", 0.5, 0.6847},
      {"ease-in-out", 0.5, 0.5},
      {"ease-in-out", 0.25, 0.129162},
      {"cubic-bezier(0, 0, 1, 1)", 0.7, 0.7},
      {"cubic-bezier(0.5, -0.5, 0.5, 1.5)", 0.1, -0.070756},
      {"steps(4)", 0.3, 0.25},
      {"steps(4, end)", 0.99, 0.75},
      {"steps(4, start)", 0.3, 0.5},
      {"steps(4, jump-none)", 0.3, 1.0 / 3},
      {"steps(4, jump-both)", 0.3, 0.4},
      {"step-end", 0.99, 0},
      {"step-start", 0.01, 1},
      {"linear(0, 0.25 75%, 1)", 0.5, 0.25 * 0.5 / 0.75},
      {"linear(0, 0.25 75%, 1)", 0.875, 0.625},
      {"linear(0, 1 50% 75%, 0)", 0.6, 1},
      {"linear(0, 0.5, 1)", 0.25, 0.25},
  };
  for (const Case& c : cases) {
    std::optional<TimingFunction> f = TimingFunction::Parse(c.easing);
    // Stops the test here, as the next line dereferences the optional.
    ASSERT_TRUE(f) << c.easing;
    EXPECT_NEAR(f->Evaluate(c.t), c.expected, 2e-4) << c.easing << " at " << c.t;
  }
  // Among these are a control point with x outside 0..1, a curve with three numbers instead of
  // four, a jump-none that would leave no interval between its levels, and a linear() with a
  // single point.
  for (const char* bad : {"cubic-bezier(2, 0, 1, 1)", "cubic-bezier(0, 0, 1)",
                          "steps(0)", "steps(1, jump-none)", "steps(2, middle)",
                          "linear(1)", "bounce", ""}) {
    EXPECT_FALSE(TimingFunction::Parse(bad)) << bad;
  }
  // A jump at the start waits in the before phase.
  EXPECT_EQ(TimingFunction::Parse("steps(1, start)")->Evaluate(0, true), 0);
  // The same input without the flag has already jumped; only the flag tells the two sides of the
  // edge apart.
  EXPECT_EQ(TimingFunction::Parse("steps(1, start)")->Evaluate(0, false), 1);
}

// --- the timing model ----------------------------------------------------------

struct TimingCase {
  // Printed when a case fails, since the numbers alone do not tell which row it was.
  const char* label;
  double delay;
  double iterations;
  PlaybackDirection direction;
  FillMode fill;
  double local_time;
  // NaN: no value.
  double progress;
  // Compared only in rows that expect a value; the loop moves on before this check when progress
  // is NaN.
  double iteration;
};

TEST(AnimationTimingTest, ProgressForTimesDirectionsAndFills) {
  using D = PlaybackDirection;
  using F = FillMode;
  // NaN marks the absence of a value because 0 is a real progress, as in the rows filled
  // backwards.
  const double kNone = std::nan("");
  // With a duration of 1000, "end of two alternating" is clamped to active time 2000: position 2
  // becomes the end of iteration 1, which runs backwards, so progress is 0. "Half iterations"
  // stops at position 1.5, which is progress 0.5 in iteration 1.
  const TimingCase cases[] = {
      {"halfway", 0, 1, D::kNormal, F::kNone, 500, 0.5, 0},
      {"in the delay", 500, 1, D::kNormal, F::kNone, 250, kNone, 0},
      {"delay filled backwards", 500, 1, D::kNormal, F::kBackwards, 250, 0, 0},
      {"delay filled both", 500, 1, D::kNormal, F::kBoth, 250, 0, 0},
      {"delay, forwards only", 500, 1, D::kNormal, F::kForwards, 250, kNone, 0},
      {"after, no fill", 0, 1, D::kNormal, F::kNone, 1500, kNone, 0},
      {"after, forwards", 0, 1, D::kNormal, F::kForwards, 1500, 1, 0},
      {"after, auto is none", 0, 1, D::kNormal, F::kAuto, 1500, kNone, 0},
      {"reverse", 0, 1, D::kReverse, F::kNone, 250, 0.75, 0},
      {"second iteration", 0, 3, D::kNormal, F::kNone, 1250, 0.25, 1},
      {"alternate, second", 0, 2, D::kAlternate, F::kNone, 1250, 0.75, 1},
      {"alternate, first", 0, 2, D::kAlternate, F::kNone, 250, 0.25, 0},
      {"alternate-reverse, first", 0, 2, D::kAlternateReverse, F::kNone, 250,
       0.75, 0},
      {"alternate-reverse, second", 0, 2, D::kAlternateReverse, F::kNone, 1250,
       0.25, 1},
      {"end of two, forwards", 0, 2, D::kNormal, F::kForwards, 2000, 1, 1},
      {"end of two alternating", 0, 2, D::kAlternate, F::kForwards, 3000, 0, 1},
      {"half iterations", 0, 1.5, D::kNormal, F::kForwards, 5000, 0.5, 1},
      {"zero iterations filled", 0, 0, D::kNormal, F::kBoth, 10, 0, 0},
  };
  for (const TimingCase& c : cases) {
    // A fresh Timing for each row keeps the default easing and iteration start, so the expected
    // numbers are the plain directed progress.
    Timing timing;
    timing.duration = 1000;
    timing.delay = c.delay;
    timing.iterations = c.iterations;
    timing.direction = c.direction;
    timing.fill = c.fill;
    ComputedTiming t = ComputeTiming(timing, c.local_time);
    if (std::isnan(c.progress)) {
      EXPECT_FALSE(t.progress) << c.label;
      continue;
    }
    ASSERT_TRUE(t.progress) << c.label;
    EXPECT_NEAR(*t.progress, c.progress, 1e-9) << c.label;
    EXPECT_EQ(t.current_iteration, c.iteration) << c.label;
  }
  // The effect's easing applies within each iteration.
  Timing eased;
  eased.duration = 1000;
  eased.iterations = 2;
  eased.easing = *TimingFunction::Parse("steps(2)");
  // 1400 is 0.4 into the second iteration, before the step at one half, so the result is 0; 1600
  // is 0.6 into it and past that step. Easing the whole 2000 instead would give 0.5 for both.
  EXPECT_EQ(*ComputeTiming(eased, 1400).progress, 0);
  EXPECT_EQ(*ComputeTiming(eased, 1600).progress, 0.5);
  // Not playing: no phase to speak of, no value.
  EXPECT_FALSE(ComputeTiming(eased, std::nullopt).progress);
}

TEST(AnimationTimingTest, KeyframeOffsetsAndSampling) {
  // Only the third keyframe has an offset, so the ends must become 0 and 1 and the second must be
  // spaced between its neighbours, at half of 0.8.
  std::vector<Keyframe> frames(4);
  frames[0].values = {{"left", "0px"}};
  frames[1].values = {{"left", "10px"}};
  frames[2].offset = 0.8;
  frames[2].values = {{"left", "80px"}};
  frames[3].values = {{"left", "100px"}};
  ASSERT_TRUE(ComputeKeyframeOffsets(&frames));
  EXPECT_DOUBLE_EQ(*frames[0].offset, 0);
  EXPECT_DOUBLE_EQ(*frames[1].offset, 0.4);
  EXPECT_DOUBLE_EQ(*frames[3].offset, 1);
  // The keyframes cover both 0 and 1 by now, so the underlying value given here is not asked for.
  auto sample = [&](double p) {
    std::vector<std::pair<std::string, std::string>> out;
    SampleKeyframes(frames, p, [](const std::string&) { return "0px"; }, {}, &out);
    return out.empty() ? std::string("-") : out[0].second;
  };
  EXPECT_EQ(sample(0.2), "5px");
  EXPECT_EQ(sample(0.6), "45px");
  EXPECT_EQ(sample(0.9), "90px");
  // Past the ends the outer segments go on (overshooting easings).
  EXPECT_EQ(sample(1.2), "120px");
  // Half a segment before the start, at 10px per segment. The line above goes two lengths of the
  // last segment from 80px, at 20px each.
  EXPECT_EQ(sample(-0.2), "-5px");

  // A property missing at an end takes its value without the effect.
  std::vector<Keyframe> partial(1);
  // Underlying keyframes of 1 are added at offsets 0 and 1, so 0.75 lies halfway from the 0 in the
  // middle back up to 1.
  partial[0].offset = 0.5;
  partial[0].values = {{"opacity", "0"}};
  std::vector<std::pair<std::string, std::string>> out;
  SampleKeyframes(partial, 0.75, [](const std::string&) { return "1"; }, {}, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].second, "0.5");

  // Both offsets are in range, so it is the order alone that makes this fail: 0.2 comes after 0.6.
  std::vector<Keyframe> backwards(2);
  backwards[0].offset = 0.6;
  backwards[1].offset = 0.2;
  EXPECT_FALSE(ComputeKeyframeOffsets(&backwards));
}

// --- interpolation --------------------------------------------------------------

TEST(InterpolationTest, ValuesBetweenKeyframes) {
  // Pairs that cannot be mixed, such as 10px with 50%, switch over at the middle. Width running on
  // past 0px is held at 0px, and opacity at 1. Visibility stays visible at any point strictly
  // between its ends, and z-index 2.5 rounds to 3.
  struct Case {
    const char* property;
    const char* from;
    const char* to;
    double t;
    const char* expected;
  } cases[] = {
      {"left", "0px", "100px", 0.25, "25px"},
      {"left", "0", "100px", 0.5, "50px"},
      {"width", "10%", "50%", 0.5, "30%"},
      {"width", "10px", "50%", 0.4, "10px"},
      {"width", "10px", "50%", 0.6, "50%"},
      {"width", "100px", "0px", 1.5, "0px"},
      {"opacity", "0", "1", 0.3, "0.3"},
      {"opacity", "0", "1", 1.5, "1"},
      {"margin", "0px 10px", "20px 30px", 0.5, "10px 20px"},
      {"font-size", "1em", "2em", 0.5, "24px"},
      {"color", "red", "blue", 0.5, "rgb(128, 0, 128)"},
      {"color", "#ff0000", "rgb(0, 0, 255)", 0.25, "rgb(191, 0, 64)"},
      // Premultiplied: a fade from transparent red keeps the blue pure.
      {"background-color", "rgba(255, 0, 0, 0)", "blue", 0.5,
       "rgba(0, 0, 255, 0.5)"},
      {"background-color", "transparent", "hsl(120, 100%, 50%)", 0.5,
       "rgba(0, 255, 0, 0.5)"},
      {"transform", "translateX(0px)", "translateX(100px)", 0.5,
       "translate(50px, 0px)"},
      {"transform", "none", "rotate(90deg)", 0.5, "rotate(45deg)"},
      {"transform", "rotate(0turn) scale(1)", "rotate(0.5turn) scale(3)", 0.5,
       "rotate(90deg) scale(2, 2)"},
      {"transform", "translateX(10px)", "scale(2)", 0.5,
       "matrix(1.5, 0, 0, 1.5, 5, 0)"},
      {"transform", "rotate(0deg)", "matrix(0, 1, -1, 0, 0, 0)", 0.5,
       "matrix(0.707107, 0.707107, -0.707107, 0.707107, 0, 0)"},
      {"transform", "translateX(50%)", "scale(2)", 0.4, "translateX(50%)"},
      {"visibility", "visible", "hidden", 0.9, "visible"},
      {"visibility", "visible", "hidden", 1, "hidden"},
      {"visibility", "hidden", "visible", 0.1, "visible"},
      {"visibility", "hidden", "visible", 0, "hidden"},
      {"display", "block", "none", 0.4, "block"},
      {"display", "block", "none", 0.6, "none"},
      {"z-index", "1", "4", 0.5, "3"},
      {"box-shadow", "0px 0px 0px red", "10px 10px 4px blue", 0.5,
       "5px 5px 2px rgb(128, 0, 128)"},
  };
  for (const Case& c : cases) {
    // The results are compared as text, so the way numbers and colours are written out is tested
    // too. The default context must make 1em 16px for the font-size row to give 24px.
    EXPECT_EQ(InterpolateCssValue(c.property, c.from, c.to, c.t, {}), c.expected)
        << c.property << ": " << c.from << " -> " << c.to << " at " << c.t;
  }
}

// --- pages ------------------------------------------------------------------------

class AnimationPageTest : public PageTest {
 protected:
  LocalFrameView& view() { return *frame().View(); }

  // Ready for scripts and frames on return. The layout comes before the tests' first frame, so
  // animations from the page's own styles are there for that frame to start. The size matches the
  // surfaces the tests paint on.
  void LoadPage(const std::string& html) {
    Load(html);
    view().SetViewportSize(400, 300);
    view().UpdateLayout();
    // Read anew for each page, as FrameAt counts its times from here.
    origin_ = view().Animations()->origin_ms();
    // Lets the scripts below name elements by id, as in a.animate(...). Elements added after
    // loading are not covered.
    Run("for (const e of document.querySelectorAll('[id]')) window[e.id] = e");
  }
  // A frame `ms` after the timeline's origin, styled and laid out.
  void FrameAt(double ms) {
    // The tick comes first and the styling second, so an animation or a pause that this styling
    // brings about has to wait for the next FrameAt to take hold.
    view().TickAnimations(origin_ + ms);
    view().UpdateLayout();
  }
  std::string Style(const std::string& id, const std::string& property) {
    // Goes through script, so it reads what a page would see, with styles brought up to date. The
    // id and property are pasted between single quotes and must not contain any.
    return Run("getComputedStyle(document.getElementById('" + id +
               "')).getPropertyValue('" + property + "')");
  }
  // Paints the whole view for one pixel and returns it as 0xRRGGBB.
  uint32_t Pixel(int x, int y) {
    view().UpdateLayout();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
    cairo_t* cr = cairo_create(s);
    // A new cairo surface is not white; with this ground, spots the page leaves unpainted read as
    // 0xffffff.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    view().Paint(cr, litehtml::position(0, 0, 400, 300));
    cairo_destroy(cr);
    // Cairo asks for a flush before the pixels are read directly.
    cairo_surface_flush(s);
    // The stride is in bytes and may exceed the row's width, so the row is found in bytes and only
    // then the column in 32-bit pixels. The value is copied out before the surface and its data
    // go.
    uint32_t p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                             y * cairo_image_surface_get_stride(s))[x];
    cairo_surface_destroy(s);
    // The upper byte is unused in RGB24 and may hold anything.
    return p & 0xffffff;
  }

  double origin_ = 0;
};

// The capital word is a placeholder for SlidePage. The rule sets no left of its own, so "auto" in
// the tests means the animation gives no value.
constexpr char kSlide[] =
    "<style>@keyframes slide { from { left: 0px } to { left: 100px } }"
    "#a { position: absolute; top: 0; ANIMATION }</style><div id=a>x</div>";

std::string SlidePage(const std::string& animation) {
  std::string page = kSlide;
  // 9 is the length of the placeholder, and the search heeds case, so "animation" in lower case
  // would not be found.
  page.replace(page.find("ANIMATION"), 9, "animation: " + animation);
  return page;
}

TEST_F(AnimationPageTest, CssAnimationValuesAtTimes) {
  // The alternating row at 1250 is a quarter into its second, backward iteration, hence 75px. The
  // reversed one at 5250 is a quarter into its sixth, also 75px. A delay of -500ms starts halfway
  // through, at 50px.
  struct Case {
    const char* animation;
    double ms;  // after the first frame
    const char* left;
  } cases[] = {
      {"slide 1s linear", 0, "0px"},
      {"slide 1s linear", 250, "25px"},
      {"slide 1s linear", 1500, "auto"},
      {"slide 1s linear forwards", 1500, "100px"},
      {"slide 1s linear 500ms", 250, "auto"},
      {"slide 1s linear 500ms backwards", 250, "0px"},
      {"slide 1s linear 500ms", 750, "25px"},
      {"slide 1s linear 2 alternate", 1250, "75px"},
      {"slide 1s linear infinite reverse", 5250, "75px"},
      {"slide 1s steps(4)", 300, "25px"},
      {"slide 1s ease-in-out", 250, "12.9162px"},
      {"slide 1s linear paused", 600, "0px"},
      {"slide 1s linear -500ms", 0, "50px"},
  };
  for (const Case& c : cases) {
    LoadPage(SlidePage(c.animation));
    // The first frame starts the animation, so c.ms counts from there and not from the timeline's
    // origin.
    FrameAt(1000);
    FrameAt(1000 + c.ms);
    EXPECT_EQ(Style("a", "left"), c.left) << c.animation << " at " << c.ms;
  }
}

TEST_F(AnimationPageTest, LonghandsKeyframeEasingsAndPlayState) {
  LoadPage(
      "<style>@keyframes grow { 0% { width: 0px; animation-timing-function: "
      "steps(2) } 50% { width: 100px } 100% { width: 200px } }"
      "#a { animation-name: grow; animation-duration: 2s;"
      " animation-timing-function: linear; animation-fill-mode: both }</style>"
      "<div id=a></div>");
  FrameAt(100);
  // 400 of 2000 is progress 0.2, which is 0.4 of the first segment and still before the step at
  // one half. At 600 it is 0.6 of the segment, one step up, for 50px.
  FrameAt(100 + 400);
  // The first keyframe's own easing: steps(2) over its interval.
  EXPECT_EQ(Style("a", "width"), "0px");
  FrameAt(100 + 600);
  EXPECT_EQ(Style("a", "width"), "50px");
  FrameAt(100 + 1500);
  EXPECT_EQ(Style("a", "width"), "150px");
  // Paused by style: from the next frame on it stays where it was.
  Run("a.style.animationPlayState = 'paused'");
  // This frame's styling sees the new play state, and the one at 1550 makes the pause take hold.
  // That is why the width rests at 155px and not at 150px.
  FrameAt(100 + 1500);
  FrameAt(100 + 1550);
  FrameAt(100 + 1800);
  EXPECT_EQ(Style("a", "width"), "155px");
  EXPECT_EQ(Run("a.getAnimations()[0].playState"), "paused");
  Run("a.style.animationPlayState = 'running'");
  // Resuming takes two frames as well: the styling here asks for play and the frame at 1900 starts
  // it from 1550. By 1950 the time is 1600, which is 160px.
  FrameAt(100 + 1850);
  FrameAt(100 + 1900);
  FrameAt(100 + 1950);
  EXPECT_EQ(Style("a", "width"), "160px");
  // Filled forwards after its end.
  FrameAt(100 + 5000);
  EXPECT_EQ(Style("a", "width"), "200px");
}

TEST_F(AnimationPageTest, OpacityAndTransformReadBackMidway) {
  LoadPage(
      "<style>@keyframes fade { from { opacity: 0; transform: translateX(0px) "
      "rotate(0deg) } to { opacity: 1; transform: translateX(80px) "
      "rotate(90deg) } } #a { animation: fade 1s linear }</style>"
      "<div id=a>x</div>");
  FrameAt(0);
  FrameAt(250);
  EXPECT_EQ(Style("a", "opacity"), "0.25");
  // A quarter of the way is 20px and 22.5 degrees, whose cosine and sine are 0.92388 and 0.382683.
  // The computed value is one matrix, not the list of functions.
  EXPECT_EQ(Style("a", "transform"), "matrix(0.92388, 0.382683, -0.382683, 0.92388, 20, 0)");
}

TEST_F(AnimationPageTest, TransitionsRunBetweenStylesWithEvents) {
  LoadPage(
      "<style>#b { position: absolute; left: 0px; transition: left 1s linear }"
      "#b.moved { left: 100px }</style><div id=b>x</div>"
      "<script></script>");
  Run("window.log = []; for (const t of ['transitionrun', 'transitionstart', "
      "'transitionend', 'transitioncancel']) b.addEventListener(t, e => "
      "log.push(e.type + ':' + e.propertyName + ':' + e.elapsedTime))");
  // Settles the style at 0px first, so that the class change below has something to move from.
  FrameAt(0);
  Run("b.className = 'moved'");
  // The change shows its start at once.
  EXPECT_EQ(Style("b", "left"), "0px");
  // The transition starts with this frame, not at 0, so at 600 it has run for 500 and stands at
  // 50px.
  FrameAt(100);
  FrameAt(600);
  EXPECT_EQ(Style("b", "left"), "50px");
  EXPECT_EQ(Run("log.join()"), "transitionrun:left:0,transitionstart:left:0");
  // It ended at 1100. The end event reports 1 second, the length of the transition, and not the
  // 1.1 seconds that have passed at this frame.
  FrameAt(1200);
  EXPECT_EQ(Style("b", "left"), "100px");
  EXPECT_EQ(Run("log.join()"),
            "transitionrun:left:0,transitionstart:left:0,transitionend:left:1");

  // Changed back halfway: the old one is cancelled and the new one starts
  // where it got to.
  Run("log = []; b.className = ''");
  // Three frames again: this one's styling creates the way back, the one at 1400 starts it, and at
  // 1900 it is halfway.
  FrameAt(1300);
  FrameAt(1400);
  FrameAt(1900);
  EXPECT_EQ(Style("b", "left"), "50px");
  Run("b.className = 'moved'");
  // The tick takes the old transition to 600ms, or 40px, before the styling replaces it. This
  // gives both the 0.6 in its cancel event and the new start.
  FrameAt(2000);
  FrameAt(2100);
  FrameAt(2600);
  EXPECT_EQ(Run("log.join()"),
            "transitionrun:left:0,transitionstart:left:0,transitioncancel:left:0.6,"
            "transitionrun:left:0,transitionstart:left:0");
  // From the 40px it had got to, half of the way to 100px.
  EXPECT_EQ(Style("b", "left"), "70px");
}

TEST_F(AnimationPageTest, AnimationEventsInOrder) {
  LoadPage(
      "<style>@keyframes slide { from { left: 0px } to { left: 100px } }"
      "#a { position: absolute; animation: slide 1s linear 200ms 2 }"
      "#a.off { animation: none }</style><div id=a>x</div>");
  Run("window.log = []; for (const t of ['animationstart', "
      "'animationiteration', 'animationend', 'animationcancel']) "
      "a.addEventListener(t, e => log.push(e.type + ':' + e.animationName + "
      "':' + e.elapsedTime))");
  FrameAt(0);
  // Still within the delay of 200ms, so no event is due.
  FrameAt(100);
  EXPECT_EQ(Run("log.join()"), "");
  // The play is already 100ms old here, yet the event reports 0: elapsed times mark the boundary
  // that was crossed and leave out the delay. Likewise 1300 and 2300 report 1 and 2.
  FrameAt(300);
  FrameAt(1300);
  FrameAt(2300);
  EXPECT_EQ(Run("log.join()"),
            "animationstart:slide:0,animationiteration:slide:1,"
            "animationend:slide:2");
  // One removed while it runs is cancelled.
  Run("log = []; a.className = 'x'");
  Run("document.head.insertAdjacentHTML('beforeend', '<style>@keyframes "
      "slide2 { to { left: 50px } } #a.x { animation: slide2 1s linear }</style>')");
  // Styling creates slide2 here and the frame at 2500 starts it. The styling at 2600 then cancels
  // it 100ms in, and the frame at 2700 delivers the event with 0.1.
  FrameAt(2400);
  FrameAt(2500);
  Run("a.className = 'off'");
  FrameAt(2600);
  FrameAt(2700);
  EXPECT_EQ(Run("log.join()"), "animationstart:slide2:0,animationcancel:slide2:0.1");
  EXPECT_EQ(Run("a.getAnimations().length"), "0");
}

TEST_F(AnimationPageTest, ElementAnimatePlaysPausesSeeksAndFinishes) {
  LoadPage("<div id=a style='position: absolute'>x</div>");
  Run("window.anim = a.animate([{left: '0px'}, {left: '200px'}], "
      "{duration: 1000, easing: 'linear', fill: 'forwards', id: 'move'})");
  // The state is already running while the start is still pending, and the first value shows
  // before any frame.
  EXPECT_EQ(Run("anim.playState + ' ' + anim.pending + ' ' + anim.id"),
            "running true move");
  EXPECT_EQ(Style("a", "left"), "0px");
  FrameAt(0);
  EXPECT_EQ(Run("anim.pending + ' ' + anim.startTime"), "false 0");
  FrameAt(250);
  EXPECT_EQ(Style("a", "left"), "50px");
  EXPECT_EQ(Run("anim.currentTime"), "250");

  Run("anim.pause()");
  // The state changes at once, but the time runs on until the next frame makes the pause take
  // hold, at 300. The frame at 700 then moves nothing.
  EXPECT_EQ(Run("anim.playState"), "paused");
  FrameAt(300);
  FrameAt(700);
  EXPECT_EQ(Run("anim.currentTime"), "300");
  EXPECT_EQ(Style("a", "left"), "60px");

  Run("anim.currentTime = 750");
  EXPECT_EQ(Style("a", "left"), "150px");
  Run("anim.play()");
  // Play takes hold here with the time at 750, so 850 brings it to 800, or 160px.
  FrameAt(800);
  FrameAt(850);
  EXPECT_EQ(Style("a", "left"), "160px");

  Run("anim.playbackRate = 2");
  // The time stays at 800 when the rate changes and only then runs twice as fast: 50ms on the
  // timeline add 100, for 900 and 180px.
  FrameAt(900);
  EXPECT_EQ(Style("a", "left"), "180px");

  Run("window.done = []; anim.onfinish = e => done.push('event ' + e.currentTime);"
      "anim.finished.then(x => done.push('promise ' + (x === anim)))");
  Run("anim.finish()");
  EXPECT_EQ(Run("anim.playState"), "finished");
  // The frame brings the finished state up to date, and running the tasks lets script hear of it
  // before the log is read.
  FrameAt(950);
  RunTasksFor(0);
  // The promise settles first, the event follows.
  EXPECT_EQ(Run("done.join()"), "promise true,event 1000");
  EXPECT_EQ(Style("a", "left"), "200px");

  // Reversed from its end it plays back to the start.
  Run("anim.playbackRate = 1; anim.reverse()");
  // The way back starts here from 1000 at rate -1, so 250ms later the time is 750 and the value
  // 150px.
  FrameAt(1000);
  FrameAt(1250);
  EXPECT_EQ(Style("a", "left"), "150px");
  EXPECT_EQ(Run("anim.playbackRate"), "-1");

  Run("anim.cancel()");
  EXPECT_EQ(Run("anim.playState + ' ' + anim.currentTime"), "idle null");
  // Even with a forwards fill, an idle animation gives no value, and the inline style sets no
  // left.
  EXPECT_EQ(Style("a", "left"), "auto");
}

TEST_F(AnimationPageTest, ElementAnimateKeyframeFormsOptionsAndErrors) {
  LoadPage("<div id=a style='position: absolute; left: 10px'>x</div><div id=b></div>");
  // In the row with offset 0.25, half of the time is a third of the way from 0.25 to 1, so 100px
  // has fallen to 66.6667px. The lone keyframe starts at the inline 10px and is halfway to 110px.
  struct Case {
    const char* script;
    double at;
    const char* property;
    const char* expected;
  } cases[] = {
      // Object form, the value lists spaced evenly per property.
      {"a.animate({opacity: [0, 1], left: ['0px', '40px', '100px']}, 1000)", 250,
       "left", "20px"},
      {"a.animate({opacity: [0, 1], left: ['0px', '40px', '100px']}, 1000)", 250,
       "opacity", "0.25"},
      // One keyframe: from the value the element has without it.
      {"a.animate({left: '110px'}, {duration: 1000})", 500, "left", "60px"},
      {"a.animate([{left: '0px'}, {left: '100px', offset: 0.25}, {left: '0px'}], 1000)",
       500, "left", "66.6667px"},
      {"a.animate([{left: '0px', easing: 'steps(2)'}, {left: '100px'}], 1000)", 400,
       "left", "0px"},
      {"a.animate([{left: '0px'}, {left: '100px'}], {duration: 1000, delay: 500,"
       " fill: 'backwards'})", 200, "left", "0px"},
      {"a.animate([{left: '0px'}, {left: '100px'}], {duration: 500, iterations: 3,"
       " direction: 'alternate'})", 750, "left", "50px"},
      {"a.animate([{backgroundColor: 'red'}, {backgroundColor: 'blue'}], 1000)", 500,
       "background-color", "rgb(128, 0, 128)"},
  };
  for (const Case& c : cases) {
    // A fresh page for each case, so that animations from an earlier row do not add to this one.
    LoadPage("<div id=a style='position: absolute; left: 10px'>x</div>");
    Run(c.script);
    FrameAt(0);
    FrameAt(c.at);
    EXPECT_EQ(Style("a", c.property), c.expected) << c.script;
  }
  // Bad offsets have two messages although ComputeKeyframeOffsets gives false for both kinds, so
  // the two are told apart outside it. In the last row animate() itself must succeed and only
  // finish() throws.
  struct Error {
    const char* script;
    const char* message;
  } errors[] = {
      {"a.animate([{left: '0px'}], {easing: 'wobble'})",
       "TypeError: Failed to execute 'animate' on 'Element': 'wobble' is not a "
       "valid value for easing"},
      {"a.animate([{left: '0px', offset: 0.7}, {left: '1px', offset: 0.2}])",
       "TypeError: Failed to execute 'animate' on 'Element': Offsets must be "
       "monotonically non-decreasing."},
      {"a.animate([{left: '0px', offset: 2}])",
       "TypeError: Failed to execute 'animate' on 'Element': Offsets must be "
       "null or in the range [0,1]."},
      {"a.animate([], {duration: -1})",
       "TypeError: Failed to execute 'animate' on 'Element': duration must be "
       "non-negative or auto."},
      {"a.animate([], {fill: 'sideways'})",
       "TypeError: Failed to execute 'animate' on 'Element': The provided value "
       "'sideways' is not a valid enum value of type FillMode."},
      {"a.animate([], {duration: Infinity}).finish()",
       "InvalidStateError: Failed to execute 'finish' on 'Animation': Cannot "
       "finish Animation with an infinite target effect end."},
  };
  for (const Error& e : errors) {
    // The value of the try block is the result, so a script that fails to throw shows up as 'no
    // error' in the comparison.
    EXPECT_EQ(Run("try { " + std::string(e.script) +
                  "; 'no error' } catch (x) { x.name + ': ' + x.message }"),
              e.message)
        << e.script;
  }
}

TEST_F(AnimationPageTest, GetAnimationsListsWhatPlaysInOrder) {
  LoadPage(
      "<style>@keyframes k { to { opacity: 0 } } #p { animation: k 1s }"
      "#c { transition: opacity 1s }</style>"
      "<div id=p><div id=c></div></div>");
  FrameAt(0);
  // The style change makes a transition on the child and animate() a script animation, which gives
  // three kinds on two elements.
  Run("c.style.opacity = '0.5'; window.s = c.animate({left: ['0px', '1px']}, 1000)");
  EXPECT_EQ(Run("p.getAnimations().map(a => a.animationName).join()"), "k");
  // The expected order goes by kind: the child's transition comes before the parent's CSS
  // animation, and the script animation is last. The || chain names each by the first property it
  // has.
  EXPECT_EQ(Run("p.getAnimations({subtree: true}).map(a => a.animationName || "
                "a.transitionProperty || a.id || 'script').join()"),
            "opacity,k,script");
  EXPECT_EQ(Run("document.getAnimations().length"), "3");
  // The list must hand out the same object animate() returned, not a new wrapper.
  EXPECT_EQ(Run("c.getAnimations()[1] === s"), "true");
  EXPECT_EQ(Run("typeof document.timeline.currentTime + ' ' + "
                "(document.timeline === document.timeline)"),
            "number true");
  // Once over, a script animation without fill is no longer listed.
  FrameAt(100);
  // Both of the child's animations started at 100 and last a second, so both are over by now, the
  // transition included.
  FrameAt(1200);
  EXPECT_EQ(Run("c.getAnimations().length"), "0");
}

TEST_F(AnimationPageTest, AnimatedBackgroundPaintsBetweenColours) {
  LoadPage(
      "<style>body { margin: 0 } @keyframes tint { from { background-color: "
      "rgb(255, 0, 0) } to { background-color: rgb(0, 0, 255) } }"
      "#a { width: 100px; height: 50px; animation: tint 1s linear }</style>"
      "<div id=a></div>");
  FrameAt(0);
  EXPECT_EQ(Pixel(50, 25), 0xff0000u);
  FrameAt(500);
  // Half of 255 is 127.5, which rounds up to 0x80 in both red and blue.
  EXPECT_EQ(Pixel(50, 25), 0x800080u);
  // Exactly at the end, which already counts as after when playing forwards; without a fill the
  // colour goes.
  FrameAt(1000);
  // Over: the box has no background of its own.
  EXPECT_EQ(Pixel(50, 25), 0xffffffu);
}

TEST_F(AnimationPageTest, AnimatedValuesDoNotShowInTheStyleAttribute) {
  LoadPage("<div id=a style='color: red'>x</div>");
  Run("a.animate({color: ['blue', 'green']}, 1000)");
  FrameAt(0);
  FrameAt(500);
  EXPECT_EQ(Run("a.getAttribute('style') + ' ' + a.style.color"), "color: red red");
  // The mixed colour is left open here; it only has to differ from the red of the attribute.
  EXPECT_NE(Style("a", "color"), "rgb(255, 0, 0)");
}

TEST_F(AnimationPageTest, FramesAreAskedForOnlyWhileSomethingPlays) {
  LoadPage("<div id=a style='position: absolute'>x</div>");
  Run("a.animate({left: ['0px', '10px']}, 100)");
  FrameAt(0);
  // Taken once the animation has started, so the increase below comes from it playing on.
  int before = client().animation_frame_requests;
  FrameAt(50);
  EXPECT_GT(client().animation_frame_requests, before);
  FrameAt(200);
  // Taken after the frame that finds the animation over, since that frame may still ask for one
  // itself. The next one must not.
  before = client().animation_frame_requests;
  FrameAt(300);
  EXPECT_EQ(client().animation_frame_requests, before);
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// A page caught halfway through its animations and transitions paints
// what a page with the halfway values written out paints.
TEST_F(AnimationPageTest, PageHalfwayPaintsLikeItsReference) {
  // At 500ms the bar is halfway, at left 100px and width 80px. The tint lasts 2s and is at a
  // quarter, rgb(191, 0, 64) on text of rgb(64, 64, 64), and the transition is at rgb(100, 100,
  // 0).
  const char kAnimated[] =
      "<style>body { margin: 0; font: 16px sans-serif }"
      "@keyframes move { from { left: 0px; width: 40px } to { left: 200px; "
      "width: 120px } }"
      "@keyframes tint { from { background-color: rgb(255, 0, 0); color: "
      "rgb(0, 0, 0) } to { background-color: rgb(0, 0, 255); color: rgb(255, "
      "255, 255) } }"
      ".bar { position: absolute; height: 30px; background: #2a2 }"
      "#a { top: 10px; animation: move 1s linear }"
      "#b { top: 60px; left: 20px; width: 200px; height: 40px; padding: 4px;"
      " animation: tint 2s linear }"
      "#c { position: absolute; top: 130px; left: 10px; width: 50px; height: "
      "50px; background: rgb(0, 0, 0); transition: background-color 1s linear }"
      "#c.lit { background-color: rgb(200, 200, 0) }</style>"
      "<div id=a class=bar></div><div id=b style='position: absolute'>Halfway"
      " there</div><div id=c></div>";
  // Holds those values as plain styles. Whatever else changes in one page has to change in the
  // other, as the comparison is pixel for pixel.
  const char kReference[] =
      "<style>body { margin: 0; font: 16px sans-serif }"
      ".bar { position: absolute; height: 30px; background: #2a2 }"
      "#a { top: 10px; left: 100px; width: 80px }"
      "#b { top: 60px; left: 20px; width: 200px; height: 40px; padding: 4px;"
      " background-color: rgb(191, 0, 64); color: rgb(64, 64, 64) }"
      "#c { position: absolute; top: 130px; left: 10px; width: 50px; height: "
      "50px; background: rgb(100, 100, 0) }</style>"
      "<div id=a class=bar></div><div id=b style='position: absolute'>Halfway"
      " there</div><div id=c></div>";
  auto shoot = [&](const char* path) {
    view().UpdateLayout();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    view().Paint(cr, litehtml::position(0, 0, 400, 300));
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // Setting the variable to an existing directory saves both pictures for a look by eye; the
    // test itself does not need them.
    if (const char* dir = getenv("KESTRUNE_TEST_SCREENSHOTS"))
      cairo_surface_write_to_png(s, (std::string(dir) + "/" + path).c_str());
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Row after row without padding, so pixel (x, y) is at y * 400 + x. The last check uses this:
    // 20 * 400 + 150 lies inside the bar.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        pixels.push_back(reinterpret_cast<const uint32_t*>(
                             data + y * cairo_image_surface_get_stride(s))[x] &
                         0xffffff);
    cairo_surface_destroy(s);
    return pixels;
  };
  LoadPage(kReference);
  std::vector<uint32_t> reference = shoot("animation-reference.png");
  LoadPage(kAnimated);
  Run("c.className = 'lit'");
  // Creates the transition before the first frame. Left to the styling inside FrameAt(0), which
  // follows the tick, it would start only at 500 and lag behind the other two.
  view().UpdateLayout();
  // Everything starts with this frame.
  FrameAt(0);
  FrameAt(500);
  std::vector<uint32_t> animated = shoot("animation-halfway.png");
  size_t differing = 0;
  // Counting first gives one number on failure instead of a message for each of 120000 pixels.
  for (size_t i = 0; i < animated.size(); ++i) differing += animated[i] != reference[i];
  EXPECT_EQ(differing, 0u);
  // And the reference is no blank page: the bar is where it should be.
  EXPECT_EQ(reference[20 * 400 + 150], 0x22aa22u);
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// Styling that cancels an animation does not run script: its cancel
// event and the rejection of its promise come with the next frame.
TEST_F(AnimationPageTest, CancelledByStyleTellsScriptAtTheNextFrame) {
  LoadPage(
      "<style>@keyframes k { to { left: 10px } } #a { position: absolute;"
      " animation: k 1s } #a.off { animation: none }</style><div id=a></div>");
  FrameAt(0);
  FrameAt(100);
  // Reading the computed style in the middle of the script forces the restyle that cancels the
  // animation. If that ran handlers, their entries would land between 'before' and 'after'.
  Run("window.log = []; const anim = a.getAnimations()[0];"
      "anim.oncancel = () => log.push('cancel');"
      "anim.finished.catch(e => log.push(e.name));"
      "a.className = 'off'; log.push('before');"
      "getComputedStyle(a).left; log.push('after')");
  EXPECT_EQ(Run("log.join()"), "before,after");
  FrameAt(200);
  // The promise's rejection is heard before the event, in the same order as when an animation
  // finishes.
  EXPECT_EQ(Run("log.join()"), "before,after,AbortError,cancel");
}

}  // namespace
}  // namespace blink
