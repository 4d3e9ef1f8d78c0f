#ifndef SHELL_BROWSER_UI_GTK_MENU_GTK_H_
#define SHELL_BROWSER_UI_GTK_MENU_GTK_H_

#include <gtk/gtk.h>

#include <vector>

#include "base/functional/callback.h"
#include "ui/base/glib/scoped_gsignal.h"

namespace ui {
class MenuModel;
}

namespace gtk_menu {

// Called with the GTK item that was chosen.
using ActivateCallback = base::RepeatingCallback<void(GtkWidget* widget)>;

// Builds one GTK item per model item into `menu` (submenus recursively),
// marking each with its model and index ("model", "menu-id" = index + 1).
// Radio items of one group in one menu share a GTK radio group.
void BuildSubmenuFromModel(ui::MenuModel* model,
                           GtkWidget* menu,
                           const ActivateCallback& callback,
                           bool* block_activation,
                           std::vector<ui::ScopedGSignal>* signals);
// Updates one item (and its submenu) from its model: check marks (with
// `*block_activation` set meanwhile), sensitivity, visibility and, for
// dynamic items, label and icon. Fits gtk_container_foreach().
void SetMenuItemInfo(GtkWidget* widget, gpointer block_activation);
// The item's index in its model; false when it has none.
bool GetMenuIdOfItem(GtkWidget* widget, size_t* index);
// Activates the item with flags from GTK's current event.
void ActivateFromGtkEvent(ui::MenuModel* model, size_t index);
// "&File" -> "_File", "A&&B" -> "A&B", "a_b" -> "a__b".
std::string ConvertLabel(const std::u16string& label);

}  // namespace gtk_menu

namespace kestrune {

// A menu model shown as a GTK 3 menu (the tray icon's context menu). The
// structure is fixed when it is made; Refresh() re-reads the items' state.
class MenuGtk {
 public:
  explicit MenuGtk(ui::MenuModel* model);
  MenuGtk(const MenuGtk&) = delete;
  MenuGtk& operator=(const MenuGtk&) = delete;
  ~MenuGtk();

  void Refresh();
  GtkMenu* GetGtkMenu() const { return GTK_MENU(menu_); }

 private:
  void OnItemActivate(GtkWidget* widget);

  ui::MenuModel* model_;
  GtkWidget* menu_;
  bool block_activation_ = false;
  std::vector<ui::ScopedGSignal> signals_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_GTK_MENU_GTK_H_
