/*
 * Runs browser windows against a live X server and window manager and compares two views of each:
 * what the window object answers, and what a separate X11 client, the probe, reads from the
 * server. A test builds a window from option text, waits until it is mapped if it will be shown,
 * changes it, and then polls, because the server and the window manager answer later than the call
 * returns. An exact expectation usually follows the poll, so that a failure prints the real value.
 * Event recorders and close handlers log what observers hear, and in what order.
 */
#include "shell/browser/native_window_views.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/public/browser/web_contents.h"
#include "gin/test_support/v8_test.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_desktop_window_tree_host_linux.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/window_list.h"
#include "shell/common/application_info.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/compositor/compositor.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/test_support/views_test_util.h"

#include <cairo.h>

namespace kestrune {
namespace {

using test::WindowEventRecorder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using views::test::RunUntil;

// What the events of a state change are tested against: moves, resizes
// and focus changes come along with them in whatever order the window
// manager gives.
const std::vector<std::string> kIncidentalEvents = {"move", "resize", "focus",
                                                    "blur", "show"};

// The windows are locals of each test body, so they are destroyed before the fixture and its
// probe. The V8 base supplies the isolate that Create needs to read the options.
class NativeWindowViewsTest : public gin::V8Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests themselves can take the
  // toolkit and the probe for granted.
  void SetUp() override {
    gin::V8Test::SetUp();
    ASSERT_TRUE(views::test::InitializeToolkitForTesting())
        << "window tests need an X display (they run under make test)";
    // The probe is built together with the fixture, before SetUp runs, so all that is left to do
    // here is check that it came up.
    ASSERT_TRUE(probe_.valid());
  }

  // `options` is the text of a JavaScript object. The caller owns the window; tests with a parent
  // declare it before its children, so that the children are destroyed first.
  std::unique_ptr<NativeWindow> Create(std::string_view options,
                                       NativeWindow* parent = nullptr) {
    return test::CreateWindow(isolate(), options, parent);
  }

  // Read the id while the window is open. Tests that look at the server after a close keep a copy
  // taken beforehand.
  static ui::test::X11Probe::XID Xid(NativeWindow* window) {
    return window->GetAcceleratedWidget();
  }

  // Waits until the window manager has mapped the window.
  bool WaitMapped(NativeWindow* window) {
    return RunUntil([&] { return probe_.IsMapped(Xid(window)); });
  }

  // The result of the wait is dropped on purpose: the bounds are read once more, so after a miss
  // the caller compares and prints the size the window really has. Empty when the probe finds no
  // bounds.
  std::optional<gfx::Rect> WaitForSize(NativeWindow* window,
                                       const gfx::Size& size) {
    RunUntil([&] {
      std::optional<gfx::Rect> bounds = probe_.GetBounds(Xid(window));
      return bounds && bounds->size() == size;
    });
    return probe_.GetBounds(Xid(window));
  }

  ui::test::X11Probe probe_;
};

TEST_F(NativeWindowViewsTest, WindowManagerPropertiesOfAWindow) {
  std::unique_ptr<NativeWindow> window =
      Create("{title: 'Hello', width: 320, height: 240}");
  ASSERT_TRUE(WaitMapped(window.get()));
  const auto xid = Xid(window.get());

  EXPECT_EQ(probe_.GetTitle(xid), "Hello");
  const std::string app = GetApplicationName();
  // WM_CLASS is two strings, instance and class, each ended by a NUL: a name "app" gives the 8
  // bytes app, NUL, app, NUL. The NULs are built as one-character strings because appending the
  // literal "\0" would add nothing.
  EXPECT_EQ(probe_.GetString(xid, "WM_CLASS"),
            app + std::string(1, '\0') + app + std::string(1, '\0'));
  EXPECT_EQ(probe_.GetString(xid, "WM_WINDOW_ROLE"), "browser-window");
  // A missing property becomes an empty list, which fails the match instead of dereferencing an
  // empty optional.
  EXPECT_THAT(probe_.GetAtoms(xid, "_NET_WM_WINDOW_TYPE")
                  .value_or(std::vector<std::string>()),
              ElementsAre("_NET_WM_WINDOW_TYPE_NORMAL"));
  // The bounds are read once and kept, so the size check and the wait on the window's own bounds
  // use the same answer.
  const std::optional<gfx::Rect> bounds = probe_.GetBounds(xid);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->size(), gfx::Size(320, 240));
  // The window reports where the window manager put it, once the
  // manager's configure notice has arrived.
  EXPECT_TRUE(RunUntil([&] { return window->GetBounds() == *bounds; }))
      << window->GetBounds().ToString() << " against " << bounds->ToString();
}

TEST_F(NativeWindowViewsTest, ChildWindowsAreDialogsAndModalOnesSayIt) {
  std::unique_ptr<NativeWindow> parent = Create("{width: 400, height: 300}");
  std::unique_ptr<NativeWindow> child =
      Create("{type: 'utility', width: 200, height: 100}", parent.get());
  std::unique_ptr<NativeWindow> modal =
      Create("{modal: true, width: 200, height: 100}", parent.get());
  std::unique_ptr<NativeWindow> utility =
      Create("{type: 'utility', width: 200, height: 100}");
  // All four must be mapped first: the modal state is read from what the window manager keeps, and
  // it has nothing to say about a window it has not yet taken on.
  for (NativeWindow* window :
       {parent.get(), child.get(), modal.get(), utility.get()}) {
    ASSERT_TRUE(WaitMapped(window));
  }

  // A parent makes a dialog of any type.
  EXPECT_THAT(*probe_.GetAtoms(Xid(child.get()), "_NET_WM_WINDOW_TYPE"),
              ElementsAre("_NET_WM_WINDOW_TYPE_DIALOG"));
  // The same `type` without a parent is kept, which shows that it was the parent that made the
  // other one a dialog.
  EXPECT_THAT(*probe_.GetAtoms(Xid(utility.get()), "_NET_WM_WINDOW_TYPE"),
              ElementsAre("_NET_WM_WINDOW_TYPE_UTILITY"));
  EXPECT_EQ(probe_.GetWindow(Xid(child.get()), "WM_TRANSIENT_FOR"),
            Xid(parent.get()));
  EXPECT_EQ(probe_.GetWindow(Xid(modal.get()), "WM_TRANSIENT_FOR"),
            Xid(parent.get()));

  // The modal state is what the window manager holds after mapping.
  EXPECT_THAT(probe_.GetAtoms(Xid(modal.get()), "_NET_WM_STATE")
                  .value_or(std::vector<std::string>()),
              Contains("_NET_WM_STATE_MODAL"));
  // Being transient for a parent does not make a window modal; that takes the option as well.
  EXPECT_THAT(probe_.GetAtoms(Xid(child.get()), "_NET_WM_STATE")
                  .value_or(std::vector<std::string>()),
              Not(Contains("_NET_WM_STATE_MODAL")));
  EXPECT_TRUE(modal->is_modal());
  // `modal` counts only with a parent.
  std::unique_ptr<NativeWindow> lone = Create("{modal: true, show: false}");
  EXPECT_FALSE(lone->is_modal());
}

