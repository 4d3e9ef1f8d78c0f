#ifndef SHELL_BROWSER_UI_STATUS_ICON_LINUX_H_
#define SHELL_BROWSER_UI_STATUS_ICON_LINUX_H_

#include <string>

#include "ui/gfx/image/image_skia.h"

namespace kestrune {

class KestruneMenuModel;

// An icon in the desktop's notification area, shown by one of the
// desktop's ways of showing them. UI thread only.
class StatusIconLinux {
 public:
  class Delegate {
   public:
    virtual void OnClick() = 0;
    virtual bool HasClickAction() = 0;
    virtual const gfx::ImageSkia& GetImage() const = 0;
    virtual const std::u16string& GetToolTip() const = 0;
    virtual KestruneMenuModel* GetMenuModel() const = 0;
    // This way of showing icons cannot be used: the delegate tries another.
    virtual void OnImplInitializationFailed() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  virtual ~StatusIconLinux() = default;

  // Stores the delegate, then lets the icon take what it shows from it.
  void SetDelegate(Delegate* delegate) {
    delegate_ = delegate;
    OnSetDelegate();
  }

  virtual void SetIcon(const gfx::ImageSkia& image) = 0;
  virtual void SetToolTip(const std::u16string& tool_tip) = 0;
  virtual void UpdatePlatformContextMenu(KestruneMenuModel* model) = 0;
  virtual void RefreshPlatformContextMenu() {}

 protected:
  virtual void OnSetDelegate() = 0;
  Delegate* delegate() const { return delegate_; }

 private:
  Delegate* delegate_ = nullptr;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_STATUS_ICON_LINUX_H_
