/*
 * Drives the menu bar through a hidden window and checks its layout, mnemonics, Alt handling and
 * painting. SetUp builds a five-item model but does not set it, so each test chooses when the
 * window gets its menu. Key events go straight to the root view, commands land in the test
 * delegate's `executed` list, and the paint test draws into a cairo image to read single pixels.
 */
#include "shell/browser/ui/views/menu_bar.h"

#include <cairo.h>

#include <memory>
#include <string>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/native_window_views.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/browser/ui/test_support/test_menu_delegate.h"
#include "shell/browser/ui/views/root_view.h"
#include "shell/browser/ui/views/submenu_button.h"
#include "ui/events/event.h"
#include "ui/gfx/canvas.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

// Members are destroyed in reverse order: the window goes first, while the models it was given,
// their delegate and the task environment still exist.
class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    window_.reset(static_cast<NativeWindowViews*>(
        test::CreateHiddenWindow().release()));
    window_->SetBounds(gfx::Rect(0, 0, 400, 300));
    // Items 0 and 1 open the same submenu; items 2 to 4 are plain and run at once. The second
    // argument is the command id, so "&Bar" at index 4 runs command 5.
    model_.InsertSubMenuAt(0, 1, u"&File", &submenu_);
    model_.InsertSubMenuAt(1, 2, u"S&ave", &submenu_);
    model_.InsertItemAt(2, 3, u"A&&B");
    model_.InsertItemAt(3, 4, u"&edit");
    model_.InsertItemAt(4, 5, u"&Bar");
  }

  RootView* root_view() { return window_->root_view(); }
  SubmenuButton* button(size_t index) {
    return root_view()->menu_bar()->button_at(index);
  }

  // The key event as the window hands it over.
  void Key(bool down, ui::KeyboardCode key, int flags) {
    root_view()->HandleKeyEvent(ui::KeyEvent(
        down ? ui::EventType::kKeyPressed : ui::EventType::kKeyReleased, key,
        flags));
  }

  base::test::SingleThreadTaskEnvironment task_environment_;
  test::TestMenuDelegate delegate_;
  KestruneMenuModel model_{&delegate_};
  KestruneMenuModel submenu_{&delegate_};
  std::unique_ptr<NativeWindowViews> window_;
};

TEST_F(MenuBarTest, LayoutFollowsTheMenu) {
  views::View* content = window_->content_view();
  const int height = root_view()->height();
  window_->SetMenu(&model_);
  ASSERT_TRUE(root_view()->HasMenu());
  EXPECT_TRUE(window_->IsMenuBarVisible());
  // The bar takes the top 25 pixels, and the content loses the same height: it starts at 25 and is
  // `height` - 25 tall.
  EXPECT_EQ(root_view()->menu_bar()->bounds(),
            gfx::Rect(0, 0, root_view()->width(), 25));
  EXPECT_EQ(content->bounds(), gfx::Rect(0, 25, root_view()->width(), height - 25));
  EXPECT_EQ(root_view()->menu_bar()->children().size(), 5u);
  EXPECT_STREQ(root_view()->menu_bar()->GetClassName(), "KestruneMenuBar");

  window_->SetMenu(nullptr);
  EXPECT_FALSE(root_view()->HasMenu());
  EXPECT_EQ(content->bounds(), gfx::Rect(0, 0, root_view()->width(), height));
}

TEST_F(MenuBarTest, Mnemonics) {
  window_->SetMenu(&model_);
  MenuBar* bar = root_view()->menu_bar();
  const gfx::FontList& font = button(0)->font_list();
  EXPECT_EQ(button(0)->GetText(), u"File");
  EXPECT_EQ(button(0)->GetMnemonic(), u'F');
  EXPECT_EQ(button(0)->underline_start(), 0);
  EXPECT_EQ(button(0)->underline_end(), font.GetStringSize(u"F").width());
  EXPECT_EQ(button(1)->GetMnemonic(), u'A');
  // Underline offsets are pixels from the start of the text: for "S&ave" from the width of "S" to
  // the width of "Sa".
  EXPECT_EQ(button(1)->underline_start(), font.GetStringSize(u"S").width());
  EXPECT_EQ(button(1)->underline_end(), font.GetStringSize(u"Sa").width());
  // Doubled ampersands are text, and mark nothing.
  EXPECT_EQ(button(2)->GetText(), u"A&B");
  EXPECT_EQ(button(2)->GetMnemonic(), 0);
  // The lower-case mark in "&edit" comes back as upper case, the form HasMnemonic compares with.
  EXPECT_EQ(button(3)->GetMnemonic(), u'E');
  EXPECT_TRUE(bar->HasMnemonic(u'E'));
  EXPECT_TRUE(bar->HasMnemonic(u'B'));
  EXPECT_FALSE(bar->HasMnemonic(u'X'));
  EXPECT_FALSE(bar->HasMnemonic(0));
}

