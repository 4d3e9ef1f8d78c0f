/*
 * Paces presented frames into callback runs. A presented frame adds its damage to pending_damage_,
 * then either delivers at once or posts one delayed delivery. Deliver reads the view's current
 * frame at that moment, not the one that was presented, and copies its pixels before running the
 * callback. host_ is set only while this object is registered with the view, so Detach can run
 * repeatedly.
 */
#include "shell/browser/api/frame_subscriber.h"

#include <string.h>

#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "content/public/browser/web_contents.h"

namespace kestrune::api {

FrameSubscriber::FrameSubscriber(content::WebContents* web_contents,
                                 FrameCallback callback,
                                 bool only_dirty)
    : content::WebContentsObserver(web_contents),
      callback_(std::move(callback)),
      only_dirty_(only_dirty) {
  Attach();
}

FrameSubscriber::~FrameSubscriber() {
  Detach();
}

void FrameSubscriber::Attach() {
  if (!web_contents())
    return;
  host_ = web_contents()->GetRenderWidgetHostView();
  if (host_)
    host_->AddFrameObserver(this);
}

void FrameSubscriber::Detach() {
  if (host_)
    host_->RemoveFrameObserver(this);
  host_ = nullptr;
}

// Detach clears host_, so a delivery still queued returns early and the destructor's own Detach
// does nothing.
void FrameSubscriber::WebContentsDestroyed() {
  Detach();
  Observe(nullptr);
}

void FrameSubscriber::OnFramePresented(
    const content::RenderWidgetHostView::Frame& frame,
    const gfx::Rect& damage) {
  pending_damage_.Union(damage);
  if (delivery_posted_)
    return;
  const base::TimeTicks now = base::TimeTicks::Now();
  // The first frame never waits. With a period of 33333 microseconds, a frame 10000 after the last
  // delivery waits 23333; one 40000 after it gets a negative wait and goes out directly.
  const base::TimeDelta wait =
      last_delivery_.is_null()
          ? base::TimeDelta()
          : last_delivery_ + kMinCapturePeriod - now;
  if (wait <= base::TimeDelta()) {
    Deliver();
    return;
  }
  delivery_posted_ = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&FrameSubscriber::Deliver, weak_factory_.GetWeakPtr()),
      wait);
}

void FrameSubscriber::Deliver() {
  delivery_posted_ = false;
  if (!host_)
    return;
  const content::RenderWidgetHostView::Frame frame = host_->GetCurrentFrame();
  // The damage may stem from earlier, larger frames, so it is clipped to the current size.
  const gfx::Rect damage = gfx::IntersectRects(
      pending_damage_, gfx::Rect(0, 0, frame.width, frame.height));
  pending_damage_ = gfx::Rect();
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
    return;
  gfx::ImageSkiaRep image = CopyFrame(frame, damage, only_dirty_);
  if (image.is_null())
    return;
  // Set before the callback, because this object may be gone afterwards. Attempts that copied
  // nothing leave it alone and so do not delay the next frame.
  last_delivery_ = base::TimeTicks::Now();
  // The callback may end the subscription.
  FrameCallback callback = callback_;
  callback.Run(image, damage);
}

// static
gfx::ImageSkiaRep FrameSubscriber::CopyFrame(
    const content::RenderWidgetHostView::Frame& frame,
    const gfx::Rect& rect,
    bool only_dirty) {
  const gfx::Rect whole(0, 0, frame.width, frame.height);
  const gfx::Rect source =
      only_dirty ? gfx::IntersectRects(rect, whole) : whole;
  if (!frame.pixels || source.IsEmpty())
    return gfx::ImageSkiaRep();
  gfx::ImageSkiaRep copy =
      gfx::ImageSkiaRep::CreateARGB32(source.width(), source.height(), 1.0f);
  if (copy.is_null())
    return copy;
  uint8_t* to = copy.pixels();
  for (int y = 0; y < source.height(); ++y) {
    // Rows are copied singly because the two strides can differ. A source at (4, 3) with stride 32
    // starts at byte 3 * 32 + 4 * 4 = 112.
    memcpy(to + static_cast<size_t>(y) * copy.row_bytes(),
           frame.pixels + static_cast<size_t>(source.y() + y) * frame.stride +
               static_cast<size_t>(source.x()) * 4,
           static_cast<size_t>(source.width()) * 4);
  }
  // Cairo must be told about pixels written behind its back.
  cairo_surface_mark_dirty(copy.surface());
  return copy;
}

}  // namespace kestrune::api
