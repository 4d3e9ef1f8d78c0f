/*
 * Turns a MenuItemView tree into GTK menu widgets, pops them up over a parent window, and passes
 * what happens back to the tree's delegate. RunMenuAt builds the widgets afresh for each run, and
 * each menu's labels, states and check marks are asked of the delegate as it opens. GTK signals
 * come in through static handlers that find the runner in their data pointer; closing and choosing
 * only record state and post Finish, which destroys the widgets and then makes the final delegate
 * calls. Delegate calls may run script that destroys the runner, so a weak pointer is tested after
 * them wherever more work follows.
 */
#include "ui/views/controls/menu/menu_runner.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/single_thread_task_runner.h"
#include "ui/base/mnemonic_util.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/controls/menu/menu_delegate.h"
#include "ui/views/controls/menu/menu_item_view.h"
#include "ui/views/controls/menu/menu_model_adapter.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"
#include "ui/views/widget/gdk_event_conversion.h"
#include "ui/views/widget/host_gtk_window.h"
#include "ui/views/widget/widget.h"

namespace views {

namespace {

// GObject data keys: the MenuItemView of a GTK item or submenu.
constexpr char kItemKey[] = "views-menu-item";

// Holds unowned pointers: RunMenuAt adds a runner, and Finish or the destructor removes it,
// whichever comes first, so no entry outlives its runner.
std::vector<MenuRunner*>& RunningRunners() {
  static std::vector<MenuRunner*> runners;
  return runners;
}

// Both kinds of widget use the one key: on an item it gives that item, on a menu the item the menu
// belongs to (the root for the outermost). The pointer is not owned by the widget; the tree under
// root_ keeps it alive. Null when the key was not set.
MenuItemView* ItemOf(GtkWidget* widget) {
  return static_cast<MenuItemView*>(g_object_get_data(G_OBJECT(widget), kItemKey));
}

// GLib allocates the escaped text, so it is copied and then released with g_free. The -1 means the
// input is read up to its terminating NUL.
std::string EscapeMarkup(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result(escaped);
  g_free(escaped);
  return result;
}

// The item's icon as a pixbuf of its 1x bitmap; null without one.
GdkPixbuf* PixbufOfIcon(const gfx::Image& icon) {
  // Two ways to have no icon: an empty image, and an image with no bitmap at this scale. Both give
  // null, and the item is then built without an image.
  if (icon.IsEmpty())
    return nullptr;
  const gfx::ImageSkiaRep rep = icon.AsImageSkia().GetRepresentation(1.0f);
  if (rep.is_null())
    return nullptr;
  // The pixels are copied out of the surface, so the pixbuf outlives `rep`. The caller owns the
  // returned reference and must release it.
  return gdk_pixbuf_get_from_surface(rep.surface(), 0, 0, rep.pixel_width(),
                                     rep.pixel_height());
}

}  // namespace

MenuRunner::MenuRunner(ui::MenuModel* menu_model,
                       int32_t run_types,
                       base::RepeatingClosure on_menu_closed_callback)
    : run_types_(run_types),
      adapter_(std::make_unique<MenuModelAdapter>(
          menu_model,
          std::move(on_menu_closed_callback))) {
  // The root's delegate is the adapter, so the adapter must outlive the tree. The member order
  // sees to that: root_ is declared after adapter_ and so is destroyed first.
  root_ = adapter_->CreateMenu();
}

// adapter_ stays null here. The rest of the class therefore reaches the delegate through
// root_->GetDelegate(), which works for both constructors.
MenuRunner::MenuRunner(std::unique_ptr<MenuItemView> menu, int32_t run_types)
    : run_types_(run_types), root_(std::move(menu)) {}

// A menu still shown is reported hidden, innermost first, but no command runs and OnMenuClosed is
// not called. A Finish task already posted is bound to a weak pointer and does nothing once the
// runner is gone.
MenuRunner::~MenuRunner() {
  if (running_) {
    // Nothing more reaches this object from GTK.
    signals_.clear();
    MenuDelegate* delegate = root_->GetDelegate();
    // Moved to a local so that the loop walks a list no delegate call can change.
    std::vector<MenuItemView*> shown = std::move(shown_);
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      delegate->WillHideMenu(*it);
    std::erase(RunningRunners(), this);
  }
  // Must come before SetParentWindow(nullptr), as it finds the host through parent_window_. After
  // a normal close Finish has already said so, and this call does nothing.
  TellParentMenuShown(false);
  SetParentWindow(nullptr);
  DestroyGtkMenu();
}

// Registers parent_window_ as a GObject weak pointer, so it becomes null by itself when the window
// goes away. The old registration has to be removed before the pointer is overwritten or the
// runner dies; otherwise GObject would later write null into a member that means something else or
// no longer exists.
void MenuRunner::SetParentWindow(GtkWidget* window) {
  if (parent_window_) {
    g_object_remove_weak_pointer(G_OBJECT(parent_window_),
                                 reinterpret_cast<gpointer*>(&parent_window_));
  }
  parent_window_ = window;
  if (parent_window_) {
    g_object_add_weak_pointer(G_OBJECT(parent_window_),
                              reinterpret_cast<gpointer*>(&parent_window_));
  }
}

// told_parent_ keeps the reports paired: a repeated value is dropped, so the host hears one
// "hidden" for each "shown". The flag changes even when the window is gone, since there is no one
// left to tell.
void MenuRunner::TellParentMenuShown(bool shown) {
  if (told_parent_ == shown)
    return;
  told_parent_ = shown;
  if (!parent_window_)
    return;
  if (DesktopWindowTreeHostLinux* host =
          GetHostOfGtkWindow(GTK_WINDOW(parent_window_))) {
    host->SetMenuShown(shown);
  }
}

// static
std::vector<MenuRunner*> MenuRunner::GetRunningForTesting() {
  return RunningRunners();
}

bool MenuRunner::IsRunning() const {
  return running_;
}

// Returns before the run is over: GTK's "deactivate" leads to OnDeactivated, which posts Finish,
// and IsRunning stays true until that task runs. A menu already closing is left alone.
void MenuRunner::Cancel() {
  if (running_ && gtk_menu_ && !closing_)
    gtk_menu_shell_cancel(GTK_MENU_SHELL(gtk_menu_));
}

// Both branches end in the same conversion because the result goes to GTK's mnemonic functions,
// where an underscore marks the letter after it.
std::string MenuRunner::LabelText(const std::u16string& label) const {
  if (run_types_ & HAS_MNEMONICS)
    return ui::ConvertAcceleratorsFromWindowsStyle(base::UTF16ToUTF8(label));
  // Shown as written: an underscore is no mnemonic.
  return ui::ConvertAcceleratorsFromWindowsStyle(
      base::UTF16ToUTF8(ui::RemoveAcceleratorChar(label)));
}

// Does nothing for a widget whose child is not a label. With a secondary label the text becomes
// Pango markup, so both parts are escaped first: a title such as "a < b" would otherwise be read
// as the start of a tag.
void MenuRunner::SetItemLabel(GtkWidget* widget,
                              const std::u16string& label,
                              const std::u16string& secondary) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
  if (!GTK_IS_LABEL(child))
    return;
  const std::string text = LabelText(label);
  if (secondary.empty()) {
    gtk_label_set_text_with_mnemonic(GTK_LABEL(child), text.c_str());
    return;
  }
  // The secondary label goes under the label, smaller.
  const std::string markup = EscapeMarkup(text) + "\n<small>" +
                             EscapeMarkup(base::UTF16ToUTF8(secondary)) +
                             "</small>";
  gtk_label_set_markup_with_mnemonic(GTK_LABEL(child), markup.c_str());
}