TEST_F(MenuBarTest, AltShowsAnAutoHiddenBar) {
  window_->SetAutoHideMenuBar(true);
  window_->SetMenu(&model_);
  ASSERT_TRUE(root_view()->HasMenu());
  EXPECT_FALSE(window_->IsMenuBarVisible());

  // A letter between Alt's press and release ends the lone Alt press.
  Key(true, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  Key(true, static_cast<ui::KeyboardCode>('X'), ui::EF_ALT_DOWN);
  Key(false, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  EXPECT_FALSE(window_->IsMenuBarVisible());
  // Alt with Shift is no mnemonic.
  Key(true, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  // B is the mnemonic of "&Bar", so Shift alone is what keeps the item from running here.
  Key(true, static_cast<ui::KeyboardCode>('B'),
      ui::EF_ALT_DOWN | ui::EF_SHIFT_DOWN);
  EXPECT_FALSE(window_->IsMenuBarVisible());
  // A lone Alt toggles the bar and, shown, its mnemonics.
  Key(true, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  Key(false, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  EXPECT_TRUE(window_->IsMenuBarVisible());
  EXPECT_TRUE(button(0)->mnemonic_visible());
  Key(true, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  Key(false, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  EXPECT_FALSE(window_->IsMenuBarVisible());
  // Alt and a mnemonic of an item without submenu (lock keys do not
  // count) shows the bar and runs the item.
  Key(true, ui::VKEY_MENU, ui::EF_ALT_DOWN);
  Key(true, static_cast<ui::KeyboardCode>('B'),
      ui::EF_ALT_DOWN | ui::EF_CAPS_LOCK_ON | ui::EF_NUM_LOCK_ON);
  EXPECT_TRUE(window_->IsMenuBarVisible());
  // Command 5 with event flags 0, since ButtonPressed activates plain items with 0. The list holds
  // one entry, so the earlier key sequences ran nothing.
  EXPECT_EQ(delegate_.executed, (std::vector<std::pair<int, int>>{{5, 0}}));
}

TEST_F(MenuBarTest, PaintsUnderlinesOnlyWhenShown) {
  window_->SetMenu(&model_);
  MenuBar* bar = root_view()->menu_bar();
  SubmenuButton* file = button(0);
  file->SetUnderlineColor(SkColorSetARGB(0xFF, 0xFF, 0, 0));
  const gfx::Rect bounds = bar->bounds();
  // Returns a surface the caller must destroy. The canvas goes out of scope before its cairo
  // context is destroyed, and the flush completes drawing before the pixels are read.
  auto paint = [&] {
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, bounds.width(), bounds.height());
    cairo_t* cr = cairo_create(surface);
    {
      gfx::Canvas canvas(cr);
      bar->Paint(&canvas);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
  };
  auto pixel = [](cairo_surface_t* surface, int x, int y) {
    const auto* data = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(surface));
    // The stride is in bytes and a pixel takes four, so stride / 4 is the length of a row in
    // pixels: a stride of 1600 gives 400.
    return data[y * cairo_image_surface_get_stride(surface) / 4 + x];
  };
  // The underline's row and first pixel, as the button places them.
  const gfx::Size text = file->font_list().GetStringSize(u"File");
  const int x = file->x() + (file->width() - text.width()) / 2 +
                file->underline_start();
  const int y = file->y() + (text.height() + file->height()) / 2 - 2;

  cairo_surface_t* plain = paint();
  EXPECT_EQ(pixel(plain, bounds.width() - 1, 1), bar->background_color());
  EXPECT_NE(pixel(plain, x, y), 0xFFFF0000u);
  cairo_surface_destroy(plain);

  bar->ShowMnemonics(true);
  cairo_surface_t* underlined = paint();
  EXPECT_EQ(pixel(underlined, x, y), 0xFFFF0000u);
  // The end offset is exclusive: offsets 0 and 7 would put the last red pixel at x + 6.
  EXPECT_EQ(pixel(underlined, x + file->underline_end() -
                                  file->underline_start() - 1, y),
            0xFFFF0000u);
  cairo_surface_destroy(underlined);
}

}  // namespace
}  // namespace kestrune
