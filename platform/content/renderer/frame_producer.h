#ifndef CONTENT_RENDERER_FRAME_PRODUCER_H_
#define CONTENT_RENDERER_FRAME_PRODUCER_H_

#include <stdint.h>

#include <memory>

#include "base/memory/weak_ptr.h"
#include "base/time/time.h"
#include "blink/public/mojom/widget/frame_widget.mojom.h"
#include "blink/renderer/core/frame/web_frame_widget.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace blink {
class LocalFrame;
}

namespace content {

class SharedFrameBuffer;

// The renderer's end of a page's pixels, without a compositor: at most one
// frame per display interval, it runs the frame's lifecycle and, when the
// page looks different, paints the whole viewport into one of two shared
// buffers that the browser does not hold, then hands that buffer over.
// With both buffers held it waits for one to come back. Input from the
// browser goes to the page on the way.
class FrameProducer : public blink::mojom::FrameWidget {
 public:
  // The shortest time between two frames, unless the browser asks for
  // another frame rate.
  static constexpr base::TimeDelta kFrameInterval = base::Milliseconds(16);
  // ... and while the page is hidden: its animations and animation frame
  // callbacks slow down to this.
  static constexpr base::TimeDelta kHiddenFrameInterval = base::Seconds(1);

  FrameProducer(blink::LocalFrame& frame,
                mojo::PendingReceiver<blink::mojom::FrameWidget> receiver,
                mojo::PendingRemote<blink::mojom::FrameWidgetHost> host);
  FrameProducer(const FrameProducer&) = delete;
  FrameProducer& operator=(const FrameProducer&) = delete;
  ~FrameProducer() override;

  // The page wants a frame (its frame client was told LayoutInvalidated or
  // ScheduleAnimationFrame). One only for animation frame callbacks and
  // animations (`animation`) waits out the hidden interval while the page
  // is hidden.
  void ScheduleFrame(bool animation = false);

  blink::WebFrameWidget& widget() { return widget_; }
  // The browser's end went away.
  void set_disconnect_handler(base::OnceClosure handler) {
    receiver_.set_disconnect_handler(std::move(handler));
  }
  uint64_t frames_sent() const { return sequence_; }
  // Runs after each frame handed to the browser.
  void set_frame_sent_callback(base::RepeatingClosure callback) {
    frame_sent_callback_ = std::move(callback);
  }
  // Runs after each frame the page ran, whether it changed the pixels or
  // not.
  void set_frame_ran_callback(base::RepeatingClosure callback) {
    frame_ran_callback_ = std::move(callback);
  }

  // blink::mojom::FrameWidget:
  void Resize(int32_t width, int32_t height,
              float device_scale_factor) override;
  void HandleInputEvent(blink::mojom::InputEventPtr event,
                        HandleInputEventCallback callback) override;
  void ReturnBuffer(uint32_t buffer_set, uint32_t index) override;
  void SetFrameSchedule(int32_t frames_per_second, bool painting) override;

 private:
  static constexpr int kBufferCount = 2;

  void ProduceFrame(uint64_t generation);

  blink::LocalFrame& frame_;
  blink::WebFrameWidget widget_;
  mojo::Receiver<blink::mojom::FrameWidget> receiver_{this};
  mojo::Remote<blink::mojom::FrameWidgetHost> host_;
  std::unique_ptr<SharedFrameBuffer> buffers_[kBufferCount];
  base::RepeatingClosure frame_sent_callback_;
  base::RepeatingClosure frame_ran_callback_;
  // Buffers the browser holds.
  bool lent_[kBufferCount] = {};
  uint32_t buffer_set_ = 0;
  int stride_ = 0;
  uint64_t sequence_ = 0;
  // The next frame is posted, or waits for a buffer to come back.
  bool frame_posted_ = false;
  bool waiting_for_buffer_ = false;
  // The posted frame waits out the hidden page's interval; a later one
  // of a shown page replaces it (the generation tells it is stale).
  bool posted_throttled_ = false;
  uint64_t frame_generation_ = 0;
  // A new buffer set gets a frame even when the page did not change.
  bool needs_full_frame_ = false;
  // What the browser asked for: the shortest time between two frames,
  // and whether to paint.
  base::TimeDelta frame_interval_ = kFrameInterval;
  bool painting_ = true;
  // The buffer of the last frame handed over in this set (-1: none): the
  // next frame's damage is what differs from it.
  int last_sent_ = -1;
  base::TimeTicks last_frame_;
  base::WeakPtrFactory<FrameProducer> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_RENDERER_FRAME_PRODUCER_H_