// Builds one menu and, by recursion, the submenus below it, recording each in all_menus_ and
// signals_. States are not set here; RefreshMenu does that when the menu opens.
GtkWidget* MenuRunner::BuildGtkMenu(MenuItemView* parent) {
  GtkWidget* menu = gtk_menu_new();
  g_object_set_data(G_OBJECT(menu), kItemKey, parent);
  all_menus_.push_back(menu);
  signals_.emplace_back(menu, "motion-notify-event", G_CALLBACK(&OnMotion),
                        this);
  signals_.emplace_back(menu, "move-current", G_CALLBACK(&OnMoveCurrent),
                        this);
  // The outermost menu gets no show and hide handlers: RunMenuAt reports its showing and Finish
  // its hiding, so connecting them would report both twice.
  if (parent != root_.get()) {
    signals_.emplace_back(menu, "show", G_CALLBACK(&OnSubmenuShow), this);
    signals_.emplace_back(menu, "hide", G_CALLBACK(&OnSubmenuHide), this);
  }

  // Radio groups do not span menus.
  std::map<int, GtkWidget*> radio_groups;
  for (const std::unique_ptr<MenuItemView>& item : parent->items()) {
    GtkWidget* widget = nullptr;
    const bool separator = item->GetType() == MenuItemView::Type::kSeparator;
    // With a secondary label the label is set as markup below.
    const std::string label =
        separator || !item->secondary_title().empty()
            ? std::string()
            : LabelText(item->title());
    switch (item->GetType()) {
      case MenuItemView::Type::kSeparator:
        widget = gtk_separator_menu_item_new();
        break;
      case MenuItemView::Type::kCheckbox:
        widget = gtk_check_menu_item_new_with_mnemonic(label.c_str());
        break;
      case MenuItemView::Type::kRadio: {
        // The first item of a group creates the GTK group and later ones join it through that
        // widget. With groups 1, 1, 2 the second item joins the first, and the third starts a
        // group of its own.
        auto group = radio_groups.find(item->radio_group());
        if (group != radio_groups.end()) {
          widget = gtk_radio_menu_item_new_with_mnemonic_from_widget(
              GTK_RADIO_MENU_ITEM(group->second), label.c_str());
        } else {
          widget = gtk_radio_menu_item_new_with_mnemonic(nullptr, label.c_str());
          radio_groups[item->radio_group()] = widget;
        }
        break;
      }
      case MenuItemView::Type::kNormal:
      case MenuItemView::Type::kSubMenu:
        if (GdkPixbuf* pixbuf = PixbufOfIcon(item->icon())) {
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          widget = gtk_image_menu_item_new_with_mnemonic(label.c_str());
          gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(widget),
                                        gtk_image_new_from_pixbuf(pixbuf));
          gtk_image_menu_item_set_always_show_image(
              GTK_IMAGE_MENU_ITEM(widget), TRUE);
          G_GNUC_END_IGNORE_DEPRECATIONS
          g_object_unref(pixbuf);
        } else {
          widget = gtk_menu_item_new_with_mnemonic(label.c_str());
        }
        break;
    }
    g_object_set_data(G_OBJECT(widget), kItemKey, item.get());
    if (!separator && !item->secondary_title().empty())
      SetItemLabel(widget, item->title(), item->secondary_title());
    // An item with a submenu gets no "activate" handler, since picking it opens the submenu and is
    // not a choice of command.
    if (item->HasSubmenu()) {
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget),
                                BuildGtkMenu(item.get()));
    } else if (!separator) {
      // The items go with the menu, before this runner does: a plain
      // connection is enough.
      g_signal_connect(widget, "activate", G_CALLBACK(&OnItemActivate), this);
    }
    gtk_widget_show(widget);
    // In order: added front first, items cost GTK more to restyle than its
    // walk of its own list to the end.
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

