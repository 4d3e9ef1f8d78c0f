#ifndef UI_VIEWS_CONTROLS_MENU_MENU_RUNNER_H_
#define UI_VIEWS_CONTROLS_MENU_MENU_RUNNER_H_

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "ui/base/glib/scoped_gsignal.h"
#include "ui/base/ui_base_types.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/views/controls/menu/menu_types.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventMotion GdkEventMotion;

namespace ui {
class MenuModel;
}

namespace views {

class MenuButtonController;
class MenuItemView;
class MenuModelAdapter;
class Widget;

// Shows a menu tree as a GTK pop-up menu over a widget and reports back
// through the tree's delegate: each (sub)menu is told before it shows (and
// its items' state is asked then) and after it hid; once the whole menu
// has closed, the chosen command runs (ExecuteCommand), then OnMenuClosed.
// Those reports come from a task posted when GTK closes the menu, never
// from inside GTK's own handling. A runner shows one menu at a time.
//
// Destroying a runner whose menu is shown closes the menu: the shown menus
// are told they hid, but no command runs and OnMenuClosed is not called.
class MenuRunner {
 public:
  enum RunTypes {
    NO_FLAGS = 0,
    // Labels mark mnemonics with "&".
    HAS_MNEMONICS = 1 << 0,
    IS_NESTED = 1 << 1,
    FOR_DROP = 1 << 2,
    CONTEXT_MENU = 1 << 3,
  };

  // Shows `menu_model` through a MenuModelAdapter, which runs
  // `on_menu_closed_callback` when the menu has closed.
  MenuRunner(ui::MenuModel* menu_model,
             int32_t run_types,
             base::RepeatingClosure on_menu_closed_callback = {});
  // Shows the tree of `menu`, whose delegate answers.
  MenuRunner(std::unique_ptr<MenuItemView> menu, int32_t run_types);
  MenuRunner(const MenuRunner&) = delete;
  MenuRunner& operator=(const MenuRunner&) = delete;
  ~MenuRunner();

  // Pops the menu up over `parent` at `bounds` (screen coordinates; an
  // empty rectangle is a point). Nothing happens while the menu is shown
  // already, or without a parent window.
  void RunMenuAt(Widget* parent,
                 MenuButtonController* button_controller,
                 const gfx::Rect& bounds,
                 MenuAnchorPosition anchor,
                 ui::MenuSourceType source_type);
  // From RunMenuAt until the close has been reported.
  bool IsRunning() const;
  // Closes the menu (as Escape would); the close is reported as usual.
  void Cancel();

  // The GTK menu while it exists; for tests.
  GtkWidget* GetGtkMenuForTesting() const { return gtk_menu_; }
  // Every runner whose menu is shown, oldest first; for tests.
  static std::vector<MenuRunner*> GetRunningForTesting();

 private:
  struct ShownMenu;

  GtkWidget* BuildGtkMenu(MenuItemView* parent);
  void RefreshMenu(MenuItemView* parent, GtkWidget* menu);
  std::string LabelText(const std::u16string& label) const;
  void SetItemLabel(GtkWidget* widget,
                    const std::u16string& label,
                    const std::u16string& secondary);
  void DestroyGtkMenu();
  void SetParentWindow(GtkWidget* window);
  void TellParentMenuShown(bool shown);
  void OnDeactivated();
  void Finish();
  void ReportHidden(MenuItemView* item);
  void AskForSibling(const gfx::Point& screen_point);
  bool PointInShownMenus(int x, int y) const;

  static void OnItemActivate(GtkWidget* widget, gpointer runner);
  static void OnSubmenuShow(GtkWidget* menu, gpointer runner);
  static void OnSubmenuHide(GtkWidget* menu, gpointer runner);
  static void OnDeactivate(GtkWidget* menu, gpointer runner);
  static gboolean OnMotion(GtkWidget* menu, GdkEventMotion* event,
                           gpointer runner);
  static void OnMoveCurrent(GtkWidget* menu, int direction, gpointer runner);

  const int32_t run_types_;
  std::unique_ptr<MenuModelAdapter> adapter_;
  std::unique_ptr<MenuItemView> root_;

  GtkWidget* gtk_menu_ = nullptr;
  std::vector<GtkWidget*> all_menus_;
  std::vector<ui::ScopedGSignal> signals_;
  // Menus told they show and not yet told they hid, oldest first.
  std::vector<MenuItemView*> shown_;
  gfx::Rect anchor_bounds_;
  // The window the menu is shown over (null once it is gone); its host
  // hears while the menu is shown.
  GtkWidget* parent_window_ = nullptr;
  bool told_parent_ = false;
  bool running_ = false;
  bool closing_ = false;
  // Set while the runner changes check marks itself.
  bool block_activation_ = false;
  std::optional<int> chosen_command_;
  int chosen_flags_ = 0;

  base::WeakPtrFactory<MenuRunner> weak_factory_{this};
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_MENU_MENU_RUNNER_H_