TEST_F(NativeWindowViewsTest, DarkThemeVariantSurvivesMapping) {
  std::unique_ptr<NativeWindow> dark = Create("{darkTheme: true}");
  ASSERT_TRUE(WaitMapped(dark.get()));
  // GTK writes its own variant as it maps; the window's stays.
  EXPECT_EQ(probe_.GetString(Xid(dark.get()), "_GTK_THEME_VARIANT"), "dark");

  // Written on GDK's connection, which it flushes from its loop.
  dark->SetGTKDarkThemeEnabled(false);
  // Polled, since the new value reaches the server only after the loop has run.
  EXPECT_TRUE(RunUntil([&] {
    return probe_.GetString(Xid(dark.get()), "_GTK_THEME_VARIANT") == "light";
  }));
  // Mapping again gives GTK another chance to write its variant, this time over a value that was
  // set after creation.
  dark->Hide();
  dark->Show();
  ASSERT_TRUE(WaitMapped(dark.get()));
  // A fixed pause, not a wait for "light": the property already holds that value, so a wait would
  // end at once and miss a later overwrite.
  views::test::RunFor(base::Milliseconds(100));
  EXPECT_EQ(probe_.GetString(Xid(dark.get()), "_GTK_THEME_VARIANT"), "light");
}

TEST_F(NativeWindowViewsTest, WindowIdsFollowEachOther) {
  std::unique_ptr<NativeWindow> first = Create("{show: false}");
  std::unique_ptr<NativeWindow> second = Create("{show: false}");
  EXPECT_GT(first->window_id(), 0);
  // Exactly one more holds because no other window is created between the two.
  EXPECT_EQ(second->window_id(), first->window_id() + 1);
}

// State few windows set reads as its defaults until set, then as set, and
// setting it on one window leaves the others' alone.
TEST_F(NativeWindowViewsTest, RarelySetStateIsPerWindow) {
  std::unique_ptr<NativeWindow> changed = Create("{show: false}");
  std::unique_ptr<NativeWindow> untouched = Create("{show: false}");
  // Shared by the checks before and after the changes, so a new piece of rarely set state needs
  // its default listed only here.
  const auto expect_defaults = [](NativeWindow* window) {
    EXPECT_EQ(window->GetSheetOffsetX(), 0.0);
    EXPECT_EQ(window->GetSheetOffsetY(), 0.0);
    EXPECT_EQ(window->vibrancy(), "");
    EXPECT_EQ(window->background_material(), "");
    EXPECT_EQ(window->accessible_title(), u"");
    EXPECT_EQ(window->aspect_ratio_extra_size(), gfx::Size());
    EXPECT_EQ(window->GetWindowControlsOverlayRect(), gfx::Rect());
  };
  expect_defaults(changed.get());

  // A plain ratio keeps nothing; a later one with an extra size does.
  changed->SetAspectRatio(1.5, gfx::Size());
  EXPECT_EQ(changed->aspect_ratio_extra_size(), gfx::Size());
  changed->SetSheetOffset(3.5, -2);
  changed->SetVibrancy("sidebar");
  changed->SetBackgroundMaterial("mica");
  changed->SetAccessibleTitle("Zugänglich");
  changed->SetAspectRatio(2.0, gfx::Size(10, 0));
  changed->SetWindowControlsOverlayRect(gfx::Rect(1, 2, 30, 40));

  EXPECT_EQ(changed->GetSheetOffsetX(), 3.5);
  EXPECT_EQ(changed->GetSheetOffsetY(), -2.0);
  EXPECT_EQ(changed->vibrancy(), "sidebar");
  EXPECT_EQ(changed->background_material(), "mica");
  // Set as a narrow string and read back as UTF-16, so the non-ASCII letter shows that the text is
  // converted and not copied byte by byte.
  EXPECT_EQ(changed->accessible_title(), u"Zugänglich");
  EXPECT_EQ(changed->GetAccessibleWindowTitle(), u"Zugänglich");
  EXPECT_EQ(changed->aspect_ratio(), 2.0);
  EXPECT_EQ(changed->aspect_ratio_extra_size(), gfx::Size(10, 0));
  EXPECT_EQ(changed->GetWindowControlsOverlayRect(), gfx::Rect(1, 2, 30, 40));
  // Back to a plain ratio: the extra size is gone again.
  changed->SetAspectRatio(2.0, gfx::Size());
  EXPECT_EQ(changed->aspect_ratio_extra_size(), gfx::Size());

  expect_defaults(untouched.get());
  // A window made after the changes must start from the defaults too, not only one that was there
  // before. The temporary lives until the call returns, so the raw pointer is good for that long.
  expect_defaults(Create("{show: false}").get());
}