// Brings the widgets of one menu, not its submenus, in line with the delegate's current answers.
// It runs each time a menu opens. DidRefreshMenu follows WillRefreshMenu unless the runner was
// destroyed in between.
void MenuRunner::RefreshMenu(MenuItemView* parent, GtkWidget* menu) {
  MenuDelegate* delegate = root_->GetDelegate();
  base::WeakPtr<MenuRunner> weak = weak_factory_.GetWeakPtr();
  // The delegate may answer the queries below from one snapshot.
  delegate->WillRefreshMenu(parent);
  if (!weak)
    return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child; child = child->next) {
    GtkWidget* widget = GTK_WIDGET(child->data);
    MenuItemView* item = ItemOf(widget);
    if (!item || item->GetType() == MenuItemView::Type::kSeparator)
      continue;
    // Each answer may run script, which may end this runner.
    const int command = item->GetCommand();
    const bool visible = delegate->IsCommandVisible(command);
    // Testing `weak` before each query stops the questions as soon as one answer has destroyed the
    // runner, because the delegate may have gone with it.
    const bool enabled = weak && delegate->IsCommandEnabled(command);
    std::u16string label = weak ? delegate->GetLabel(command) : u"";
    ui::Accelerator accelerator;
    const bool has_accelerator =
        weak && delegate->GetAccelerator(command, &accelerator);
    bool checked = false;
    if (weak && (item->GetType() == MenuItemView::Type::kCheckbox ||
                 item->GetType() == MenuItemView::Type::kRadio)) {
      checked = delegate->IsItemChecked(command);
    }
    if (!weak)
      break;

    // Only what changes is set: each change has GTK measure the menu anew.
    if (gtk_widget_get_visible(widget) != visible)
      gtk_widget_set_visible(widget, visible);
    if (gtk_widget_get_sensitive(widget) != enabled)
      gtk_widget_set_sensitive(widget, enabled);
    // An empty label keeps the present one. The new title is stored in the item so that the next
    // refresh compares with what is really shown.
    if (!label.empty() && label != item->title()) {
      item->SetTitle(label);
      SetItemLabel(widget, label, item->secondary_title());
    }
    GtkWidget* label_widget = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_ACCEL_LABEL(label_widget)) {
      // Zero for key and modifiers stands for no accelerator, so an item that has lost its
      // shortcut differs from what is shown and gets it cleared.
      guint key = 0;
      GdkModifierType modifiers = static_cast<GdkModifierType>(0);
      if (has_accelerator) {
        key = GdkKeyvalFromKeyboardCode(accelerator.key_code(), false);
        modifiers = static_cast<GdkModifierType>(
            GdkModifiersFromEventFlags(accelerator.modifiers()));
      }
      guint shown_key = 0;
      GdkModifierType shown_modifiers = static_cast<GdkModifierType>(0);
      gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label_widget), &shown_key,
                                &shown_modifiers);
      if (key != shown_key || modifiers != shown_modifiers) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label_widget), key,
                                  modifiers);
      }
    }
    if (GTK_IS_CHECK_MENU_ITEM(widget) &&
        gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) !=
            checked) {
      // GTK emits "activate" when a check mark is set from code too. Without the flag
      // OnItemActivate would take this for the user's choice and close the menu.
      block_activation_ = true;
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), checked);
      block_activation_ = false;
    }
  }
  // Reached after the break as well, so the list is freed even when the runner is gone. It frees
  // only the list cells; the widgets belong to the menu.
  g_list_free(children);
  if (weak)
    delegate->DidRefreshMenu(parent);
}

