#ifndef SHELL_BROWSER_API_FRAME_SUBSCRIBER_H_
#define SHELL_BROWSER_API_FRAME_SUBSCRIBER_H_

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/time/time.h"
#include "content/public/browser/render_widget_host_view.h"
#include "content/public/browser/web_contents_observer.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace kestrune::api {

// Hands every frame a page presents, at most 30 a second, to a callback as
// a bitmap of its own (the whole frame, or only what changed) with the
// rectangle that changed. Frames that come sooner are not lost: what they
// changed joins the next delivery, which comes when the period is over.
// UI thread only.
class FrameSubscriber : public content::WebContentsObserver,
                        public content::RenderWidgetHostView::FrameObserver {
 public:
  using FrameCallback =
      base::RepeatingCallback<void(const gfx::ImageSkiaRep& image,
                                   const gfx::Rect& rect)>;

  // The shortest time between two deliveries.
  static constexpr base::TimeDelta kMinCapturePeriod =
      base::Microseconds(1000000 / 30);

  FrameSubscriber(content::WebContents* web_contents,
                  FrameCallback callback,
                  bool only_dirty);
  FrameSubscriber(const FrameSubscriber&) = delete;
  FrameSubscriber& operator=(const FrameSubscriber&) = delete;
  ~FrameSubscriber() override;

  // content::RenderWidgetHostView::FrameObserver:
  void OnFramePresented(const content::RenderWidgetHostView::Frame& frame,
                        const gfx::Rect& damage) override;

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

  // The part `rect` of `frame` (the whole frame for `only_dirty` false) as
  // a bitmap of its own; null when there is nothing to copy.
  static gfx::ImageSkiaRep CopyFrame(
      const content::RenderWidgetHostView::Frame& frame,
      const gfx::Rect& rect,
      bool only_dirty);

 private:
  void Attach();
  void Detach();
  void Deliver();

  FrameCallback callback_;
  const bool only_dirty_;
  content::RenderWidgetHostView* host_ = nullptr;
  // What changed since the last delivery, waiting for the period to end.
  gfx::Rect pending_damage_;
  bool delivery_posted_ = false;
  base::TimeTicks last_delivery_;
  base::WeakPtrFactory<FrameSubscriber> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_FRAME_SUBSCRIBER_H_
