/*
 * Tests the GTK menu against real GTK widgets, with a test delegate that supplies item states and
 * records what the menu asks and runs. Each test fills a model, builds the menu from it, and then
 * inspects the resulting GTK children by position. State changes are made in the delegate and
 * become visible in the widgets after a refresh. The models are declared before the menu in each
 * test, so that the menu, which points to them, is destroyed first.
 */
#include "shell/browser/ui/gtk/menu_gtk.h"

#include <string>
#include <vector>

#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "shell/browser/ui/kestrune_menu_model.h"
#include "shell/browser/ui/test_support/test_menu_delegate.h"
#include "ui/events/event_constants.h"
#include "ui/views/linux_ui/gtk_libraries.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

using test::GtkMenuChildren;

// Null for an item whose child is no label.
GtkWidget* LabelOf(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  return GTK_IS_LABEL(child) ? child : nullptr;
}

// The delegate is a member, so it outlives the models and menus that the tests make as locals.
class MenuGtkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    // Pixbuf functions are found at run time, and their forwarders stop the process when called
    // unresolved; this has to come before a test builds an icon.
    gtk_symbols::LoadGdkPixbufSymbols(ui::GetGdkPixbufLibraryHandle());
  }

  base::test::SingleThreadTaskEnvironment task_environment_;
  test::TestMenuDelegate delegate_;
};

// Follows labels from the model's `&` notation to what GTK shows. `snake_case` must keep its
// underscore and gain no mnemonic, which it would if the underscore were not escaped.
TEST_F(MenuGtkTest, Labels) {
  const struct {
    const char16_t* label;
    const char* text;      // As shown.
    guint mnemonic;        // 0xffffff for none.
  } cases[] = {
      {u"&File", "File", GDK_KEY_f},
      {u"A&&B", "A&B", 0xffffff},
      {u"snake_case", "snake_case", 0xffffff},
  };
  KestruneMenuModel model(&delegate_);
  // Command ids start at 1 while indices start at 0, so a mix-up of the two would show.
  for (size_t i = 0; i < std::size(cases); ++i)
    model.InsertItemAt(i, static_cast<int>(i + 1), cases[i].label);
  MenuGtk menu(&model);
  const std::vector<GtkWidget*> items =
      GtkMenuChildren(GTK_WIDGET(menu.GetGtkMenu()));
  // Asserted, not expected: the loop below uses the item's position as an index into `cases`.
  ASSERT_EQ(items.size(), std::size(cases));
  for (size_t i = 0; i < items.size(); ++i) {
    GtkWidget* label = LabelOf(items[i]);
    ASSERT_TRUE(label);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), cases[i].text);
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)),
              cases[i].mnemonic);
    // Items are marked with their index.
    size_t index = 99;
    // 99 is no index in this menu of three, so the comparison below fails unless the call has
    // written its result.
    EXPECT_TRUE(gtk_menu::GetMenuIdOfItem(items[i], &index));
    EXPECT_EQ(index, i);
  }
}

// Takes one menu through its life: build, refresh with changed states, then choices.
TEST_F(MenuGtkTest, RadioGroupsAndRefresh) {
  KestruneMenuModel model(&delegate_);
  KestruneMenuModel submenu(&delegate_);
  model.InsertRadioItemAt(0, 1, u"One", 5);
  model.InsertRadioItemAt(1, 2, u"Two", 5);
  model.InsertCheckItemAt(2, 3, u"Check");
  model.InsertItemAt(3, 4, u"Hidden");
  model.InsertSubMenuAt(4, 5, u"Sub", &submenu);
  // The same group id, 5, as in the parent menu, to show that ids count per menu.
  submenu.InsertRadioItemAt(0, 6, u"Three", 5);
  // These are command ids, not indices: "Two", "Check" and "Three" are checked, and "Hidden" is
  // the item at index 3.
  delegate_.checked = {2, 3, 6};
  delegate_.hidden = {4};
  MenuGtk menu(&model);

  const std::vector<GtkWidget*> items =
      GtkMenuChildren(GTK_WIDGET(menu.GetGtkMenu()));
  ASSERT_EQ(items.size(), 5u);
  // GTK hands out the same list for each member of a group, so comparing the pointers is enough.
  GSList* group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(items[0]));
  EXPECT_EQ(group, gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(items[1])));
  // The same group id in a submenu is another group.
  GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[4]));
  GtkWidget* three = GtkMenuChildren(sub)[0];
  EXPECT_NE(group, gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(three)));
  // Building the submenu told its model it shows, once.
  EXPECT_EQ(delegate_.log, std::vector<std::string>{"show"});

  // State comes from the model; setting check marks runs no command.
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[0])));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[1])));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[2])));
  EXPECT_FALSE(gtk_widget_get_visible(items[3]));
  // Moves the check mark from "Two" to "One". GTK then deselects "Two" by itself, which also emits
  // "activate"; the empty `executed` below shows that neither signal ran a command.
  delegate_.checked = {1};
  delegate_.hidden.clear();
  delegate_.disabled = {3};
  menu.Refresh();
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[0])));
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[2])));
  EXPECT_TRUE(gtk_widget_get_visible(items[3]));
  EXPECT_FALSE(gtk_widget_get_sensitive(items[2]));
  EXPECT_TRUE(delegate_.executed.empty());

  // Choosing runs the command: without a current event, with no flags.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[3]));
  // Each pair is a command id and its event flags.
  EXPECT_EQ(delegate_.executed, (std::vector<std::pair<int, int>>{{4, 0}}));
  // A disabled item activated through GTK (a key binding) runs nothing.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
  // Choosing a radio item: the one deselected runs nothing.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[1]));
  // Had the disabled item run, a pair with id 3 would stand between these two; had the deselected
  // "One" run, a pair with id 1 would be there.
  EXPECT_EQ(delegate_.executed,
            (std::vector<std::pair<int, int>>{{4, 0}, {2, 0}}));
}

