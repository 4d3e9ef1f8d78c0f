/*
 * Checks self-drawn frames on real windows of an X11 test display, from both sides: what the view
 * reports about its layout, and what the X server shows or is told. The fixture turns server-side
 * decorations off, builds windows from option strings and fixes the desktop's button order. Window
 * state and painting arrive asynchronously, so tests wait with RunUntil before they compare. The
 * tree host tests reuse the fixture to check the frame hints, the window state events and the
 * choice of frame class.
 */
#include "shell/browser/ui/views/client_frame_view_linux.h"

#include <memory>
#include <string>
#include <vector>

#include "base/test_support/scoped_feature_list.h"
#include "gin/test_support/v8_test.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_desktop_window_tree_host_linux.h"
#include "shell/browser/native_window_views.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "ui/base/hit_test.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/views/controls/button/image_button.h"
#include "ui/views/controls/label.h"
#include "ui/views/linux_ui/linux_ui.h"
#include "ui/views/test_support/views_test_util.h"
#include "ui/views/views_features.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/non_client_view.h"

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using views::test::RunUntil;

// Windows made here draw their own frames, as they do where the display
// platform draws none (Wayland compositors without server-side
// decorations); X11 draws frames, so the platform is told otherwise.
class ClientFrameViewLinuxTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    ASSERT_TRUE(probe_.valid());
    // The desktop's button order of the test display.
    ui::LinuxUi::instance()->SetWindowButtonOrdering(
        "menu:minimize,maximize,close");
  }
  void TearDown() override {
    // LinuxUi is one shared instance, so an order set by a test would otherwise carry over into
    // the next one.
    ui::LinuxUi::instance()->SetWindowButtonOrdering(
        "menu:minimize,maximize,close");
    gin::V8Test::TearDown();
  }

  std::unique_ptr<NativeWindow> Create(std::string_view options) {
    return test::CreateWindow(isolate(), options);
  }

  // The cast is unchecked, so this is for windows that have a client frame; the last test compares
  // class names instead.
  static ClientFrameViewLinux* Frame(NativeWindow* window) {
    return static_cast<ClientFrameViewLinux*>(
        window->GetWidget()->non_client_view()->frame_view());
  }

  // Hidden buttons are found too, so a test can ask for the restore button of a window that is not
  // maximized.
  static views::ImageButton* Button(ClientFrameViewLinux* frame,
                                    ui::FrameButtonDisplayType type) {
    for (const auto& record : frame->button_records()) {
      if (record.type == type)
        return record.button;
    }
    return nullptr;
  }

  // As a member it is in force before SetUp runs and for as long as the fixture lives, so it
  // covers each window a test creates.
  views::test::ScopedServerSideDecorations no_server_decorations_{false};
  ui::test::X11Probe probe_;
};

