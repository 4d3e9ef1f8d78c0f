#ifndef CONTENT_PUBLIC_BROWSER_RENDER_WIDGET_HOST_VIEW_H_
#define CONTENT_PUBLIC_BROWSER_RENDER_WIDGET_HOST_VIEW_H_

#include <stdint.h>

#include "base/functional/callback.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "content/public/common/input/native_web_keyboard_event.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace content {

// The surface of a page's main frame, for those who use its pixels or give
// it input without a window system in between: offscreen pages, frame
// subscribers, page capture and input sent from script. UI thread only.
class RenderWidgetHostView {
 public:
  // The latest frame the page's renderer painted: ARGB32, premultiplied,
  // `stride` bytes a row; valid until the next frame arrives.
  struct Frame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    uint64_t sequence = 0;
  };

  class FrameObserver {
   public:
    // A new frame is current; `damage` is what changed since the frame
    // before it (in the frame's pixels).
    virtual void OnFramePresented(const Frame& frame,
                                  const gfx::Rect& damage) = 0;

   protected:
    virtual ~FrameObserver() = default;
  };

  // Told of each input event the page's widget receives, before the page
  // sees it (from the window system or forwarded).
  class InputEventObserver {
   public:
    virtual void OnInputEvent(const blink::WebInputEvent& event) = 0;

   protected:
    virtual ~InputEventObserver() = default;
  };

  virtual void AddInputEventObserver(InputEventObserver* observer) {}
  virtual void RemoveInputEventObserver(InputEventObserver* observer) {}

  virtual void AddFrameObserver(FrameObserver* observer) = 0;
  virtual void RemoveFrameObserver(FrameObserver* observer) = 0;
  // The current frame (no pixels before the first one).
  virtual Frame GetCurrentFrame() const = 0;

  // The view's size in pixels; the page is laid out in it.
  virtual gfx::Size GetViewSize() const = 0;
  // Sets the view's size, for a view that no window lays out.
  virtual void SetViewSize(const gfx::Size& size) = 0;
  // Lays the page out at `size` whatever the view's own size (device
  // emulation); an empty size ends it.
  virtual void SetEmulatedSize(const gfx::Size& size) {}

  // How many frames a second the renderer may paint at most (1 to 240).
  virtual void SetFrameRate(int frames_per_second) = 0;
  // While off the renderer paints nothing (the page's frames still run);
  // turned on, it paints the page as it is then.
  virtual void SetPainting(bool painting) = 0;

  // Input as if the window system had given it to the view.
  virtual void ForwardMouseEvent(const blink::WebMouseEvent& event) = 0;
  virtual void ForwardWheelEvent(const blink::WebMouseWheelEvent& event) = 0;
  virtual void ForwardKeyboardEvent(const NativeWebKeyboardEvent& event) = 0;
  // Runs `done` once the page has handled every input forwarded so far
  // (at once when there is none outstanding).
  virtual void WhenInputHandled(base::OnceClosure done) {
    std::move(done).Run();
  }

  // Whether a frame is there to copy.
  virtual bool IsSurfaceAvailableForCopy() const = 0;
  // The part `source` of the current frame (the whole frame when empty),
  // scaled to `output` pixels (the source's size when empty); a null rep
  // when there is nothing to copy.
  virtual gfx::ImageSkiaRep CopyFromSurface(const gfx::Rect& source,
                                            const gfx::Size& output) const = 0;

 protected:
  virtual ~RenderWidgetHostView() = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_RENDER_WIDGET_HOST_VIEW_H_