void MenuRunner::RunMenuAt(Widget* parent,
                           MenuButtonController* button_controller,
                           const gfx::Rect& bounds,
                           MenuAnchorPosition anchor,
                           ui::MenuSourceType source_type) {
  // A parent without a native view, or whose view has no GdkWindow yet, cannot anchor a menu; the
  // call then returns before any state changes and nothing is reported.
  if (running_ || !parent || !parent->GetNativeView())
    return;
  GdkWindow* parent_window = gtk_widget_get_window(parent->GetNativeView());
  if (!parent_window)
    return;

  DestroyGtkMenu();
  chosen_command_.reset();
  chosen_flags_ = 0;
  // OnDeactivated sets this and Finish leaves it set. Without the reset, a second run would ignore
  // its own closing and never finish.
  closing_ = false;
  anchor_bounds_ = bounds;
  gtk_menu_ = BuildGtkMenu(root_.get());
  // A reference of our own keeps gtk_menu_ valid until DestroyGtkMenu gives it back.
  g_object_ref_sink(gtk_menu_);
  // Connected to the outermost menu only: a submenu that closes by itself does not end the run.
  signals_.emplace_back(gtk_menu_, "deactivate", G_CALLBACK(&OnDeactivate),
                        this);

  // Set before the delegate is called, so a RunMenuAt made from inside WillShowMenu returns at
  // once.
  running_ = true;
  RunningRunners().push_back(this);
  base::WeakPtr<MenuRunner> weak = weak_factory_.GetWeakPtr();
  shown_.push_back(root_.get());
  root_->GetDelegate()->WillShowMenu(root_.get());
  if (!weak || !running_)
    return;
  RefreshMenu(root_.get(), gtk_menu_);
  if (!weak || !running_)
    return;

  // GTK wants the rectangle relative to the parent window, while `bounds` is in screen
  // coordinates. With the window at (100, 200), bounds at (150, 220) sized 80x30 become (50, 20)
  // with the same size. Width and height are at least 1.
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(parent_window, &origin_x, &origin_y);
  GdkRectangle rect = {bounds.x() - origin_x, bounds.y() - origin_y,
                       std::max(bounds.width(), 1),
                       std::max(bounds.height(), 1)};
  // A point puts the menu's top-left corner on it; a real rectangle puts the menu under its
  // bottom-left corner. kBottomCenter instead joins the middle of the menu's bottom edge to the
  // middle of the anchor's top edge, so the menu opens upwards.
  const bool point = bounds.IsEmpty();
  GdkGravity rect_anchor = point ? GDK_GRAVITY_NORTH_WEST
                                 : GDK_GRAVITY_SOUTH_WEST;
  GdkGravity menu_anchor = GDK_GRAVITY_NORTH_WEST;
  if (anchor == MenuAnchorPosition::kBottomCenter) {
    rect_anchor = GDK_GRAVITY_NORTH;
    menu_anchor = GDK_GRAVITY_SOUTH;
  }
  SetParentWindow(parent->GetNativeView());
  // Before GTK takes the focus for the menu.
  TellParentMenuShown(true);
  // GTK grabs the input for the menu on behalf of an event; a menu opened
  // by script rather than by the user has none, and gets one made up.
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) {
    trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // The event owns a reference to its window, which gdk_event_free drops, so one is taken here
    // for it.
    trigger->button.window = GDK_WINDOW(g_object_ref(parent_window));
    trigger->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(trigger,
                         gdk_seat_get_pointer(gdk_display_get_default_seat(
                             gdk_window_get_display(parent_window))));
  }
  gtk_menu_popup_at_rect(GTK_MENU(gtk_menu_), parent_window, &rect,
                         rect_anchor, menu_anchor, trigger);
  // gtk_get_current_event returns a copy, so the event is ours to free whether it was real or made
  // up.
  gdk_event_free(trigger);
  // GTK shows nothing when it cannot grab the pointer and keyboard; the
  // menu then closes at once, as a cancelled one.
  if (!gtk_widget_get_visible(gtk_menu_))
    OnDeactivated();
  else if (source_type == ui::MENU_SOURCE_KEYBOARD)
    gtk_menu_shell_select_first(GTK_MENU_SHELL(gtk_menu_), FALSE);
}