// Building and refreshing ask each menu's states in runs, so that the
// script may answer them at once; a submenu's script runs outside them.
TEST_F(MenuGtkTest, StatesAskedInRuns) {
  KestruneMenuModel model(&delegate_);
  KestruneMenuModel submenu(&delegate_);
  model.InsertCheckItemAt(0, 1, u"Check");
  model.InsertSubMenuAt(1, 2, u"Sub", &submenu);
  // Placed after the submenu on purpose: its states are asked once the parent's run has been
  // closed for the submenu and opened again.
  model.InsertItemAt(2, 3, u"After");
  submenu.InsertCheckItemAt(0, 4, u"Inner");
  delegate_.checked = {1, 4};
  delegate_.hidden = {3};
  MenuGtk menu(&model);
  // Counts questions asked while no run was open; zero means the builder and the first refresh
  // wrapped them all.
  EXPECT_EQ(delegate_.queries_outside_runs, 0);
  EXPECT_GT(delegate_.queries_in_runs, 0);
  EXPECT_EQ(delegate_.open_query_runs, 0);
  // One entry for the one submenu shown, with no run open at that moment.
  EXPECT_EQ(delegate_.open_query_runs_at_show, std::vector<int>{0});

  const std::vector<GtkWidget*> items =
      GtkMenuChildren(GTK_WIDGET(menu.GetGtkMenu()));
  ASSERT_EQ(items.size(), 3u);
  GtkWidget* inner =
      GtkMenuChildren(gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[1])))[0];
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[0])));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(inner)));
  EXPECT_FALSE(gtk_widget_get_visible(items[2]));

  // A refresh: the menu's run and the submenu's, both closed.
  const int runs = delegate_.query_runs;
  const int asked = delegate_.queries_in_runs;
  delegate_.checked = {};
  // Id 4 is the item inside the submenu, so its sensitivity shows that the refresh went down a
  // level.
  delegate_.disabled = {4};
  menu.Refresh();
  EXPECT_EQ(delegate_.query_runs, runs + 2);
  EXPECT_GT(delegate_.queries_in_runs, asked);
  EXPECT_EQ(delegate_.queries_outside_runs, 0);
  EXPECT_EQ(delegate_.open_query_runs, 0);
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[0])));
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(inner)));
  EXPECT_FALSE(gtk_widget_get_sensitive(inner));
}

// Needs an X11 display: elsewhere the builder sets no accelerators and the first comparison fails.
TEST_F(MenuGtkTest, AcceleratorsShownOnX11) {
  KestruneMenuModel model(&delegate_);
  model.InsertItemAt(0, 1, u"Save");
  model.InsertItemAt(1, 2, u"Copy");
  model.InsertItemAt(2, 3, u"Super");
  delegate_.accelerators[1] = ui::Accelerator(
      static_cast<ui::KeyboardCode>('S'),
      ui::EF_CONTROL_DOWN | ui::EF_SHIFT_DOWN);
  // A role's default is not shown in these menus.
  delegate_.default_accelerators[2] =
      ui::Accelerator(static_cast<ui::KeyboardCode>('C'), ui::EF_CONTROL_DOWN);
  // Alt is what should remain of this pair; GDK calls it MOD1.
  delegate_.accelerators[3] = ui::Accelerator(
      static_cast<ui::KeyboardCode>('K'), ui::EF_COMMAND_DOWN | ui::EF_ALT_DOWN);
  MenuGtk menu(&model);
  const std::vector<GtkWidget*> items =
      GtkMenuChildren(GTK_WIDGET(menu.GetGtkMenu()));
  // Reads back what the label would draw. A key of 0 means that no accelerator was set.
  auto accel = [](GtkWidget* item) {
    guint key = 0;
    GdkModifierType mods = static_cast<GdkModifierType>(0);
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(LabelOf(item)), &key, &mods);
    return std::make_pair(key, static_cast<unsigned>(mods));
  };
  // The key is the lower-case `s` although Shift is held, since Shift is reported in the mask.
  EXPECT_EQ(accel(items[0]),
            std::make_pair(static_cast<guint>(GDK_KEY_s),
                           static_cast<unsigned>(GDK_CONTROL_MASK |
                                                 GDK_SHIFT_MASK)));
  EXPECT_EQ(accel(items[1]).first, 0u);
  // Command is dropped.
  EXPECT_EQ(accel(items[2]),
            std::make_pair(static_cast<guint>(GDK_KEY_k),
                           static_cast<unsigned>(GDK_MOD1_MASK)));
}

}  // namespace
}  // namespace kestrune
