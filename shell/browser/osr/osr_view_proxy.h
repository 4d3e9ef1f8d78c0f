#ifndef SHELL_BROWSER_OSR_OSR_VIEW_PROXY_H_
#define SHELL_BROWSER_OSR_OSR_VIEW_PROXY_H_

#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace ui {
class Event;
}

namespace views {
class View;
}

namespace kestrune {

class OsrViewProxy;

// Told when a proxy has a new picture and when it goes.
class OsrViewProxyObserver {
 public:
  // `bounds` in the page's DIPs.
  virtual void OnProxyPainted(const gfx::Rect& bounds) = 0;
  virtual void OnProxyDestroyed(OsrViewProxy* proxy) = 0;

 protected:
  virtual ~OsrViewProxyObserver() = default;
};

// A native view that takes part in an offscreen page's frames instead of
// showing on screen: its owner draws it into a bitmap of the proxy's
// bounds, the page's offscreen view composes that bitmap over the page,
// and mouse input over the bounds comes back to the view. UI thread only.
class OsrViewProxy {
 public:
  explicit OsrViewProxy(views::View* view);
  OsrViewProxy(const OsrViewProxy&) = delete;
  OsrViewProxy& operator=(const OsrViewProxy&) = delete;
  ~OsrViewProxy();

  // A new observer replaces the old one, which hears that the proxy is
  // gone for it.
  void SetObserver(OsrViewProxyObserver* observer);
  // Forgets the observer without telling it.
  void RemoveObserver();
  OsrViewProxyObserver* observer() const { return observer_; }

  const gfx::ImageSkiaRep& GetBitmap() const { return bitmap_; }
  // Kept (a copy) only when it is exactly the bounds' size and someone
  // observes; anything else (a bitmap drawn at another scale) is dropped
  // and the last good one stays.
  void SetBitmap(const gfx::ImageSkiaRep& bitmap);

  const gfx::Rect& GetBounds() const { return bounds_; }
  void SetBounds(const gfx::Rect& bounds) { bounds_ = bounds; }

  // Input over the bounds, in the view's coordinates.
  void OnEvent(ui::Event* event);

 private:
  views::View* view_;
  gfx::Rect bounds_;
  gfx::ImageSkiaRep bitmap_;
  OsrViewProxyObserver* observer_ = nullptr;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_OSR_OSR_VIEW_PROXY_H_