// Signals are disconnected first, so that tearing down the widgets does not call back into the
// runner. Destroying the outermost menu takes the items and submenus with it, which is why the
// unowned pointers in all_menus_ are dropped too. Does no harm when there is no menu.
void MenuRunner::DestroyGtkMenu() {
  signals_.clear();
  all_menus_.clear();
  if (gtk_menu_) {
    gtk_widget_destroy(gtk_menu_);
    g_object_unref(gtk_menu_);
    gtk_menu_ = nullptr;
  }
}

// Called when GTK deactivates the menu, when an item is activated and when the popup failed.
// closing_ lets just the first call of a run post Finish.
void MenuRunner::OnDeactivated() {
  if (!running_ || closing_)
    return;
  closing_ = true;
  // The item's "activate" comes right after; the reports wait for it and
  // for GTK to finish closing.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE,
      base::BindOnce(&MenuRunner::Finish, weak_factory_.GetWeakPtr()));
}

// Runs as a task, so Finish may have reported the item already. Membership in shown_ decides:
// whoever removes the item makes the call, and the other finds nothing.
void MenuRunner::ReportHidden(MenuItemView* item) {
  auto it = std::find(shown_.begin(), shown_.end(), item);
  if (it == shown_.end())
    return;
  shown_.erase(it);
  root_->GetDelegate()->WillHideMenu(item);
}