TEST_F(ClientFrameViewLinuxTest, TheWindowDrawsATitleBarWithButtons) {
  std::unique_ptr<NativeWindow> window = Create(
      "{title: 'Drawn here', width: 400, height: 300, backgroundColor: "
      "'#3366cc'}");
  ASSERT_TRUE(window->has_client_frame());
  ClientFrameViewLinux* frame = Frame(window.get());
  ASSERT_STREQ(frame->GetClassName(), "ClientFrameView");
  // The window manager frames it not.
  ASSERT_TRUE(RunUntil(
      [&] { return probe_.IsMapped(window->GetAcceleratedWidget()); }));
  EXPECT_EQ(frame->title_label()->GetText(), u"Drawn here");
  window->SetTitle("Renamed");
  EXPECT_EQ(frame->title_label()->GetText(), u"Renamed");

  const gfx::Insets border = frame->GetBorderDecorationInsets();
  // No compositor shows shadows here: a solid border.
  EXPECT_GT(border.top(), 0);
  // The input region reaches outwards just where the host shows shadows; here it does not, so the
  // insets are zero.
  EXPECT_EQ(frame->GetInputInsets(), gfx::Insets());
  const gfx::Rect titlebar = frame->GetTitlebarBounds();
  EXPECT_EQ(titlebar.origin(), gfx::Point(border.left(), border.top()));
  // The border comes off both sides: with 1 at the left and 1 at the right, the bar is 398 wide.
  EXPECT_EQ(titlebar.width(), 400 - border.width());
  EXPECT_GT(titlebar.height(), 20);
  // The page gets the rest.
  EXPECT_EQ(window->GetContentSize(),
            gfx::Size(400 - border.width(),
                      300 - border.height() - titlebar.height()));

  views::ImageButton* close = Button(frame, ui::FrameButtonDisplayType::kClose);
  views::ImageButton* maximize =
      Button(frame, ui::FrameButtonDisplayType::kMaximize);
  views::ImageButton* restore =
      Button(frame, ui::FrameButtonDisplayType::kRestore);
  views::ImageButton* minimize =
      Button(frame, ui::FrameButtonDisplayType::kMinimize);
  EXPECT_TRUE(close->GetVisible());
  EXPECT_TRUE(maximize->GetVisible());
  // The window is not maximized, so maximize takes the slot that the two buttons share.
  EXPECT_FALSE(restore->GetVisible());
  EXPECT_TRUE(minimize->GetVisible());
  // From the outer edge inwards: close, maximize, minimize.
  EXPECT_EQ(close->bounds().right(), frame->GetTitlebarContentBounds().right());
  // A strict comparison: the theme's spacing has to leave a gap, and buttons that merely touch
  // would fail.
  EXPECT_LT(maximize->bounds().right(), close->bounds().x());
  EXPECT_LT(minimize->bounds().right(), maximize->bounds().x());
  EXPECT_FALSE(close->GetImage(views::Button::STATE_NORMAL).IsEmpty());
  EXPECT_EQ(close->GetAccessibleName(), u"Close");

  // What each point is.
  EXPECT_EQ(frame->NonClientHitTest(close->bounds().CenterPoint()), HTCLOSE);
  EXPECT_EQ(frame->NonClientHitTest(minimize->bounds().CenterPoint()),
            HTMINBUTTON);
  // Far enough in to miss the left resize edge, yet still left of the trailing buttons.
  const gfx::Point empty_titlebar(titlebar.x() + 40,
                                  titlebar.CenterPoint().y());
  EXPECT_EQ(frame->NonClientHitTest(empty_titlebar), HTCAPTION);
  // The resize border wins over a button under it.
  const gfx::Point close_top(close->bounds().CenterPoint().x(), close->y());
  // Without this the next check would prove nothing: the point must lie on the button for HTTOP to
  // show that the resize edge is tested first.
  ASSERT_TRUE(close->bounds().Contains(close_top));
  EXPECT_EQ(frame->NonClientHitTest(close_top), HTTOP);
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(200, 200)), HTCLIENT);
  EXPECT_EQ(frame->NonClientHitTest(gfx::Point(1, 150)), HTLEFT);
}

TEST_F(ClientFrameViewLinuxTest, ButtonsFollowTheDesktopsLayout) {
  std::unique_ptr<NativeWindow> window =
      Create("{width: 400, height: 300, show: false}");
  ClientFrameViewLinux* frame = Frame(window.get());
  ui::LinuxUi::instance()->SetWindowButtonOrdering("close:minimize,maximize");
  // A new order just marks the layout as stale; the bounds below are right once it has run.
  frame->LayoutIfNeeded();
  const gfx::Rect content = frame->GetTitlebarContentBounds();
  views::ImageButton* close = Button(frame, ui::FrameButtonDisplayType::kClose);
  views::ImageButton* maximize =
      Button(frame, ui::FrameButtonDisplayType::kMaximize);
  views::ImageButton* minimize =
      Button(frame, ui::FrameButtonDisplayType::kMinimize);
  // A leading button starts flush with the content area, with no gap before the first one.
  EXPECT_EQ(close->x(), content.x());
  EXPECT_EQ(maximize->bounds().right(), content.right());
  EXPECT_LT(minimize->bounds().right(), maximize->x());

  // Only the buttons the layout names are shown.
  ui::LinuxUi::instance()->SetWindowButtonOrdering(":close");
  frame->LayoutIfNeeded();
  EXPECT_TRUE(close->GetVisible());
  EXPECT_FALSE(maximize->GetVisible());
  EXPECT_FALSE(minimize->GetVisible());
}

