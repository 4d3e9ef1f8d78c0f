/*
 * Checks how new widgets get their native kind and when the window manager is taken to draw the
 * title bar. The first test runs a table of init parameters through OnBeforeWidgetInit in the test
 * process. The second needs a process of its own, because the desktop is looked up once and the
 * answer kept.
 */
#include "shell/browser/ui/views/kestrune_views_delegate.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include "gtest/gtest.h"
#include "ui/views/widget/widget.h"

namespace kestrune {
namespace {

using Params = views::Widget::InitParams;
using Kind = views::Widget::NativeWidgetKind;

TEST(KestruneViewsDelegateTest, NativeWidgetKindOfNewWidgets) {
  KestruneViewsDelegate delegate;
  ASSERT_EQ(views::ViewsDelegate::GetInstance(), &delegate);
  // Any non-null native view stands for a parent here.
  auto* parent = reinterpret_cast<GtkWidget*>(&delegate);
  struct {
    const char* name;
    Params::Type type;
    bool has_parent;
    Kind given;
    Kind expected;
  } cases[] = {
      {"top-level window", Params::TYPE_WINDOW, false, Kind::kUnset,
       Kind::kDesktop},
      {"window with a parent", Params::TYPE_WINDOW, true, Kind::kUnset,
       Kind::kChild},
      {"popup with a parent", Params::TYPE_POPUP, true, Kind::kUnset,
       Kind::kChild},
      {"menu with a parent", Params::TYPE_MENU, true, Kind::kUnset,
       Kind::kDesktop},
      {"tooltip with a parent", Params::TYPE_TOOLTIP, true, Kind::kUnset,
       Kind::kDesktop},
      {"kind already chosen", Params::TYPE_WINDOW, true, Kind::kDesktop,
       Kind::kDesktop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params params(c.type);
    params.parent = c.has_parent ? parent : nullptr;
    params.native_widget = c.given;
    delegate.OnBeforeWidgetInit(&params);
    EXPECT_EQ(params.native_widget, c.expected);
  }
  // False ends the check before the desktop is looked up, so this holds on any desktop and leaves
  // nothing cached.
  EXPECT_FALSE(delegate.WindowManagerProvidesTitleBar(false));
}

TEST(KestruneViewsDelegateDeathTest, UnityDrawsTheTitleBarOfMaximizedWindows) {
  // The threadsafe style runs the test binary afresh for the child, so no desktop answer is cached
  // there yet when XDG_CURRENT_DESKTOP is set. Exit code 0 means both answers were right.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("XDG_CURRENT_DESKTOP", "Unity", 1);
        KestruneViewsDelegate delegate;
        const bool ok = delegate.WindowManagerProvidesTitleBar(true) &&
                        !delegate.WindowManagerProvidesTitleBar(false);
        _exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrune
