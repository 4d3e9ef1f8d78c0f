/*
 * Drives a page's frames from request to shared buffer. ScheduleFrame posts ProduceFrame no sooner
 * than the interval allows; ProduceFrame runs the page, paints into a buffer that is not lent,
 * compares it with the last one sent and hands it over through FrameReady. ReturnBuffer takes the
 * buffer back and restarts a producer that had run out. Input, a new size and a new schedule also
 * ask for a frame. Buffers are named by set and index, so returns from a replaced set can be told
 * apart.
 */
#include "content/renderer/frame_producer.h"

#include <cairo.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/public/common/input/web_input_event.h"
#include "content/common/input_event_conversion.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "content/common/shared_frame_buffer.h"
#include "content/renderer/frame_damage.h"
#include "mojo/public/cpp/system/platform_handle.h"

namespace content {

namespace {

constexpr int kMaxDimension = 8192;

}  // namespace

FrameProducer::FrameProducer(
    blink::LocalFrame& frame,
    mojo::PendingReceiver<blink::mojom::FrameWidget> receiver,
    mojo::PendingRemote<blink::mojom::FrameWidgetHost> host)
    : frame_(frame), widget_(frame) {
  receiver_.Bind(std::move(receiver));
  host_.Bind(std::move(host));
}

FrameProducer::~FrameProducer() = default;

void FrameProducer::ScheduleFrame(bool animation) {
  if (waiting_for_buffer_) return;
  const bool hidden =
      animation && !frame_.IsDetached() && frame_.Loader().IsPageHidden();
  // A posted frame serves later requests too, except when it waits out the hidden interval and the
  // new request does not: then a second, sooner task is posted and the first goes stale.
  if (frame_posted_ && (hidden || !posted_throttled_)) return;
  frame_posted_ = true;
  posted_throttled_ = hidden;
  const base::TimeDelta interval =
      hidden ? kHiddenFrameInterval : frame_interval_;
  // The first frame goes at once; later ones wait for the rest of the interval, so with 16 ms and
  // a last frame 10 ms ago the wait is 6 ms.
  const base::TimeDelta wait =
      last_frame_.is_null()
          ? base::TimeDelta()
          : std::max(base::TimeDelta(),
                     last_frame_ + interval - base::TimeTicks::Now());
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(&FrameProducer::ProduceFrame, weak_factory_.GetWeakPtr(),
                     ++frame_generation_),
      wait);
}

void FrameProducer::Resize(int32_t width, int32_t height,
                           float device_scale_factor) {
  if (width <= 0 || height <= 0 || width > kMaxDimension ||
      height > kMaxDimension) {
    LOG(ERROR) << "frame size refused: " << width << "x" << height;
    return;
  }
  if (width == widget_.width() && height == widget_.height() &&
      device_scale_factor == widget_.device_scale_factor())
    return;
  const bool size_changed =
      width != widget_.width() || height != widget_.height();
  widget_.Resize(width, height, device_scale_factor);
  if (size_changed) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    std::vector<mojo::ScopedHandle> handles;
    for (auto& buffer : buffers_) {
      buffer = SharedFrameBuffer::Create(static_cast<size_t>(stride) * height);
      if (!buffer) {
        // No memory for pixels: the page goes on without them.
        for (auto& b : buffers_) b.reset();
        return;
      }
      handles.push_back(mojo::WrapPlatformFile(buffer->Duplicate()));
    }
    stride_ = stride;
    // The new number makes ReturnBuffer ignore buffers of the old set that come back late; the new
    // ones start unlent and with no earlier frame to compare against.
    ++buffer_set_;
    for (bool& lent : lent_) lent = false;
    last_sent_ = -1;
    waiting_for_buffer_ = false;
    host_->SetBuffers(buffer_set_, width, height, stride, std::move(handles));
  }
  needs_full_frame_ = true;
  ScheduleFrame();
}

void FrameProducer::HandleInputEvent(blink::mojom::InputEventPtr event,
                                     HandleInputEventCallback callback) {
  std::unique_ptr<blink::WebInputEvent> web_event =
      event ? InputEventFromMojom(*event) : nullptr;
  const bool handled = web_event && widget_.HandleInputEvent(*web_event);
  std::move(callback).Run(handled);
  // Whatever the event changed (scrolling changes the pixels without
  // touching the document) shows in the next frame.
  ScheduleFrame();
}