TEST_F(ClientFrameViewLinuxTest, MaximizedAndFullScreenFrames) {
  std::unique_ptr<NativeWindow> window = Create("{width: 400, height: 300}");
  ClientFrameViewLinux* frame = Frame(window.get());
  window->Maximize();
  // The new state is waited for, since the window manager grants it after the call has returned.
  ASSERT_TRUE(RunUntil([&] { return window->IsMaximized(); }));
  frame->LayoutIfNeeded();
  EXPECT_TRUE(
      Button(frame, ui::FrameButtonDisplayType::kRestore)->GetVisible());
  EXPECT_FALSE(
      Button(frame, ui::FrameButtonDisplayType::kMaximize)->GetVisible());
  // A maximized frame: no border, square corners.
  EXPECT_EQ(frame->GetBorderDecorationInsets(), gfx::Insets());
  EXPECT_TRUE(frame->GetRoundedWindowContentBounds().IsRect());
  // Solid because no shadow is shown, tiled because the window is maximized. Comparing pointers
  // shows that Layout switched the provider.
  EXPECT_EQ(frame->frame_provider(),
            ui::LinuxUi::instance()->GetWindowFrameProvider(true, true));

  window->SetFullScreen(true);
  ASSERT_TRUE(RunUntil([&] { return window->IsFullscreen(); }));
  frame->LayoutIfNeeded();
  // This covers restore as well, which was showing a moment ago while the window was maximized.
  for (const auto& record : frame->button_records())
    EXPECT_FALSE(record.button->GetVisible());
  EXPECT_FALSE(frame->title_label()->GetVisible());
  EXPECT_TRUE(frame->GetTitlebarBounds().IsEmpty());
  // With no bar and no border the page gets the whole view.
  EXPECT_EQ(frame->GetBoundsForClientView(), frame->GetLocalBounds());
}

// The frame as the X server shows it: a screenshot, and its pixels.
TEST_F(ClientFrameViewLinuxTest, TheFrameIsPainted) {
  std::unique_ptr<NativeWindow> window = Create(
      "{title: 'Client-side frame', x: 50, y: 50, width: 420, height: 260, "
      "backgroundColor: '#3366cc'}");
  const auto xid = window->GetAcceleratedWidget();
  ASSERT_TRUE(RunUntil([&] { return probe_.IsMapped(xid); }));
  ClientFrameViewLinux* frame = Frame(window.get());
  const SkColor content = SkColorSetRGB(0x33, 0x66, 0xCC);
  const gfx::Rect content_bounds = window->GetContentBounds();
  // Half of the 420 width and 50 below the title bar, well inside the page.
  const gfx::Point in_content(210, frame->GetTitlebarBounds().bottom() + 50);
  // Waiting for the page's colour also makes the checks below meaningful: before the first paint,
  // a pixel that differs from it would say nothing about the frame.
  ASSERT_TRUE(RunUntil([&] {
    return probe_.GetPixel(xid, in_content.x(), in_content.y()) == content;
  }));
  EXPECT_FALSE(content_bounds.IsEmpty());
  // The title bar and the border are the theme's, not the page's.
  const gfx::Point in_titlebar(frame->GetTitlebarBounds().x() + 60,
                               frame->GetTitlebarBounds().CenterPoint().y());
  EXPECT_NE(probe_.GetPixel(xid, in_titlebar.x(), in_titlebar.y()), content);
  // One pixel in from the left edge and away from the corners, so this reads the side border.
  EXPECT_NE(probe_.GetPixel(xid, 1, 150), content);
  // Optional: a picture is saved when the variable names a directory, and the test is otherwise
  // the same.
  if (const char* dir = getenv("KESTRUNE_SCREENSHOT_DIR")) {
    EXPECT_TRUE(
        probe_.SaveScreenshot(xid, std::string(dir) + "/client-frame.png"));
  }
}

TEST_F(ClientFrameViewLinuxTest, TheCloseButtonClosesThroughTheProtocol) {
  std::unique_ptr<NativeWindow> window =
      Create("{x: 60, y: 60, width: 300, height: 200}");
  const auto xid = window->GetAcceleratedWidget();
  ASSERT_TRUE(RunUntil([&] { return probe_.IsMapped(xid); }));
  views::test::RunFor(base::Milliseconds(100));
  std::vector<std::string> log;
  test::TestCloseHandler handler(window.get(), "w", &log);
  views::ImageButton* close =
      Button(Frame(window.get()), ui::FrameButtonDisplayType::kClose);
  // The button's bounds are relative to the frame view, which starts at the window's top left
  // corner, so adding the window's screen position gives the point to click.
  const gfx::Rect screen = *probe_.GetBounds(xid);
  const gfx::Point center = close->bounds().CenterPoint();
  probe_.Click(screen.x() + center.x(), screen.y() + center.y(), 1);
  EXPECT_TRUE(RunUntil([&] { return window->IsClosed(); }));
  // The close handler is asked before the window reports that it has closed, so the button does
  // not bypass it.
  EXPECT_THAT(log, ElementsAre("close:w", "closed:w"));
}

// Adds nothing to the fixture; the separate name groups the tests of the tree host.
class TreeHostTest : public ClientFrameViewLinuxTest {};

