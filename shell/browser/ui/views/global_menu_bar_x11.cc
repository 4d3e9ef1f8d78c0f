/*
 * Exports one window's menu over D-Bus under a path made from its X11 id, and reports the window
 * to the shared registrar. Each report depends on the export having a server, since otherwise
 * there is no menu to point to. Construction already counts as mapping, and destruction as
 * unmapping.
 */
#include "shell/browser/ui/views/global_menu_bar_x11.h"

#include "base/strings/stringprintf.h"
#include "shell/browser/native_window_views.h"
#include "shell/browser/ui/dbusmenu_export.h"
#include "shell/browser/ui/views/global_menu_bar_registrar_x11.h"

namespace kestrune {

// static
std::string GlobalMenuBarX11::GetPathForWindow(uint32_t window_id) {
  // Uppercase hex without padding: id 255 gives /com/canonical/menu/FF. The registrar announces
  // this same path, so both sides must build it here.
  return base::StringPrintf("/com/canonical/menu/%X", window_id);
}

// export_ is built from window_id_, so window_id_ must be declared before it.
GlobalMenuBarX11::GlobalMenuBarX11(NativeWindowViews* window)
    : window_(window),
      window_id_(static_cast<uint32_t>(window->GetAcceleratedWidget())),
      export_(std::make_unique<DbusmenuExport>(GetPathForWindow(window_id_))) {
  if (export_->HasServer())
    GlobalMenuBarRegistrarX11::GetInstance()->OnWindowMapped(window_id_);
}

GlobalMenuBarX11::~GlobalMenuBarX11() {
  if (export_->HasServer())
    GlobalMenuBarRegistrarX11::GetInstance()->OnWindowUnmapped(window_id_);
}

bool GlobalMenuBarX11::HasServer() const {
  return export_->HasServer();
}

void GlobalMenuBarX11::SetModel(KestruneMenuModel* model) {
  export_->SetModel(model);
}

void GlobalMenuBarX11::OnWindowMapped() {
  if (export_->HasServer())
    GlobalMenuBarRegistrarX11::GetInstance()->OnWindowMapped(window_id_);
}

void GlobalMenuBarX11::OnWindowUnmapped() {
  if (export_->HasServer())
    GlobalMenuBarRegistrarX11::GetInstance()->OnWindowUnmapped(window_id_);
}

}  // namespace kestrune