void FrameProducer::ReturnBuffer(uint32_t buffer_set, uint32_t index) {
  if (buffer_set != buffer_set_ || index >= kBufferCount) return;
  lent_[index] = false;
  if (waiting_for_buffer_) {
    waiting_for_buffer_ = false;
    ScheduleFrame();
  }
}

void FrameProducer::SetFrameSchedule(int32_t frames_per_second,
                                     bool painting) {
  // 60 frames a second give 16666 microseconds; rates above 240 count as 240, which gives 4166,
  // and zero or less falls back to the default interval.
  frame_interval_ =
      frames_per_second > 0
          ? base::Microseconds(1000000 / std::min(frames_per_second, 240))
          : kFrameInterval;
  if (painting && !painting_) needs_full_frame_ = true;
  painting_ = painting;
  ScheduleFrame();
}

void FrameProducer::ProduceFrame(uint64_t generation) {
  if (generation != frame_generation_) return;
  // posted_throttled_ must be read before it is cleared below, as it tells which interval this
  // frame kept to.
  const base::TimeDelta interval =
      posted_throttled_ ? kHiddenFrameInterval : frame_interval_;
  frame_posted_ = false;
  posted_throttled_ = false;
  // Frames keep to the rate's beat: one that runs a little late does not
  // push every later one back (a loaded machine would lower the rate).
  const base::TimeTicks now = base::TimeTicks::Now();
  const base::TimeTicks due = last_frame_ + interval;
  // With a 16 ms interval and the last frame at 100, a run at 119 is recorded as 116, so the next
  // is due at 132. A run at 140 is a whole interval or more late and starts a new beat at 140.
  last_frame_ = !last_frame_.is_null() && now >= due && now - due < interval
                    ? due
                    : now;
  // The page's frame runs (animation frame callbacks, resize and scroll
  // events) even while nothing shows it.
  const bool changed =
      widget_.BeginMainFrame((last_frame_ - base::TimeTicks()).InMillisecondsF());
  if (frame_ran_callback_) frame_ran_callback_.Run();
  if (!buffers_[0] || (!changed && !needs_full_frame_)) return;
  if (!painting_) {
    // What changes meanwhile shows when painting resumes.
    needs_full_frame_ = true;
    return;
  }
  int free_index = -1;
  for (int i = 0; i < kBufferCount; ++i) {
    if (!lent_[i]) {
      free_index = i;
      break;
    }
  }
  if (free_index < 0) {
    // ScheduleFrame does nothing while this is set, until ReturnBuffer or a new buffer set clears
    // it.
    waiting_for_buffer_ = true;
    return;
  }
  SharedFrameBuffer& buffer = *buffers_[free_index];
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      buffer.data(), CAIRO_FORMAT_ARGB32, widget_.width(), widget_.height(),
      stride_);
  cairo_t* cr = cairo_create(surface);
  widget_.Paint(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the flush comes before the bytes are compared or handed over.
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  // The whole viewport is painted each time; what changed is what differs
  // from the frame before.
  gfx::Rect changed_rect(0, 0, widget_.width(), widget_.height());
  // The comparison needs the previous frame intact. If buffer 0 was sent last and is back already,
  // the search picks it again and painting has overwritten that frame, so the whole viewport is
  // reported.
  if (!needs_full_frame_ && last_sent_ >= 0 && last_sent_ != free_index) {
    changed_rect =
        ComputeFrameDamage(buffers_[last_sent_]->data(), buffer.data(),
                           widget_.width(), widget_.height(), stride_);
    // Looks as it did: nothing to hand over, and what the browser shows
    // is this frame already.
    if (changed_rect.IsEmpty()) {
      // The buffer stays unlent and sequence_ does not move, but the callback still runs.
      if (frame_sent_callback_) frame_sent_callback_.Run();
      return;
    }
  }
  needs_full_frame_ = false;
  lent_[free_index] = true;
  last_sent_ = free_index;
  std::vector<blink::mojom::DamageRectPtr> damage;
  auto rect = std::make_unique<blink::mojom::DamageRect>();
  rect->x = changed_rect.x();
  rect->y = changed_rect.y();
  rect->width = changed_rect.width();
  rect->height = changed_rect.height();
  damage.push_back(std::move(rect));
  host_->FrameReady(buffer_set_, static_cast<uint32_t>(free_index),
                    ++sequence_, std::move(damage));
  if (frame_sent_callback_)
    frame_sent_callback_.Run();
}

}  // namespace content
