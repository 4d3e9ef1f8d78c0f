/*
 * Holds the platform-independent part of a tray icon: the observer list, the click notification
 * sent through it, and an empty GetBounds() for platforms that do not override it.
 */
#include "shell/browser/ui/tray_icon.h"

namespace kestrune {

TrayIcon::BalloonOptions::BalloonOptions() = default;
TrayIcon::BalloonOptions::BalloonOptions(const BalloonOptions&) = default;
TrayIcon::BalloonOptions::~BalloonOptions() = default;

TrayIcon::TrayIcon() = default;
TrayIcon::~TrayIcon() = default;

gfx::Rect TrayIcon::GetBounds() {
  return gfx::Rect();
}

void TrayIcon::AddObserver(TrayIconObserver* observer) {
  observers_.AddObserver(observer);
}

void TrayIcon::RemoveObserver(TrayIconObserver* observer) {
  observers_.RemoveObserver(observer);
}

void TrayIcon::NotifyClicked(const gfx::Rect& bounds,
                             const gfx::Point& location,
                             int modifiers) {
  // ObserverList allows an observer to remove itself while it is being notified.
  for (TrayIconObserver& observer : observers_)
    observer.OnClicked(bounds, location, modifiers);
}

}  // namespace kestrune
