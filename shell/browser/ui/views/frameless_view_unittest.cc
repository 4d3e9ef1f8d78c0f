#include "shell/browser/ui/views/frameless_view.h"

#include <limits>
#include <memory>

#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/browser/native_window_views.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/ui/views/native_frame_view.h"
#include "ui/base/hit_test.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/views/test_support/views_test_util.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/non_client_view.h"

namespace kestrune {
namespace {

constexpr int kLargest = std::numeric_limits<int>::max();

// A page's draggable region.
class TestDragRegion : public DragRegionSource {
 public:
  explicit TestDragRegion(const gfx::Rect& region) : region_(region) {}
  int HitTestDragRegion(const gfx::Point& point) override {
    return region_.Contains(point) ? HTCAPTION : HTNOWHERE;
  }

 private:
  const gfx::Rect region_;
};

class FramelessViewTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
  }

  std::unique_ptr<NativeWindow> Create(std::string_view options) {
    return test::CreateWindow(isolate(), options);
  }

  static views::NonClientFrameView* Frame(NativeWindow* window) {
    return window->GetWidget()->non_client_view()->frame_view();
  }
};

TEST_F(FramelessViewTest, ResizeBordersCornersAndDraggableRegions) {
  std::unique_ptr<NativeWindow> window =
      Create("{frame: false, width: 1000, height: 800, show: false}");
  views::NonClientFrameView* frame = Frame(window.get());
  ASSERT_STREQ(frame->GetClassName(), "FramelessView");
  ASSERT_EQ(frame->size(), gfx::Size(1000, 800));
  TestDragRegion region(gfx::Rect(300, 300, 300, 200));
  window->AddDragRegionSource(&region);
  // Added once however often it is added.
  window->AddDragRegionSource(&region);

  struct {
    gfx::Point point;
    int frame_code;
    int window_code;
  } cases[] = {
      {{2, 400}, HTLEFT, HTLEFT},
      {{997, 400}, HTRIGHT, HTRIGHT},
      // The corners reach 16 pixels along the edges.
      {{2, 10}, HTTOPLEFT, HTTOPLEFT},
      {{10, 2}, HTTOPLEFT, HTTOPLEFT},
      {{990, 2}, HTTOPRIGHT, HTTOPRIGHT},
      {{500, 2}, HTTOP, HTTOP},
      {{500, 797}, HTBOTTOM, HTBOTTOM},
      {{12, 797}, HTBOTTOMLEFT, HTBOTTOMLEFT},
      {{500, 400}, HTCAPTION, HTCAPTION},
      {{600, 600}, HTCLIENT, HTNOWHERE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.ToString());
    EXPECT_EQ(frame->NonClientHitTest(c.point), c.frame_code);
    EXPECT_EQ(window->HitTestNonClientArea(c.point), c.window_code);
  }

  // Without resizing there are no edges, the draggable region stays.
  window->SetResizable(false);
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(2, 400)), HTCLIENT);
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(500, 400)), HTCAPTION);
  window->SetResizable(true);

  // Events in the page never reach it where the window takes them.
  views::View* root = window->GetWidget()->GetRootView();
  EXPECT_EQ(root->GetEventHandlerForPoint(gfx::Point(2, 400)), frame);
  EXPECT_EQ(root->GetEventHandlerForPoint(gfx::Point(400, 350)), frame);
  EXPECT_EQ(root->GetEventHandlerForPoint(gfx::Point(600, 600)),
            window->content_view());

  window->RemoveDragRegionSource(&region);
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(500, 400)), HTCLIENT);
}

TEST_F(FramelessViewTest, NoBordersWhenMaximizedAndAllClientInFullScreen) {
  std::unique_ptr<NativeWindow> window =
      Create("{frame: false, width: 400, height: 300}");
  TestDragRegion region(gfx::Rect(0, 0, 100, 100));
  window->AddDragRegionSource(&region);
  views::NonClientFrameView* frame = Frame(window.get());

  window->Maximize();
  ASSERT_TRUE(views::test::RunUntil([&] { return window->IsMaximized(); }));
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(2, 200)), HTCLIENT);
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(2, 2)), HTCAPTION);

  window->SetFullScreen(true);
  ASSERT_TRUE(views::test::RunUntil([&] { return window->IsFullscreen(); }));
  // Full screen: no draggable region either.
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(2, 2)), HTCLIENT);
  EXPECT_EQ(window->HitTestNonClientArea(gfx::Point(2, 2)), HTNOWHERE);
}

TEST_F(FramelessViewTest, WindowBoundsAndSizeLimitsForTheToolkit) {
  std::unique_ptr<NativeWindow> window =
      Create("{frame: false, show: false, width: 300, height: 200}");
  views::NonClientFrameView* frame = Frame(window.get());
  EXPECT_EQ(frame->GetWindowBoundsForClientBounds(gfx::Rect(30, 40, 0, 0)),
            gfx::Rect(30, 40, 1, 1));
  EXPECT_EQ(frame->GetWindowBoundsForClientBounds(gfx::Rect(1, 2, 30, 40)),
            gfx::Rect(1, 2, 30, 40));
  EXPECT_EQ(frame->GetBoundsForClientView(), gfx::Rect(0, 0, 300, 200));

  // No maximum: the largest size.
  EXPECT_EQ(frame->GetMaximumSize(), gfx::Size(kLargest, kLargest));
  // A dimension without a maximum keeps the other one's: this mends the
  // set dimension's limit being dropped, which let the window grow past it.
  window->SetContentSizeConstraints(
      gfx::SizeConstraints(gfx::Size(120, 80), gfx::Size(0, 600)));
  EXPECT_EQ(frame->GetMaximumSize(), gfx::Size(kLargest, 600));
  EXPECT_EQ(frame->GetMinimumSize(), gfx::Size(120, 80));
}

TEST_F(FramelessViewTest, NativeFrameReportsTheWindowLimits) {
  std::unique_ptr<NativeWindow> window = Create("{width: 300, height: 200}");
  views::NonClientFrameView* frame = Frame(window.get());
  ASSERT_STREQ(frame->GetClassName(), "KestruneNativeFrameView");
  EXPECT_EQ(frame->GetMaximumSize(), gfx::Size(kLargest, kLargest));
  // The width keeps its limit (mends it being dropped when the height has
  // none, which let the window grow wider than 800).
  window->SetMaximumSize(gfx::Size(800, 0));
  EXPECT_EQ(frame->GetMaximumSize(), gfx::Size(800, kLargest));
  window->SetMinimumSize(gfx::Size(200, 100));
  EXPECT_EQ(frame->GetMinimumSize(), gfx::Size(200, 100));
  // The window manager's frame: the page covers all of the window.
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(1, 1)), HTCLIENT);

  // What the window manager was given (by GTK, from its loop).
  ui::test::X11Probe probe;
  views::test::RunUntil([&] {
    const auto max_size =
        probe.GetSizeHints(window->GetAcceleratedWidget()).max_size;
    return max_size && max_size->width() == 800;
  });
  const ui::test::X11Probe::SizeHints hints =
      probe.GetSizeHints(window->GetAcceleratedWidget());
  ASSERT_TRUE(hints.max_size);
  EXPECT_EQ(hints.max_size->width(), 800);
  // No limit on the height (the largest size X11 has).
  EXPECT_GE(hints.max_size->height(), 32767);
  EXPECT_EQ(hints.min_size, gfx::Size(200, 100));
}

}  // namespace
}  // namespace kestrune