// Ends a run in a fixed order: widgets destroyed, parent told, menus reported hidden, command run,
// OnMenuClosed called.
void MenuRunner::Finish() {
  if (!running_)
    return;
  // Cleared before the delegate is called, so IsRunning answers false inside those calls.
  running_ = false;
  std::erase(RunningRunners(), this);
  // GTK is done with the menu; nothing more comes from it. Its widgets go
  // now rather than with this runner, whenever that is.
  DestroyGtkMenu();

  TellParentMenuShown(false);
  base::WeakPtr<MenuRunner> weak = weak_factory_.GetWeakPtr();
  MenuDelegate* delegate = root_->GetDelegate();
  // Submenus still open, then the menu itself.
  while (weak && !shown_.empty()) {
    // Taken from the back, so with the root, A and B open the order is B, A, root. The item is
    // removed before the call, as the call may destroy the runner and shown_ with it.
    MenuItemView* item = shown_.back();
    shown_.pop_back();
    delegate->WillHideMenu(item);
  }
  if (!weak)
    return;
  // The choice is moved to locals and cleared first, so it is used for one run only. It is empty
  // when the menu was cancelled.
  const std::optional<int> command = chosen_command_;
  const int flags = chosen_flags_;
  chosen_command_.reset();
  if (command) {
    delegate->ExecuteCommand(*command, flags);
    if (!weak)
      return;
  }
  // Nothing of the runner is touched after this call, which may destroy it.
  delegate->OnMenuClosed(root_.get());
}

// Tests the popup windows that are mapped now; submenus that are not open are skipped. The right
// and bottom edges are outside: a window at (100, 50) sized 200x300 covers x from 100 to 299 and y
// from 50 to 349.
bool MenuRunner::PointInShownMenus(int x, int y) const {
  for (GtkWidget* menu : all_menus_) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(menu);
    if (!gtk_widget_get_mapped(toplevel))
      continue;
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!window)
      continue;
    int wx = 0, wy = 0;
    gdk_window_get_origin(window, &wx, &wy);
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    if (x >= wx && y >= wy && x < wx + width && y < wy + height)
      return true;
  }
  return false;
}

void MenuRunner::AskForSibling(const gfx::Point& screen_point) {
  MenuAnchorPosition anchor = MenuAnchorPosition::kTopLeft;
  bool has_mnemonics = false;
  MenuButtonController* controller = nullptr;
  root_->GetDelegate()->GetSiblingMenu(root_.get(), screen_point, &anchor,
                                       &has_mnemonics, &controller);
}

// static
void MenuRunner::OnItemActivate(GtkWidget* widget, gpointer data) {
  auto* runner = static_cast<MenuRunner*>(data);
  // closing_ is deliberately not tested: on a click GTK deactivates the menu before it activates
  // the item, so a valid choice arrives while the menu is closing. It still counts because Finish
  // waits in the task queue.
  if (runner->block_activation_ || !runner->running_)
    return;
  // A radio item being deselected is no choice.
  if (GTK_IS_RADIO_MENU_ITEM(widget) &&
      !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget))) {
    return;
  }
  MenuItemView* item = ItemOf(widget);
  if (!item)
    return;
  // GTK activates insensitive items through their key bindings too.
  if (!gtk_widget_is_sensitive(widget))
    return;
  int flags = 0;
  if (GdkEvent* event = gtk_get_current_event()) {
    // A click reports its buttons and modifiers; a key, nothing.
    if (event->type == GDK_BUTTON_RELEASE || event->type == GDK_BUTTON_PRESS)
      flags = EventFlagsFromGdkState(event->button.state) |
              ButtonFlagFromGdkButton(event->button.button);
    gdk_event_free(event);
  }
  runner->chosen_command_ = item->GetCommand();
  runner->chosen_flags_ = flags;
  // Does nothing when "deactivate" has come already; otherwise the activation itself ends the run.
  runner->OnDeactivated();
}

