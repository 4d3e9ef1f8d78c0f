#ifndef SHELL_BROWSER_UI_DBUSMENU_EXPORT_H_
#define SHELL_BROWSER_UI_DBUSMENU_EXPORT_H_

#include <glib-object.h>

#include <string>
#include <vector>

#include "ui/base/glib/scoped_gsignal.h"

typedef struct _DbusmenuMenuitem DbusmenuMenuitem;
typedef struct _DbusmenuServer DbusmenuServer;

namespace kestrune {

class KestruneMenuModel;

// A menu model exported on the session bus as a dbusmenu tree at one
// object path, for the desktop to show (a window's menu bar, a tray
// icon's menu); its items run the model's commands when chosen there.
// libdbusmenu-glib is loaded at run time; without it there is no server.
class DbusmenuExport {
 public:
  explicit DbusmenuExport(const std::string& path);
  DbusmenuExport(const DbusmenuExport&) = delete;
  DbusmenuExport& operator=(const DbusmenuExport&) = delete;
  ~DbusmenuExport();

  bool HasServer() const { return server_ != nullptr; }
  // Exports `model` under a new root (an empty one for null).
  void SetModel(KestruneMenuModel* model);

 private:
  void BuildItems(KestruneMenuModel* model, DbusmenuMenuitem* parent);
  void RegisterSignals(DbusmenuMenuitem* item, bool submenu);

  static void OnItemActivated(DbusmenuMenuitem* item,
                              guint timestamp,
                              gpointer self);
  static gboolean OnSubmenuAboutToShow(DbusmenuMenuitem* item, gpointer self);

  DbusmenuServer* server_ = nullptr;
  std::vector<ui::ScopedGSignal> signals_;
};

// Whether libdbusmenu-glib and its entry points were found (the library is
// looked for on the first call).
bool IsDbusmenuAvailable();

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_DBUSMENU_EXPORT_H_
