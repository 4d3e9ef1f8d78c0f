/*
 * Checks how a browser view follows window resizes without needing a window: Resize makes the two
 * calls a window would make, and the resulting bounds are compared. The first test runs a table of
 * flags, bounds and window sizes, the second shows when proportions are measured anew, and the
 * third destroys the page while the view object lives on.
 */
#include "shell/browser/native_browser_view.h"

#include <memory>
#include <string>

#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "ui/views/view.h"

namespace kestrune {
namespace {

// Members are destroyed in reverse order, so the view goes before the page it observes, and both
// go before the task environment.
class NativeBrowserViewTest : public testing::Test {
 protected:
  content::BrowserTaskEnvironment environment_;
  std::unique_ptr<content::WebContents> page_ = content::WebContents::Create();
  std::unique_ptr<NativeBrowserView> view_ =
      NativeBrowserView::Create(page_.get());
};

// One window resize as the window drives it: proportions against the old
// size first, then the new bounds.
void Resize(NativeBrowserView* view, gfx::Size from, gfx::Size to) {
  view->CaptureResizeProportions(from);
  view->FollowWindowResize(gfx::Rect(to), to.width() - from.width(),
                           to.height() - from.height());
}

TEST_F(NativeBrowserViewTest, ViewsFollowTheirWindowsEdgesAndProportions) {
  constexpr uint8_t kWidth = kAutoResizeWidth;
  constexpr uint8_t kHeight = kAutoResizeHeight;
  constexpr uint8_t kHorizontal = kAutoResizeHorizontal;
  constexpr uint8_t kVertical = kAutoResizeVertical;
  // `from` and `to` are window sizes, `bounds` and `expected` the view's rectangles. In the last
  // row the top edge has proportion 300 / 75 = 4, and 150 / 4 = 37.5 is truncated to 37.
  struct {
    const char* what;
    uint8_t flags;
    gfx::Rect bounds;
    gfx::Size from, to;
    gfx::Rect expected;
  } cases[] = {
      {"no flags: nothing moves",
       0,
       {10, 20, 100, 50},
       {400, 300},
       {800, 600},
       {10, 20, 100, 50}},
      {"width and height keep the distances to the far edges",
       kWidth | kHeight,
       {10, 20, 100, 50},
       {400, 300},
       {500, 400},
       {10, 20, 200, 150}},
      {"width alone leaves the height",
       kWidth,
       {10, 20, 100, 50},
       {400, 300},
       {500, 400},
       {10, 20, 200, 50}},
      {"a shrinking window takes the size down to 0, not below",
       kWidth | kHeight,
       {0, 0, 50, 50},
       {400, 300},
       {300, 200},
       {0, 0, 0, 0}},
      {"horizontal keeps position and width proportional",
       kHorizontal,
       {100, 10, 200, 300},
       {400, 300},
       {800, 600},
       {200, 10, 400, 300}},
      {"at x 0 a view stays at x 0",
       kHorizontal,
       {0, 0, 200, 300},
       {400, 300},
       {800, 300},
       {0, 0, 400, 300}},
      {"vertical keeps position and height proportional",
       kVertical,
       {10, 50, 100, 100},
       {400, 300},
       {400, 600},
       {10, 100, 100, 200}},
      {"a view of height 0 keeps height 0",
       kVertical,
       {0, 50, 100, 0},
       {400, 300},
       {400, 600},
       {0, 100, 100, 0}},
      {"a view of width 0 keeps width 0",
       kHorizontal,
       {100, 0, 0, 100},
       {400, 300},
       {800, 300},
       {200, 0, 0, 100}},
      {"a window measured at size 0 gives nothing to follow",
       kHorizontal | kVertical,
       {10, 20, 100, 50},
       {0, 0},
       {800, 600},
       {10, 20, 100, 50}},
      {"both proportions at once",
       kHorizontal | kVertical,
       {100, 75, 200, 150},
       {400, 300},
       {200, 150},
       {50, 37, 100, 75}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one view, so each must overwrite what the last one left: setting the flags
    // after the bounds clears the measurement of every axis the row follows, whatever flags were
    // active before.
    view_->SetBounds(c.bounds);
    view_->SetAutoResizeFlags(c.flags);
    Resize(view_.get(), c.from, c.to);
    EXPECT_EQ(view_->GetBounds(), c.expected);
  }
}

TEST_F(NativeBrowserViewTest,
       ProportionsAreMeasuredOnceUntilBoundsOrFlagsChange) {
  view_->SetBounds({100, 0, 200, 100});
  view_->SetAutoResizeFlags(kAutoResizeHorizontal);
  // The width has proportion 400 / 200 = 2 and x has 400 / 100 = 4, so a window of 800 gives 400
  // and 200.
  Resize(view_.get(), {400, 300}, {800, 300});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect(200, 0, 400, 100));
  // Measured at the first resize: back at the old size is back where it
  // started (measuring again against 800 would keep it as it is now).
  Resize(view_.get(), {800, 300}, {400, 300});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect(100, 0, 200, 100));

  // New bounds are measured again at the next resize.
  view_->SetBounds({0, 0, 100, 100});
  // The width proportion is now 400 / 100 = 4, hence 200 at 800; with the old 2 it would be 400.
  Resize(view_.get(), {400, 300}, {800, 300});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect(0, 0, 200, 100));

  // So are new flags; no flags stop it.
  view_->SetAutoResizeFlags(kAutoResizeHorizontal);
  // Here a width of 200 is measured against 800, which gives 4 again, so 400 yields 100.
  Resize(view_.get(), {800, 300}, {400, 300});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect(0, 0, 100, 100));
  view_->SetAutoResizeFlags(0);
  Resize(view_.get(), {400, 300}, {800, 300});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect(0, 0, 100, 100));
}

TEST_F(NativeBrowserViewTest, AViewWhosePageWentDoesNothing) {
  view_->SetBounds({1, 2, 3, 4});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect(1, 2, 3, 4));
  EXPECT_EQ(view_->GetPageView(), page_->GetPageView());
  // From here on the observer has no page: setters must return without effect and getters must
  // give null or an empty rectangle.
  page_.reset();
  EXPECT_EQ(view_->GetPageView(), nullptr);
  EXPECT_EQ(view_->GetBounds(), gfx::Rect());
  view_->SetBounds({5, 6, 7, 8});
  view_->SetAutoResizeFlags(kAutoResizeWidth);
  view_->SetBackgroundColor(SK_ColorRED);
  Resize(view_.get(), {100, 100}, {200, 200});
  EXPECT_EQ(view_->GetBounds(), gfx::Rect());
}

}  // namespace
}  // namespace kestrune