// Size limits as the window manager enforces them when another client
// asks for a size outside them.
struct ConstraintCase {
  // Goes into the failure trace, which is how a failing row is told from the others.
  const char* name;
  const char* options;
  // Applied after creation, when set.
  std::optional<gfx::Size> set_minimum;
  // A 0 in one dimension leaves that dimension unlimited while the other still counts.
  std::optional<gfx::Size> set_maximum;
  // Asked for by the probe as another client, not through the window's own setters, so the limits
  // have to hold outside the window object.
  gfx::Size requested;
  // Expected of both the X server's geometry and the window's own GetSize.
  gfx::Size expected;
};

TEST_F(NativeWindowViewsTest, SizeLimitsHoldAgainstTheRealGeometry) {
  // Each dimension is limited by itself, and the minimum is applied last. With minWidth 500 and
  // maxWidth 300, a request for 200x900 gives 500x900: the width is raised to the minimum, and the
  // height has no limit. With a maximum of 500x400, 900x900 gives 500x400.
  const ConstraintCase cases[] = {
      {"above the maximum",
       "{width: 400, height: 300, minWidth: 300, minHeight: 200, maxWidth: "
       "500, maxHeight: 400}",
       {},
       {},
       {900, 900},
       {500, 400}},
      {"below the minimum",
       "{width: 400, height: 300, minWidth: 300, minHeight: 200, maxWidth: "
       "500, maxHeight: 400}",
       {},
       {},
       {100, 100},
       {300, 200}},
      {"the minimum beats a smaller maximum",
       "{width: 400, height: 300, minWidth: 500, maxWidth: 300}",
       {},
       {},
       {200, 900},
       {500, 900}},
      {"a maximum of 0 is none",
       "{width: 400, height: 300, maxWidth: 0}",
       {},
       {},
       {900, 700},
       {900, 700}},
      {"a negative maximum is none",
       "{width: 400, height: 300, maxWidth: -5, maxHeight: 350}",
       {},
       {},
       {900, 700},
       {900, 350}},
      {"setMaximumSize(0, 600) still limits the height",
       "{width: 400, height: 300}",
       {},
       gfx::Size(0, 600),
       {900, 900},
       {900, 600}},
      {"setMaximumSize(700, 0) still limits the width",
       "{width: 400, height: 300}",
       {},
       gfx::Size(700, 0),
       {900, 900},
       {700, 900}},
      {"setMinimumSize on a shown window",
       "{width: 400, height: 300}",
       gfx::Size(350, 250),
       {},
       {100, 100},
       {350, 250}},
      {"content limits of a frameless window",
       "{frame: false, width: 400, height: 300, useContentSize: true, "
       "maxWidth: 450, maxHeight: 320}",
       {},
       {},
       {900, 900},
       {450, 320}},
  };
  // Each row gets a fresh window, so limits set for one row cannot carry over into the next.
  for (const ConstraintCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NativeWindow> window = Create(c.options);
    ASSERT_TRUE(WaitMapped(window.get()));
    if (c.set_minimum)
      window->SetMinimumSize(*c.set_minimum);
    if (c.set_maximum)
      window->SetMaximumSize(*c.set_maximum);
    // The resize request comes from another client, so nothing orders it after the new limits.
    // Without the pause the window manager could judge it by the old ones.
    views::test::RunFor(base::Milliseconds(50));
    probe_.RequestResize(Xid(window.get()), c.requested.width(),
                         c.requested.height());
    // No row expects the 400x300 it was created with, so a request that is simply ignored fails
    // here and does not pass by accident.
    const std::optional<gfx::Rect> bounds =
        WaitForSize(window.get(), c.expected);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->size(), c.expected);
    // The window learns its new size from a later notice, after the server already has it. The
    // result is ignored because the next line prints both sizes if they differ.
    RunUntil([&] { return window->GetSize() == c.expected; });
    EXPECT_EQ(window->GetSize(), c.expected);
  }
}

TEST_F(NativeWindowViewsTest, LimitsFromOptionsAsTheWindowReportsThem) {
  std::unique_ptr<NativeWindow> window =
      Create("{show: false, minWidth: 500, maxWidth: 300, minHeight: -4}");
  // A negative minimum reads as none: minHeight -4 is reported as 0, while minWidth 500 stays.
  EXPECT_EQ(window->GetMinimumSize(), gfx::Size(500, 0));
  // The larger minimum is the maximum reported.
  EXPECT_EQ(window->GetMaximumSize().width(), 500);

  std::unique_ptr<NativeWindow> unbounded =
      Create("{show: false, maxWidth: 0, maxHeight: 0}");
  // No maximum reaches the window manager.
  EXPECT_FALSE(probe_.GetSizeHints(Xid(unbounded.get())).max_size);

  // Window and content limits replace each other.
  window->SetContentSizeConstraints(
      gfx::SizeConstraints(gfx::Size(10, 20), gfx::Size(30, 40)));
  EXPECT_EQ(window->GetMinimumSize(), gfx::Size(10, 20));
  // Only the maximum is replaced: 30x40 becomes 90x80, and the minimum of 10x20 is carried over
  // from the content limits. For this window both kinds of limit read as the same numbers.
  window->SetMaximumSize(gfx::Size(90, 80));
  EXPECT_EQ(window->GetContentMaximumSize(), gfx::Size(90, 80));
  EXPECT_EQ(window->GetContentMinimumSize(), gfx::Size(10, 20));
}

