#ifndef SHELL_BROWSER_OSR_OSR_RENDER_WIDGET_HOST_VIEW_H_
#define SHELL_BROWSER_OSR_OSR_RENDER_WIDGET_HOST_VIEW_H_

#include <set>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "content/public/browser/render_widget_host_view.h"
#include "shell/browser/osr/osr_view_proxy.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace ui {
class MouseEvent;
}

namespace kestrune {

// Called with every composed frame: the part that changed (in the frame's
// pixels) and the frame.
using OsrPaintCallback =
    base::RepeatingCallback<void(const gfx::Rect& damage,
                                 const gfx::ImageSkiaRep& bitmap)>;

// The offscreen view of a page: it keeps the page's surface at the size the
// application gives, copies each frame the page's renderer paints into a
// bitmap of its own, composes the view proxies over it and hands the
// result to the paint callback, at the frame rate set and only while
// painting is on. Lists and pickers the page opens (a select's list) are
// drawn by the page's renderer into its frames, so they are in every frame
// already. Injected input goes to the proxy under the pointer, else to the
// page. UI thread only.
class OsrRenderWidgetHostView
    : public content::RenderWidgetHostView::FrameObserver,
      public OsrViewProxyObserver {
 public:
  static constexpr int kMinFrameRate = 1;
  static constexpr int kMaxFrameRate = 240;

  OsrRenderWidgetHostView(bool transparent,
                          bool painting,
                          int frame_rate,
                          OsrPaintCallback paint_callback,
                          content::RenderWidgetHostView* host,
                          const gfx::Size& size);
  OsrRenderWidgetHostView(const OsrRenderWidgetHostView&) = delete;
  OsrRenderWidgetHostView& operator=(const OsrRenderWidgetHostView&) = delete;
  ~OsrRenderWidgetHostView() override;

  void SetPainting(bool painting);
  bool IsPainting() const { return painting_; }
  // Clamped to 1..240.
  void SetFrameRate(int frame_rate);
  int GetFrameRate() const { return frame_rate_; }
  // Microseconds between two frames at the rate.
  int frame_interval() const { return frame_interval_; }

  // A size asked for while a frame is being handed to the application is
  // applied once that is over.
  void SetSize(const gfx::Size& size);
  const gfx::Size& size() const { return size_; }
  gfx::Size GetPixelSize() const;
  gfx::Rect GetViewBounds() const { return gfx::Rect(size_); }
  float device_scale_factor() const { return device_scale_factor_; }
  bool transparent() const { return transparent_; }
  // The last frame the page painted.
  const gfx::ImageSkiaRep& backing() const { return backing_; }

  // Hands a frame to the paint callback with `damage` (clipped to the
  // frame), whether or not painting is on.
  void CompositeFrame(const gfx::Rect& damage);
  // The whole view, repainted.
  void Invalidate();

  void SendMouseEvent(const blink::WebMouseEvent& event);
  void SendMouseWheelEvent(const blink::WebMouseWheelEvent& event);

  void AddViewProxy(OsrViewProxy* proxy);
  void RemoveViewProxy(OsrViewProxy* proxy);

  // OsrViewProxyObserver:
  void OnProxyPainted(const gfx::Rect& bounds) override;
  void OnProxyDestroyed(OsrViewProxy* proxy) override;

  // content::RenderWidgetHostView::FrameObserver:
  void OnFramePresented(const content::RenderWidgetHostView::Frame& frame,
                        const gfx::Rect& damage) override;

 private:
  // The page painted a frame: it becomes the backing bitmap and is
  // composed.
  void OnFramePainted(const gfx::Rect& damage,
                      const content::RenderWidgetHostView::Frame& frame);
  void ApplyViewSize(bool force);
  void ReleaseResize();
  void ApplyPendingSize();
  // The proxy under `point` (widget coordinates), if any.
  OsrViewProxy* ProxyAt(const gfx::Point& point) const;

  const bool transparent_;
  bool painting_;
  int frame_rate_ = 0;
  int frame_interval_ = 0;
  OsrPaintCallback paint_callback_;
  content::RenderWidgetHostView* host_;
  gfx::Size size_;
  gfx::Size applied_size_;
  float device_scale_factor_ = 1.0f;
  bool hold_resize_ = false;
  bool pending_resize_ = false;
  std::set<OsrViewProxy*> proxies_;
  gfx::ImageSkiaRep backing_;
  // The sequence of the page's frame copied last.
  uint64_t backing_sequence_ = 0;
  base::WeakPtrFactory<OsrRenderWidgetHostView> weak_factory_{this};
};

// A page's mouse event as the views toolkit gives it to a view: type,
// button flags, position floored, click count.
ui::MouseEvent ConvertToViewsMouseEvent(const blink::WebMouseEvent& event);

}  // namespace kestrune

#endif  // SHELL_BROWSER_OSR_OSR_RENDER_WIDGET_HOST_VIEW_H_
