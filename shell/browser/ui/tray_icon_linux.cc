/*
 * Shows the tray icon through one of two backends and switches when one fails. Image, tooltip and
 * menu are stored here first and then passed to the active backend, so a replacement can fetch the
 * current values through the Delegate getters. The state only moves forward, from D-Bus to GTK to
 * none, and in the last state the setters just store.
 */
#include "shell/browser/ui/tray_icon_linux.h"

#include "base/strings/utf_string_conversions.h"
#include "shell/browser/ui/gtk/status_icon_gtk.h"
#include "shell/browser/ui/status_icon_dbus.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace kestrune {

// static
std::unique_ptr<TrayIcon> TrayIcon::Create(const std::string&) {
  return std::make_unique<TrayIconLinux>();
}

TrayIconLinux::TrayIconLinux() : dbus_(std::make_unique<StatusIconLinuxDbus>()) {
  dbus_->SetDelegate(this);
}

TrayIconLinux::~TrayIconLinux() {
  // Cleared first so that a backend asking for the menu during its own destruction gets null.
  menu_model_ = nullptr;
  gtk_.reset();
  dbus_.reset();
}

StatusIconLinux* TrayIconLinux::active() {
  switch (kind_) {
    case Kind::kDbus:
      return dbus_.get();
    case Kind::kGtk:
      return gtk_.get();
    case Kind::kNone:
      return nullptr;
  }
  return nullptr;
}

void TrayIconLinux::SetImage(const gfx::Image& image) {
  // Status icons take pixels: the sharpest representation, as scale 1.
  gfx::ImageSkia skia = image.AsImageSkia();
  const gfx::ImageSkiaRep* best = nullptr;
  float best_scale = 0;
  gfx::ImageSkia::ImageSkiaReps reps = skia.image_reps();
  for (const gfx::ImageSkiaRep& rep : reps) {
    const float scale = rep.unscaled() ? 1.0f : rep.scale();
    // Strictly greater, so the first of equal scales wins. With 16-pixel and 32-pixel images at
    // scales 1 and 2, the second is kept and handed on as 32 by 32 at scale 1.
    if (scale > best_scale) {
      best_scale = scale;
      best = &rep;
    }
  }
  image_ = best ? gfx::ImageSkia(gfx::ImageSkiaRep(best->surface(), 1.0f))
                : gfx::ImageSkia();
  if (StatusIconLinux* icon = active())
    icon->SetIcon(image_);
}

void TrayIconLinux::SetToolTip(const std::string& tool_tip) {
  tool_tip_ = base::UTF8ToUTF16(tool_tip);
  if (StatusIconLinux* icon = active())
    icon->SetToolTip(tool_tip_);
}

void TrayIconLinux::SetContextMenu(KestruneMenuModel* menu_model) {
  menu_model_ = menu_model;
  if (StatusIconLinux* icon = active())
    icon->UpdatePlatformContextMenu(menu_model_);
}

void TrayIconLinux::OnClick() {
  NotifyClicked(gfx::Rect(), gfx::Point(), 0);
}

bool TrayIconLinux::HasClickAction() {
  return false;
}

const gfx::ImageSkia& TrayIconLinux::GetImage() const {
  return image_;
}

const std::u16string& TrayIconLinux::GetToolTip() const {
  return tool_tip_;
}

KestruneMenuModel* TrayIconLinux::GetMenuModel() const {
  return menu_model_;
}

void TrayIconLinux::OnImplInitializationFailed() {
  switch (kind_) {
    case Kind::kDbus:
      dbus_.reset();
      gtk_ = std::make_unique<StatusIconGtk>();
      // Set before SetDelegate(), because a GTK icon that fails during that call comes back here
      // and must find kGtk.
      kind_ = Kind::kGtk;
      gtk_->SetDelegate(this);
      return;
    case Kind::kGtk:
      gtk_.reset();
      kind_ = Kind::kNone;
      menu_model_ = nullptr;
      return;
    case Kind::kNone:
      return;
  }
}

}  // namespace kestrune
