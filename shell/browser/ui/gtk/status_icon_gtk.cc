/*
 * Shows a tray icon through GtkStatusIcon and passes its signals on: activation goes to the
 * delegate as a click, and a popup request opens the context menu. Setting the delegate fills in
 * image, tooltip and menu and then makes the icon visible. The menu is rebuilt for a new model,
 * while a refresh only re-reads the states of the present one.
 */
#include "shell/browser/ui/gtk/status_icon_gtk.h"

#include "base/strings/utf_string_conversions.h"
#include "shell/browser/ui/gtk/menu_gtk.h"
#include "shell/browser/ui/gtk_util.h"
#include "shell/browser/ui/kestrune_menu_model.h"

// GTK's status icon is deprecated, but it is what desktops without a status
// notifier watcher still show.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace kestrune {

StatusIconGtk::StatusIconGtk() : icon_(gtk_status_icon_new()) {
  g_object_ref_sink(icon_);
  // The handlers get `this` as a raw pointer, so the destructor drops the connections before
  // anything else.
  signals_.emplace_back(icon_, "activate", G_CALLBACK(&OnActivate), this);
  signals_.emplace_back(icon_, "popup_menu", G_CALLBACK(&OnPopupMenu), this);
}

StatusIconGtk::~StatusIconGtk() {
  signals_.clear();
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
  menu_.reset();
}

void StatusIconGtk::SetIcon(const gfx::ImageSkia& image) {
  // An empty image leaves the current icon in place.
  if (image.IsEmpty())
    return;
  if (GdkPixbuf* pixbuf =
          gtk_util::PixbufFromBitmap(image.GetRepresentation(1.0f))) {
    gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
    g_object_unref(pixbuf);
  }
}

void StatusIconGtk::SetToolTip(const std::u16string& tool_tip) {
  gtk_status_icon_set_tooltip_text(icon_, base::UTF16ToUTF8(tool_tip).c_str());
}

void StatusIconGtk::UpdatePlatformContextMenu(KestruneMenuModel* model) {
  // The old menu goes first, since it points to the model it was built from. With a null model
  // there is then no menu at all.
  menu_.reset();
  if (model)
    menu_ = std::make_unique<MenuGtk>(model);
}

void StatusIconGtk::RefreshPlatformContextMenu() {
  if (menu_)
    menu_->Refresh();
}

void StatusIconGtk::OnSetDelegate() {
  SetIcon(delegate()->GetImage());
  SetToolTip(delegate()->GetToolTip());
  UpdatePlatformContextMenu(delegate()->GetMenuModel());
  // Last, so that the icon does not appear before it has its image and tooltip.
  gtk_status_icon_set_visible(icon_, TRUE);
}

// static
void StatusIconGtk::OnActivate(GtkStatusIcon*, gpointer self) {
  auto* icon = static_cast<StatusIconGtk*>(self);
  if (icon->delegate())
    icon->delegate()->OnClick();
}

// static
void StatusIconGtk::OnPopupMenu(GtkStatusIcon* status_icon,
                                guint button,
                                guint activate_time,
                                gpointer self) {
  auto* icon = static_cast<StatusIconGtk*>(self);
  // Without a menu the request is ignored.
  if (!icon->menu_)
    return;
  // The menu opens with the states of its last refresh. The position function places it at the
  // icon, and button and time are passed on from the signal for GTK's input grab.
  gtk_menu_popup(icon->menu_->GetGtkMenu(), nullptr, nullptr,
                 gtk_status_icon_position_menu, status_icon, button,
                 activate_time);
}

}  // namespace kestrune

// Ends the region opened above the namespace, which spans all uses of the status icon.
G_GNUC_END_IGNORE_DEPRECATIONS