TEST_F(NativeWindowViewsTest, NotResizableFixesTheContentSizeAndBack) {
  std::unique_ptr<NativeWindow> window =
      Create("{width: 400, height: 300, minWidth: 100}");
  ASSERT_TRUE(WaitMapped(window.get()));
  // These limits are set so that there is something to bring back: they must survive the time the
  // window is fixed and reappear at the end.
  window->SetContentSizeConstraints(
      gfx::SizeConstraints(gfx::Size(150, 120), gfx::Size(800, 700)));

  window->SetResizable(false);
  EXPECT_FALSE(window->IsResizable());
  // Fixing the size makes the current content size, 400x300, both minimum and maximum, in place of
  // 150x120 and 800x700.
  EXPECT_EQ(window->GetContentMinimumSize(), gfx::Size(400, 300));
  EXPECT_EQ(window->GetContentMaximumSize(), gfx::Size(400, 300));
  // The hint has to be on the server before the resize request below, or the window manager would
  // still grant 600x500.
  ASSERT_TRUE(RunUntil([&] {
    return probe_.GetSizeHints(Xid(window.get())).max_size ==
           gfx::Size(400, 300);
  }));
  probe_.RequestResize(Xid(window.get()), 600, 500);
  // Nothing is supposed to change, so there is no state to wait for; a poll for 400x300 would
  // succeed before the request was even handled.
  views::test::RunFor(base::Milliseconds(200));
  EXPECT_EQ(probe_.GetBounds(Xid(window.get()))->size(), gfx::Size(400, 300));

  // A new size of a fixed window is its new minimum and maximum.
  window->SetBounds(gfx::Rect(window->GetPosition(), gfx::Size(420, 310)));
  EXPECT_EQ(window->GetMinimumSize(), gfx::Size(420, 310));
  EXPECT_EQ(window->GetMaximumSize(), gfx::Size(420, 310));
  ASSERT_TRUE(WaitForSize(window.get(), gfx::Size(420, 310)));

  // What returns is the pair set before the window was fixed, 150x120 and 800x700, not the 400x300
  // or 420x310 it was held at meanwhile.
  window->SetResizable(true);
  EXPECT_EQ(window->GetContentMinimumSize(), gfx::Size(150, 120));
  EXPECT_EQ(window->GetContentMaximumSize(), gfx::Size(800, 700));
}

TEST_F(NativeWindowViewsTest, OptionsAppliedOnceTheWindowExists) {
  // `x` without `y` does not place the window; `center` does then.
  std::unique_ptr<NativeWindow> centered =
      Create("{x: 5, center: true, width: 300, height: 200}");
  ASSERT_TRUE(WaitMapped(centered.get()));
  // The whole test screen. Its middle is (640, 512), so a 300x200 window belongs at about (490,
  // 412); the 2 pixels allow for rounding and small offsets.
  const gfx::Rect work_area = gfx::Rect(0, 0, 1280, 1024);
  const gfx::Rect bounds = *probe_.GetBounds(Xid(centered.get()));
  EXPECT_NEAR(bounds.CenterPoint().x(), work_area.CenterPoint().x(), 2);
  EXPECT_NEAR(bounds.CenterPoint().y(), work_area.CenterPoint().y(), 2);

  std::unique_ptr<NativeWindow> placed =
      Create("{x: 40, y: 60, width: 300, height: 200}");
  ASSERT_TRUE(WaitMapped(placed.get()));
  // The position may settle only after mapping. The result is ignored because the check that
  // follows prints the actual origin.
  RunUntil([&] {
    return probe_.GetBounds(Xid(placed.get()))->origin() == gfx::Point(40, 60);
  });
  EXPECT_EQ(probe_.GetBounds(Xid(placed.get()))->origin(), gfx::Point(40, 60));
  EXPECT_EQ(placed->GetPosition(), gfx::Point(40, 60));

  std::unique_ptr<NativeWindow> hidden =
      Create("{show: false, transparent: true, opacity: 0.5}");
  EXPECT_FALSE(hidden->IsVisible());
  // A hidden window already has an X11 window of its own, so there is an id to ask about although
  // nothing is mapped.
  EXPECT_FALSE(probe_.IsMapped(Xid(hidden.get())));
  EXPECT_EQ(hidden->GetBackgroundColor(), SK_ColorTRANSPARENT);
  // The 0.5 in the options is not what the window reports: its opacity still reads as fully
  // opaque.
  EXPECT_EQ(hidden->GetOpacity(), 1.0);
  std::unique_ptr<NativeWindow> plain = Create("{show: false}");
  // The background depends on `transparent` when no colour is given: transparent with it, white
  // without.
  EXPECT_EQ(plain->GetBackgroundColor(), SK_ColorWHITE);
  EXPECT_EQ(plain->GetTitle(), GetApplicationName());
  std::unique_ptr<NativeWindow> colored =
      Create("{show: false, backgroundColor: '#8000ff00'}");
  // Alpha first in the eight-digit form.
  EXPECT_EQ(colored->GetBackgroundColor(), SkColorSetARGB(0x80, 0, 0xFF, 0));
}

TEST_F(NativeWindowViewsTest, FullScreenOptions) {
  // `fullscreenable: false` wins over `fullscreen: true`.
  std::unique_ptr<NativeWindow> refused =
      Create("{fullscreen: true, fullscreenable: false}");
  ASSERT_TRUE(WaitMapped(refused.get()));
  // A refusal leaves nothing to wait for, so the window manager gets a fixed time in which a
  // full-screen state could still turn up.
  views::test::RunFor(base::Milliseconds(200));
  EXPECT_FALSE(refused->IsFullscreen());
  EXPECT_THAT(probe_.GetAtoms(Xid(refused.get()), "_NET_WM_STATE")
                  .value_or(std::vector<std::string>()),
              Not(Contains("_NET_WM_STATE_FULLSCREEN")));

  std::unique_ptr<NativeWindow> full =
      Create("{fullscreen: true, width: 300, height: 200}");
  WindowEventRecorder events(full.get());
  ASSERT_TRUE(WaitMapped(full.get()));
  ASSERT_TRUE(RunUntil([&] { return full->IsFullscreen(); }));
  EXPECT_THAT(*probe_.GetAtoms(Xid(full.get()), "_NET_WM_STATE"),
              Contains("_NET_WM_STATE_FULLSCREEN"));
  // Full screen overrides the 300x200 of the options; the window covers the whole screen.
  EXPECT_EQ(probe_.GetBounds(Xid(full.get()))->size(), gfx::Size(1280, 1024));

  // Full screen on a hidden window shows it.
  std::unique_ptr<NativeWindow> hidden = Create("{show: false}");
  hidden->SetFullScreen(true);
  EXPECT_TRUE(hidden->IsVisible());
  ASSERT_TRUE(WaitMapped(hidden.get()));
  EXPECT_TRUE(RunUntil([&] { return hidden->IsFullscreen(); }));
}

