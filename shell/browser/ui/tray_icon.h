/*
 * Defines the interface between the application's tray icon and the platform's way of showing it.
 * Create() hands out the platform's subclass, whose owner sets the image, tooltip and menu, while
 * observers hear what the user does with the icon. Those three setters must be implemented by a
 * platform; the other virtual operations default to doing nothing, so a caller cannot count on
 * them having an effect.
 */
#ifndef SHELL_BROWSER_UI_TRAY_ICON_H_
#define SHELL_BROWSER_UI_TRAY_ICON_H_

#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/image/image.h"

namespace kestrune {

class KestruneMenuModel;

// The events have empty bodies, so an observer overrides just those it wants. As a CheckedObserver
// it must be removed from the icon before it is destroyed.
class TrayIconObserver : public base::CheckedObserver {
 public:
  virtual void OnClicked(const gfx::Rect& bounds,
                         const gfx::Point& location,
                         int modifiers) {}
  virtual void OnDoubleClicked(const gfx::Rect& bounds, int modifiers) {}
  virtual void OnMiddleClicked(const gfx::Rect& bounds, int modifiers) {}
  virtual void OnBalloonShow() {}
  virtual void OnBalloonClicked() {}
  virtual void OnBalloonClosed() {}
  virtual void OnRightClicked(const gfx::Rect& bounds, int modifiers) {}
  virtual void OnDrop() {}
  virtual void OnDropFiles(const std::vector<std::string>& files) {}
  virtual void OnDropText(const std::string& text) {}
  virtual void OnDragEntered() {}
  virtual void OnDragExited() {}
  virtual void OnDragEnded() {}
  virtual void OnMouseUp(const gfx::Point& location, int modifiers) {}
  virtual void OnMouseDown(const gfx::Point& location, int modifiers) {}
  virtual void OnMouseEntered(const gfx::Point& location, int modifiers) {}
  virtual void OnMouseExited(const gfx::Point& location, int modifiers) {}
  virtual void OnMouseMoved(const gfx::Point& location, int modifiers) {}
};

// An icon of the application in the desktop's notification area.
class TrayIcon {
 public:
  enum class IconType { kNone = 0, kInfo = 1, kWarning = 2, kError = 3, kCustom = 4 };

  struct BalloonOptions {
    BalloonOptions();
    // Declaring the copy constructor suppresses the implicit move, so even std::move() copies the
    // image and both strings.
    BalloonOptions(const BalloonOptions&);
    ~BalloonOptions();

    IconType icon_type = IconType::kCustom;
    gfx::Image icon;
    std::u16string title;
    std::u16string content;
    bool large_icon = true;
    bool no_sound = false;
    bool respect_quiet_time = false;
  };

  // The platform's icon; `identifier` is not used here.
  static std::unique_ptr<TrayIcon> Create(const std::string& identifier);

  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;
  virtual ~TrayIcon();

  virtual void SetImage(const gfx::Image& image) = 0;
  virtual void SetPressedImage(const gfx::Image& image) {}
  virtual void SetToolTip(const std::string& tool_tip) = 0;
  virtual void DisplayBalloon(const BalloonOptions& options) {}
  virtual void RemoveBalloon() {}
  virtual void Focus() {}
  // Takes the model weakly, whereas SetContextMenu() takes a raw pointer whose model has to
  // outlive its use by the icon.
  virtual void PopUpContextMenu(const gfx::Point& position,
                                base::WeakPtr<KestruneMenuModel> menu_model) {}
  virtual void CloseContextMenu() {}
  virtual void SetContextMenu(KestruneMenuModel* menu_model) = 0;
  // Empty unless a platform overrides it, so an empty result means that the position is not known.
  virtual gfx::Rect GetBounds();

  void AddObserver(TrayIconObserver* observer);
  void RemoveObserver(TrayIconObserver* observer);
  void NotifyClicked(const gfx::Rect& bounds,
                     const gfx::Point& location,
                     int modifiers);

 protected:
  TrayIcon();

 private:
  base::ObserverList<TrayIconObserver> observers_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_TRAY_ICON_H_