TEST_F(TreeHostTest, FrameHintsOfASelfDrawnFrame) {
  std::unique_ptr<NativeWindow> window = Create("{width: 400, height: 300}");
  const auto xid = window->GetAcceleratedWidget();
  ASSERT_TRUE(RunUntil([&] { return probe_.IsMapped(xid); }));
  auto* views_window = static_cast<NativeWindowViews*>(window.get());
  KestruneDesktopWindowTreeHostLinux* host = views_window->tree_host();
  ClientFrameViewLinux* frame = Frame(window.get());
  const gfx::Insets border = frame->GetBorderDecorationInsets();

  // Shadows need a compositor, which this display has not: the hints are
  // applied by hand to see what the platform window is told.
  EXPECT_FALSE(host->SupportsClientFrameShadow());
  host->ApplyClientFrameHints(frame);
  // Reads the property afresh on each call, so that RunUntil can poll it.
  auto extents = [&] { return probe_.GetCardinals(xid, "_GTK_FRAME_EXTENTS"); };
  ASSERT_TRUE(RunUntil([&] { return extents().has_value(); }));
  // The property lists its values as left, right, top, bottom, which is not the order of
  // gfx::Insets::TLBR.
  EXPECT_THAT(*extents(), ElementsAre(border.left(), border.right(),
                                      border.top(), border.bottom()));
  // With input insets of zero, the window takes input just inside its border: a border of 1 leaves
  // 398x298 at (1, 1).
  gfx::Rect input(400, 300);
  input.Inset(border);
  EXPECT_THAT(probe_.GetInputShape(xid), ElementsAre(input));

  // A tiled left edge has no decoration there.
  frame->set_tiled_edges({.left = true});
  host->ApplyClientFrameHints(frame);
  // The property already exists from the first call, so the wait is for its new value, not for its
  // presence.
  ASSERT_TRUE(RunUntil([&] { return (*extents())[0] == 0; }));
  EXPECT_THAT(*extents(),
              ElementsAre(0, border.right(), border.top(), border.bottom()));
}

TEST_F(TreeHostTest, StateChangesAreReportedFromTheLastReportedOne) {
  std::unique_ptr<NativeWindow> window = Create("{show: false}");
  KestruneDesktopWindowTreeHostLinux* host =
      static_cast<NativeWindowViews*>(window.get())->tree_host();
  using State = ui::PlatformWindowState;
  // Each row starts from the normal state. A change first ends the old state and then enters the
  // new one, so maximized to minimized gives unmaximize before minimize. Repeating a state gives
  // no event, and an unknown state just ends the old one.
  struct {
    const char* name;
    std::vector<State> states;
    std::vector<std::string> events;
  } cases[] = {
      {"maximized, then full screen, then normal",
       {State::kMaximized, State::kFullScreen, State::kNormal},
       {"maximize", "unmaximize", "enter-full-screen", "leave-full-screen"}},
      {"the same state again", {State::kNormal, State::kNormal}, {}},
      {"maximized straight to minimized",
       {State::kMaximized, State::kMinimized},
       {"maximize", "unmaximize", "minimize"}},
      {"minimized straight to maximized",
       {State::kMinimized, State::kMaximized},
       {"minimize", "restore", "maximize"}},
      {"a state without a name",
       {State::kFullScreen, State::kUnknown},
       {"enter-full-screen", "leave-full-screen"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the host back to normal before the recorder exists. The row before may have ended
    // minimized or maximized, and the event for leaving that state must not count towards this
    // row.
    host->ReportWindowState(State::kNormal);
    test::WindowEventRecorder events(window.get());
    for (State state : c.states)
      host->ReportWindowState(state);
    EXPECT_EQ(events.events(), c.events);
  }
}

TEST_F(TreeHostTest, WithoutTheFeatureFramesAreTheWindowManagers) {
  base::test::ScopedFeatureList features;
  // Set before the window is created, because the kind of frame is already fixed when Create
  // returns.
  features.InitAndDisableFeature(features::kWaylandWindowDecorations);
  std::unique_ptr<NativeWindow> window = Create("{show: false}");
  EXPECT_FALSE(window->has_client_frame());
  EXPECT_STREQ(
      window->GetWidget()->non_client_view()->frame_view()->GetClassName(),
      "KestruneNativeFrameView");
  // A frameless window is frameless either way.
  std::unique_ptr<NativeWindow> frameless =
      Create("{show: false, frame: false}");
  // The exact class name matters, since ClientFrameViewLinux derives from FramelessView but
  // reports a name of its own.
  EXPECT_STREQ(
      frameless->GetWidget()->non_client_view()->frame_view()->GetClassName(),
      "FramelessView");
}

}  // namespace
}  // namespace kestrune