TEST_F(NativeWindowViewsTest,
       StateChangesReachObserversAsTheWindowManagerSays) {
  std::unique_ptr<NativeWindow> window = Create("{width: 300, height: 200}");
  ASSERT_TRUE(WaitMapped(window.get()));
  // Attached after mapping, so the events of creating and first showing the window stay out of the
  // list checked at the end.
  WindowEventRecorder events(window.get());

  window->Maximize();
  // Each step waits for the state to arrive before the next request. Sent back to back, the
  // requests could overtake each other, and the events in between might never be reported.
  ASSERT_TRUE(RunUntil([&] { return window->IsMaximized(); }));
  // Maximized and then full screen: the window leaves the maximized state.
  window->SetFullScreen(true);
  ASSERT_TRUE(RunUntil([&] { return window->IsFullscreen(); }));
  window->SetFullScreen(false);
  ASSERT_TRUE(RunUntil([&] { return !window->IsFullscreen(); }));
  // The window manager gives the maximized state back.
  ASSERT_TRUE(RunUntil([&] { return window->IsMaximized(); }));
  window->Unmaximize();
  ASSERT_TRUE(RunUntil([&] { return window->IsNormal(); }));
  window->Minimize();
  ASSERT_TRUE(RunUntil([&] { return window->IsMinimized(); }));
  window->Restore();
  ASSERT_TRUE(RunUntil([&] { return !window->IsMinimized(); }));
  // Gives late events time to arrive: the list below is exact, so a duplicate report has to show
  // up in it.
  views::test::RunFor(base::Milliseconds(100));

  // Entering full screen accounts for the first "unmaximize" and leaving it for the second
  // "maximize"; the second "unmaximize" comes from the explicit call. Minimizing and restoring add
  // one event each.
  EXPECT_THAT(events.EventsWithout(kIncidentalEvents),
              ElementsAre("maximize", "unmaximize", "enter-full-screen",
                          "leave-full-screen", "maximize", "unmaximize",
                          "minimize", "restore"));
  // The window was given its size back.
  EXPECT_EQ(probe_.GetBounds(Xid(window.get()))->size(), gfx::Size(300, 200));
}

TEST_F(NativeWindowViewsTest, RequestsOnAHiddenWindow) {
  std::unique_ptr<NativeWindow> window =
      Create("{show: false, width: 300, height: 200}");
  WindowEventRecorder events(window.get());
  // Maximizing a hidden window shows it maximized.
  window->Maximize();
  // True straight after the call, before the server has mapped anything; the waits that follow
  // cover the server's side.
  EXPECT_TRUE(window->IsVisible());
  ASSERT_TRUE(WaitMapped(window.get()));
  ASSERT_TRUE(RunUntil([&] { return window->IsMaximized(); }));
  EXPECT_THAT(*probe_.GetAtoms(Xid(window.get()), "_NET_WM_STATE"),
              Contains("_NET_WM_STATE_MAXIMIZED_VERT"));
  // "show" is part of what is tested here, so the filter is written out instead of using
  // kIncidentalEvents, which would drop it.
  EXPECT_THAT(events.EventsWithout({"move", "resize", "focus", "blur"}),
              ElementsAre("show", "maximize"));

  window->Hide();
  // The window's own answer changes with the call, while the server unmaps later, hence the wait
  // on the next line.
  EXPECT_FALSE(window->IsVisible());
  EXPECT_TRUE(RunUntil([&] { return !probe_.IsMapped(Xid(window.get())); }));
  // A late configure notice of the maximizing may still bring a resize.
  EXPECT_EQ(events.EventsWithout({"move", "resize", "focus", "blur"}).back(),
            "hide");
}

TEST_F(NativeWindowViewsTest, ResizeIsReportedButAMoveIsNoResize) {
  std::unique_ptr<NativeWindow> window =
      Create("{x: 20, y: 30, width: 300, height: 200}");
  ASSERT_TRUE(WaitMapped(window.get()));
  // Lets the notices that follow mapping pass before recording starts; a late one would add a
  // stray event to the exact lists below.
  views::test::RunFor(base::Milliseconds(100));
  WindowEventRecorder events(window.get());

  window->SetPosition(gfx::Point(120, 130));
  // No loop runs between the call and the check, so the event has to come from within SetPosition
  // itself. The same goes for SetSize below.
  EXPECT_THAT(events.events(), ElementsAre("move"));
  events.Clear();
  window->SetSize(gfx::Size(350, 250));
  EXPECT_THAT(events.events(), ElementsAre("resize"));
  ASSERT_TRUE(WaitForSize(window.get(), gfx::Size(350, 250)));
  // The resize must keep the window where the earlier move put it, and not send it back to the
  // (20, 30) of its options.
  EXPECT_EQ(probe_.GetBounds(Xid(window.get()))->origin(),
            gfx::Point(120, 130));
}

TEST_F(NativeWindowViewsTest, StackingAndWorkspaceHints) {
  std::unique_ptr<NativeWindow> window = Create("{alwaysOnTop: true}");
  WindowEventRecorder events(window.get());
  ASSERT_TRUE(WaitMapped(window.get()));
  EXPECT_EQ(window->GetZOrderLevel(), ui::ZOrderLevel::kFloatingWindow);
  // Exactly one entry is asked for, so a state listed twice would fail too. A property that is not
  // there yet counts as not done and the wait goes on.
  ASSERT_TRUE(RunUntil([&] {
    auto states = probe_.GetAtoms(Xid(window.get()), "_NET_WM_STATE");
    return states && std::count(states->begin(), states->end(),
                                "_NET_WM_STATE_ABOVE") == 1;
  }));
  window->SetAlwaysOnTop(ui::ZOrderLevel::kFloatingWindow);
  window->SetAlwaysOnTop(ui::ZOrderLevel::kNormal);
  // Only a change of level is reported.
  EXPECT_THAT(events.EventsWithout(kIncidentalEvents),
              ElementsAre("always-on-top-changed"));
  EXPECT_TRUE(RunUntil([&] {
    auto states = probe_.GetAtoms(Xid(window.get()), "_NET_WM_STATE");
    return states && std::count(states->begin(), states->end(),
                                "_NET_WM_STATE_ABOVE") == 0;
  }));

  EXPECT_FALSE(window->IsVisibleOnAllWorkspaces());
  window->SetVisibleOnAllWorkspaces(true);
  // Polled, not read once, because the answer need not change at the moment of the call.
  EXPECT_TRUE(RunUntil([&] { return window->IsVisibleOnAllWorkspaces(); }));
  window->SetVisibleOnAllWorkspaces(false);
  EXPECT_TRUE(RunUntil([&] { return !window->IsVisibleOnAllWorkspaces(); }));
}