// static
void MenuRunner::OnSubmenuShow(GtkWidget* menu, gpointer data) {
  auto* runner = static_cast<MenuRunner*>(data);
  MenuItemView* item = ItemOf(menu);
  if (!item || !runner->running_ || runner->closing_)
    return;
  // WillShowMenu may destroy the runner or end the run, and the refresh must then be left out.
  base::WeakPtr<MenuRunner> weak = runner->weak_factory_.GetWeakPtr();
  runner->shown_.push_back(item);
  runner->root_->GetDelegate()->WillShowMenu(item);
  if (weak && weak->running_)
    weak->RefreshMenu(item, menu);
}

// static
void MenuRunner::OnSubmenuHide(GtkWidget* menu, gpointer data) {
  auto* runner = static_cast<MenuRunner*>(data);
  MenuItemView* item = ItemOf(menu);
  // Unlike in OnSubmenuShow, closing_ does not stop this: submenus also hide while the whole menu
  // closes, and ReportHidden sorts out whether Finish was quicker.
  if (!item || !runner->running_)
    return;
  // Script must not run inside GTK's closing.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&MenuRunner::ReportHidden,
                                runner->weak_factory_.GetWeakPtr(), item));
}

// static
void MenuRunner::OnDeactivate(GtkWidget* menu, gpointer data) {
  static_cast<MenuRunner*>(data)->OnDeactivated();
}

// static
gboolean MenuRunner::OnMotion(GtkWidget* menu,
                              GdkEventMotion* event,
                              gpointer data) {
  // Asks the delegate about a sibling menu only when the pointer is outside the open menus. FALSE
  // is returned in every case so that GTK goes on to handle the motion itself.
  auto* runner = static_cast<MenuRunner*>(data);
  if (!runner->running_ || runner->closing_)
    return FALSE;
  const int x = static_cast<int>(event->x_root);
  const int y = static_cast<int>(event->y_root);
  if (!runner->PointInShownMenus(x, y))
    runner->AskForSibling(gfx::Point(x, y));
  return FALSE;
}

// static
void MenuRunner::OnMoveCurrent(GtkWidget* menu, int direction, gpointer data) {
  // Handles the arrow keys that would leave the menu. An empty anchor is a point with no button
  // beside it, so nothing is asked.
  auto* runner = static_cast<MenuRunner*>(data);
  if (!runner->running_ || runner->closing_ ||
      runner->anchor_bounds_.IsEmpty()) {
    return;
  }
  const gfx::Rect& anchor = runner->anchor_bounds_;
  // The point asked about lies just beside the anchor at half its height. For an anchor at (100,
  // 0) sized 80x30 that is (99, 15) towards the parent side and (181, 15) on the other.
  const int y = anchor.y() + anchor.height() / 2;
  // Only from the outermost menu; in a submenu this direction just goes back to the menu that
  // opened it.
  if (direction == GTK_MENU_DIR_PARENT && menu == runner->gtk_menu_) {
    runner->AskForSibling(gfx::Point(anchor.x() - 1, y));
    return;
  }
  if (direction == GTK_MENU_DIR_CHILD) {
    GtkWidget* selected =
        gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu));
    // An item with a submenu keeps the key for opening that submenu.
    if (!selected || !gtk_menu_item_get_submenu(GTK_MENU_ITEM(selected)))
      runner->AskForSibling(gfx::Point(anchor.right() + 1, y));
  }
}

}  // namespace views
