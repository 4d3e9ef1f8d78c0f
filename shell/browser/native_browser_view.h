#ifndef SHELL_BROWSER_NATIVE_BROWSER_VIEW_H_
#define SHELL_BROWSER_NATIVE_BROWSER_VIEW_H_

#include <cstdint>
#include <memory>

#include "content/public/browser/web_contents_observer.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/sk_color.h"

namespace views {
class View;
}

namespace kestrune {

// Which edges a browser view follows when its window resizes.
enum AutoResizeFlags : uint8_t {
  kAutoResizeWidth = 0x1,
  kAutoResizeHeight = 0x2,
  kAutoResizeHorizontal = 0x4,
  kAutoResizeVertical = 0x8,
};

// The part of a browser view that places its page's view in a window: the
// window adds the page view to its content view and drives it on every
// resize. Every operation does nothing once the page is gone.
class NativeBrowserView : public content::WebContentsObserver {
 public:
  static std::unique_ptr<NativeBrowserView> Create(
      content::WebContents* web_contents);

  NativeBrowserView(const NativeBrowserView&) = delete;
  NativeBrowserView& operator=(const NativeBrowserView&) = delete;
  ~NativeBrowserView() override;

  // The page's view; null once the page is destroyed.
  views::View* GetPageView() const;

  virtual void SetAutoResizeFlags(uint8_t flags) = 0;
  virtual void SetBounds(const gfx::Rect& bounds) = 0;
  virtual gfx::Rect GetBounds() const = 0;
  virtual void SetBackgroundColor(SkColor color) = 0;

  // Window resizes, in this order for each one: the proportions against the
  // window size before it, then the new bounds.
  virtual void CaptureResizeProportions(const gfx::Size& window_size) {}
  virtual void FollowWindowResize(const gfx::Rect& new_window_bounds,
                                  int width_delta,
                                  int height_delta) {}

 protected:
  explicit NativeBrowserView(content::WebContents* web_contents);
};

class NativeBrowserViewViews : public NativeBrowserView {
 public:
  explicit NativeBrowserViewViews(content::WebContents* web_contents);
  ~NativeBrowserViewViews() override;

  // NativeBrowserView:
  void SetAutoResizeFlags(uint8_t flags) override;
  void SetBounds(const gfx::Rect& bounds) override;
  gfx::Rect GetBounds() const override;
  void SetBackgroundColor(SkColor color) override;
  void CaptureResizeProportions(const gfx::Size& window_size) override;
  void FollowWindowResize(const gfx::Rect& new_window_bounds,
                          int width_delta,
                          int height_delta) override;

 private:
  uint8_t auto_resize_flags_ = 0;
  // The window's size over the view's, and over its offset, measured at
  // the first resize after the flags or bounds changed.
  bool horizontal_proportions_set_ = false;
  float width_proportion_ = 0;
  float left_proportion_ = 0;
  bool vertical_proportions_set_ = false;
  float height_proportion_ = 0;
  float top_proportion_ = 0;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NATIVE_BROWSER_VIEW_H_