TEST_F(NativeWindowViewsTest, IgnoringMouseEventsShrinksTheInputRegion) {
  std::unique_ptr<NativeWindow> window = Create("{width: 300, height: 200}");
  ASSERT_TRUE(WaitMapped(window.get()));
  // Asks the server again on each call, so the waits below see the region change and not a stored
  // copy.
  auto input_shape = [&] { return probe_.GetInputShape(Xid(window.get())); };
  window->SetIgnoreMouseEvents(true, false);
  RunUntil([&] {
    // The count is checked before the index, since the list may be empty while the region is being
    // replaced. The wait looks only at the width; the full rectangle is compared afterwards.
    return input_shape().size() == 1 && input_shape()[0].width() == 1;
  });
  // Ignoring the mouse leaves a single pixel in the corner as the input region, not an empty one.
  EXPECT_THAT(input_shape(), ElementsAre(gfx::Rect(0, 0, 1, 1)));
  window->SetIgnoreMouseEvents(false, false);
  RunUntil([&] {
    return input_shape().size() == 1 && input_shape()[0].width() == 300;
  });
  EXPECT_THAT(input_shape(), ElementsAre(gfx::Rect(0, 0, 300, 200)));
}

TEST_F(NativeWindowViewsTest, MoveAboveAnswersWhetherTheIdNamesAWindow) {
  std::unique_ptr<NativeWindow> below = Create("{width: 200, height: 200}");
  std::unique_ptr<NativeWindow> window = Create("{width: 200, height: 200}");
  std::unique_ptr<NativeWindow> hidden = Create("{show: false}");
  std::unique_ptr<NativeWindow> hidden2 = Create("{show: false}");
  ASSERT_TRUE(WaitMapped(below.get()));
  ASSERT_TRUE(WaitMapped(window.get()));
  const std::string below_id = below->GetMediaSourceId();
  // The id is "window:", the X11 id in decimal, and ":0". The "no such window" row below has the
  // same form, so parsing alone is not enough for MoveAbove to answer true.
  EXPECT_EQ(below_id, "window:" + std::to_string(Xid(below.get())) + ":0");

  // Whether the restack changes anything does not matter: only whether
  // the id names an X11 window.
  struct Case {
    const char* what;
    NativeWindow* mover;
    std::string id;
    bool result;
  } const cases[] = {
      {"a screen", window.get(), "screen:0:0", false},
      {"no id", window.get(), "not an id", false},
      {"no such window", window.get(), "window:4294967290:0", false},
      {"itself", window.get(), window->GetMediaSourceId(), true},
      {"hidden above shown", hidden.get(), below_id, true},
      {"shown above hidden", window.get(), hidden->GetMediaSourceId(), true},
      {"hidden above hidden", hidden.get(), hidden2->GetMediaSourceId(), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, c.mover->MoveAbove(c.id)) << c.what;

  // Raise the lower one first, then put the other back above it.
  below->MoveTop();
  // A position in the server's stacking list; a larger index means higher up, as the MoveTop check
  // just below relies on.
  auto index_of = [&](NativeWindow* w) {
    const std::vector<ui::test::X11Probe::XID> stacking = probe_.GetStacking();
    return std::find(stacking.begin(), stacking.end(), Xid(w)) -
           stacking.begin();
  };
  // Without this wait the MoveAbove that follows could find the order it wants already there and
  // would prove nothing.
  ASSERT_TRUE(
      RunUntil([&] { return index_of(below.get()) > index_of(window.get()); }));
  EXPECT_TRUE(window->MoveAbove(below_id));
  EXPECT_TRUE(
      RunUntil([&] { return index_of(window.get()) > index_of(below.get()); }));
  // Already in that order.
  EXPECT_TRUE(window->MoveAbove(below_id));
}

TEST_F(NativeWindowViewsTest, IconReachesTheWindowManager) {
  std::unique_ptr<NativeWindow> window = Create("{show: false}");
  // A 16x16 image filled with opaque red, small enough to check the property's exact length.
  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(16, 16, 1.0f);
  cairo_t* cr = cairo_create(rep.surface());
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // SetIcon is declared on NativeWindowViews and overrides nothing, so the base pointer that
  // Create returns has to be cast down.
  static_cast<NativeWindowViews*>(window.get())
      ->SetIcon(gfx::ImageSkia::CreateFromRep(rep));
  // GDK writes it on its own connection, which it flushes from its loop.
  RunUntil([&] {
    return probe_.GetCardinals(Xid(window.get()), "_NET_WM_ICON").has_value();
  });
  const std::optional<std::vector<long>> icon =
      probe_.GetCardinals(Xid(window.get()), "_NET_WM_ICON");
  ASSERT_TRUE(icon);
  // The property is the width, the height and then one value per pixel: 2 + 16 * 16 = 258.
  ASSERT_EQ(icon->size(), 2u + 16 * 16);
  EXPECT_EQ((*icon)[0], 16);
  EXPECT_EQ((*icon)[1], 16);
  // The first pixel follows the two sizes. Values arrive as longs, which may be 64 bits wide and
  // sign-extended, so only the low 32 are compared: alpha FF, red FF, green 00, blue 00.
  EXPECT_EQ(static_cast<uint32_t>((*icon)[2]), 0xFFFF0000u);
}

// The solid colour the view tree paints is what the X server shows.
TEST_F(NativeWindowViewsTest, PaintsTheBackgroundColour) {
  std::unique_ptr<NativeWindow> window =
      Create("{width: 200, height: 150, backgroundColor: '#3366cc'}");
  ASSERT_TRUE(WaitMapped(window.get()));
  const SkColor expected = SkColorSetRGB(0x33, 0x66, 0xCC);
  // The middle of the 200x150 window is polled until the first paint is on the server; the other
  // points can then be read directly.
  EXPECT_TRUE(RunUntil(
      [&] { return probe_.GetPixel(Xid(window.get()), 100, 75) == expected; }));
  // Two opposite corners, (199, 149) being the last pixel, and a point near the lower left edge
  // show that the colour reaches the borders.
  for (const gfx::Point& p :
       {gfx::Point(0, 0), gfx::Point(199, 149), gfx::Point(10, 140)}) {
    EXPECT_EQ(probe_.GetPixel(Xid(window.get()), p.x(), p.y()), expected)
        << p.ToString();
  }
  // Optional: a picture is saved only when the variable names a directory, so ordinary runs write
  // nothing.
  if (const char* dir = getenv("KESTRUNE_SCREENSHOT_DIR")) {
    EXPECT_TRUE(probe_.SaveScreenshot(Xid(window.get()),
                                      std::string(dir) + "/solid-window.png"));
  }
  // Setting the colour must itself cause a repaint: nothing else here resizes or uncovers the
  // window.
  window->SetBackgroundColor(SkColorSetRGB(0xCC, 0x33, 0x00));
  EXPECT_TRUE(RunUntil([&] {
    return probe_.GetPixel(Xid(window.get()), 100, 75) ==
           SkColorSetRGB(0xCC, 0x33, 0x00);
  }));
}

TEST_F(NativeWindowViewsTest, RelaysFindThePagesWindow) {
  std::unique_ptr<content::WebContents> page = content::WebContents::Create();
  std::unique_ptr<NativeWindow> first = Create("{show: false}");
  std::unique_ptr<NativeWindow> second = Create("{show: false}");
  EXPECT_EQ(NativeWindowRelay::FromWebContents(page.get()), nullptr);
  NativeWindowRelay::CreateForWebContents(page.get(), first->GetWeakPtr());
  // The first window stays the page's.
  NativeWindowRelay::CreateForWebContents(page.get(), second->GetWeakPtr());
  NativeWindowRelay* relay = NativeWindowRelay::FromWebContents(page.get());
  ASSERT_TRUE(relay);
  // Still the first window: a second CreateForWebContents on the same page does not replace the
  // relay's window.
  EXPECT_EQ(relay->GetNativeWindow(), first.get());
  first.reset();
  // The relay was given a weak pointer, so it outlives the window and answers null instead of a
  // dangling address.
  EXPECT_EQ(relay->GetNativeWindow(), nullptr);

  // The relay goes with the page; another page starts without one.
  page.reset();
  // The old relay pointer must not be used from here on. The new page may even get the old one's
  // address, so a relay remembered only by pointer would be found here.
  page = content::WebContents::Create();
  EXPECT_EQ(NativeWindowRelay::FromWebContents(page.get()), nullptr);
}

// A page that allows or forbids its frames to slow down when hidden.
class TestThrottlingSource : public BackgroundThrottlingSource {
 public:
  explicit TestThrottlingSource(bool allows) : allows(allows) {}
  bool GetBackgroundThrottling() const override { return allows; }
  bool allows;
};

TEST_F(NativeWindowViewsTest, ThrottlingNeedsEveryPageToAllowIt) {
  std::unique_ptr<NativeWindow> window = Create("{show: false}");
  ui::Compositor* compositor = window->GetWidget()->GetCompositor();
  ASSERT_TRUE(compositor);
  TestThrottlingSource yes(true), no(false);
  window->AddBackgroundThrottlingSource(&yes);
  EXPECT_TRUE(compositor->background_throttling());
  window->AddBackgroundThrottlingSource(&no);
  // One page that refuses outweighs those that allow it.
  EXPECT_FALSE(compositor->background_throttling());
  no.allows = true;
  // A source has only a getter and cannot announce a new answer, so whoever changes it has to ask
  // the window to work out the state again.
  window->UpdateBackgroundThrottlingState();
  EXPECT_TRUE(compositor->background_throttling());
  no.allows = false;
  // The source refuses again, but removing it also works out the state anew, with no update call,
  // and only the page that allows throttling is left.
  window->RemoveBackgroundThrottlingSource(&no);
  EXPECT_TRUE(compositor->background_throttling());
}

// Adds nothing to the fixture; it gives the closing tests a suite name to be selected by.
class ClosingTest : public NativeWindowViewsTest {};

TEST_F(ClosingTest, ACancelledCloseLeavesTheWindowOpen) {
  // Declared before the window and the handler that writes to it, so it is destroyed after both.
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> window = Create("{width: 200, height: 100}");
  ASSERT_TRUE(WaitMapped(window.get()));
  test::TestCloseHandler handler(window.get(), "w", &log);
  handler.prevent = true;

  window->Close();
  // The handler is asked within Close itself, since no loop has run yet. A vetoed close logs
  // "close" without "closed".
  EXPECT_THAT(log, ElementsAre("close:w"));
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(probe_.IsMapped(Xid(window.get())));
  EXPECT_THAT(WindowList::GetWindows(), Contains(window.get()));

  // The window manager's close button takes the same road.
  probe_.SendDeleteWindow(Xid(window.get()));
  // The request arrives as an event from the server, so the loop must run before the handler hears
  // of it.
  EXPECT_TRUE(RunUntil([&] { return log.size() == 2; }));
  EXPECT_THAT(log, ElementsAre("close:w", "close:w"));
  EXPECT_FALSE(window->IsClosed());

  handler.prevent = false;
  probe_.SendDeleteWindow(Xid(window.get()));
  // Taken after the message is sent but before the loop handles it, while the window still has its
  // id.
  const auto xid = Xid(window.get());
  EXPECT_TRUE(RunUntil([&] { return window->IsClosed(); }));
  EXPECT_THAT(log, ElementsAre("close:w", "close:w", "close:w", "closed:w"));
  EXPECT_TRUE(RunUntil([&] { return !probe_.Exists(xid); }));
  // The list drops the window when it closes, although the test still owns the object.
  EXPECT_THAT(WindowList::GetWindows(), Not(Contains(window.get())));
}

// A page that refuses to unload keeps the window too.
class UnloadRefuser : public NativeWindowObserver {
 public:
  // Counts the calls, so that a test can tell a refusal from never having been asked.
  void OnCloseButtonClicked(bool* prevent_default) override {
    ++asked;
    *prevent_default = true;
  }
  int asked = 0;
};

TEST_F(ClosingTest, CloseButtonHandlersAndImmediateClose) {
  std::vector<std::string> log;
  std::unique_ptr<NativeWindow> window = Create("{show: false}");
  test::TestCloseHandler handler(window.get(), "w", &log);
  UnloadRefuser refuser;
  window->AddObserver(&refuser);
  window->Close();
  // The close handler lets this one through and logs "close:w"; it is the observer that then stops
  // it. Both have to agree before a window closes.
  EXPECT_EQ(refuser.asked, 1);
  EXPECT_FALSE(window->IsClosed());
  // The observer is destroyed before the window, as it is declared later, so it must be taken off
  // while both exist.
  window->RemoveObserver(&refuser);

  // CloseImmediately asks nobody.
  handler.prevent = true;
  const auto xid = Xid(window.get());
  window->CloseImmediately();
  // The "close:w" is left from the refused attempt above; the immediate close adds only
  // "closed:w", even with a handler set to prevent.
  EXPECT_THAT(log, ElementsAre("close:w", "closed:w"));
  EXPECT_TRUE(window->IsClosed());
  EXPECT_TRUE(RunUntil([&] { return !probe_.Exists(xid); }));
  // The window object answers as a closed window from then on.
  EXPECT_FALSE(window->IsVisible());
  window->Show();
  window->Close();
  // An unchanged log shows that closing a second time neither asks nor reports again.
  EXPECT_THAT(log, ElementsAre("close:w", "closed:w"));
}

TEST_F(ClosingTest, ModalChildrenDisableTheirParent) {
  std::unique_ptr<NativeWindow> parent = Create("{width: 300, height: 200}");
  ASSERT_TRUE(WaitMapped(parent.get()));
  std::unique_ptr<NativeWindow> first =
      Create("{modal: true, show: false}", parent.get());
  std::unique_ptr<NativeWindow> second =
      Create("{modal: true, show: false}", parent.get());
  // Modal children count from being shown, not from being created, so two hidden ones leave the
  // parent enabled.
  EXPECT_TRUE(parent->IsEnabled());
  first->Show();
  second->Show();
  EXPECT_FALSE(parent->IsEnabled());
  // The number of children that block the parent goes from 2 to 1 here and stays 1 through the
  // second hide and the close of the same child. Only closing the other brings it to 0 and enables
  // the parent.
  first->Hide();
  // Hidden twice, or hidden and then closed, a child counts once: the
  // other one still blocks the parent.
  first->Hide();
  EXPECT_FALSE(parent->IsEnabled());
  first->CloseImmediately();
  EXPECT_FALSE(parent->IsEnabled());
  second->CloseImmediately();
  EXPECT_TRUE(parent->IsEnabled());
  // The closed window object is replaced by a new child, which is hidden and so does not count
  // yet.
  first = Create("{modal: true, show: false}", parent.get());

  // A parent disabled by its owner stays so whatever its children do.
  parent->SetEnabled(false);
  first->Show();
  first->CloseImmediately();
  // The blocking child is gone, but the owner's own setting is a separate reason and still holds;
  // only SetEnabled(true) lifts it.
  EXPECT_FALSE(parent->IsEnabled());
  parent->SetEnabled(true);
  EXPECT_TRUE(parent->IsEnabled());
}

// Input the X server delivers, through XTest.
class InputTest : public NativeWindowViewsTest {
 protected:
  // The click goes to a point on the screen, not to a window, so the target must be mapped and
  // uncovered there. A 200x200 window at (100, 100) is clicked at (200, 200).
  void ClickButton(NativeWindow* window, unsigned button) {
    const gfx::Rect bounds = *probe_.GetBounds(Xid(window));
    probe_.Click(bounds.CenterPoint().x(), bounds.CenterPoint().y(), button);
  }
};

TEST_F(InputTest, BackAndForwardButtonsAreAppCommandsUnlessDisabled) {
  std::unique_ptr<NativeWindow> window =
      Create("{x: 100, y: 100, width: 200, height: 200}");
  ASSERT_TRUE(WaitMapped(window.get()));
  views::test::RunFor(base::Milliseconds(100));
  WindowEventRecorder events(window.get());

  // By X convention buttons 8 and 9 are back and forward. Button 1 is clicked as well to show that
  // an ordinary click gives no command.
  ClickButton(window.get(), 8);
  ClickButton(window.get(), 9);
  ClickButton(window.get(), 1);
  ASSERT_TRUE(RunUntil(
      [&] { return events.EventsWithout(kIncidentalEvents).size() >= 2; }));
  // The wait above ends at two events; this leaves time for a wrong third one from button 1 to
  // appear.
  views::test::RunFor(base::Milliseconds(100));
  EXPECT_THAT(events.EventsWithout(kIncidentalEvents),
              ElementsAre("app-command:browser-backward",
                          "app-command:browser-forward"));

  // A disabled window discards its input.
  events.Clear();
  window->SetEnabled(false);
  ClickButton(window.get(), 8);
  // No event is expected, so the only thing to do is give one enough time to arrive.
  views::test::RunFor(base::Milliseconds(300));
  EXPECT_THAT(events.EventsWithout(kIncidentalEvents), ElementsAre());
  window->SetEnabled(true);
  // The same click counts again once the window is enabled, so the silence before came from
  // disabling it and not from a click that missed.
  ClickButton(window.get(), 8);
  EXPECT_TRUE(RunUntil(
      [&] { return !events.EventsWithout(kIncidentalEvents).empty(); }));
}

}  // namespace
}  // namespace kestrune
