#ifndef BLINK_RENDERER_CORE_FRAME_WEB_FRAME_WIDGET_H_
#define BLINK_RENDERER_CORE_FRAME_WEB_FRAME_WIDGET_H_

#include <cairo.h>

namespace blink {

class LocalFrame;
class WebGestureEvent;
class WebInputEvent;

// What shows a main frame on a surface: its size, the input the user
// gives it and the frames it paints. The host drives it: it passes the
// platform's input records in, and when the frame's client asks for a
// frame (LayoutInvalidated, ScheduleAnimationFrame) it calls
// BeginMainFrame and, when that says so, Paint.
class WebFrameWidget {
 public:
  explicit WebFrameWidget(LocalFrame& frame);
  WebFrameWidget(const WebFrameWidget&) = delete;
  WebFrameWidget& operator=(const WebFrameWidget&) = delete;
  ~WebFrameWidget();

  // The surface's size in device pixels and how many of them a CSS pixel
  // is: the page is laid out in the CSS pixels that fit.
  void Resize(int width, int height, float device_scale_factor);
  int width() const { return width_; }
  int height() const { return height_; }
  float device_scale_factor() const { return scale_; }

  // Returns whether the page cancelled the event.
  bool HandleInputEvent(const WebInputEvent& event);

  // A frame's work before painting: resize, scroll and media events,
  // animation frame callbacks, style and layout. Returns whether the
  // page looks different from the last Paint.
  bool BeginMainFrame(double now_ms);
  // Paints the whole surface (device pixels) onto `cr`.
  void Paint(cairo_t* cr);

 private:
  // A mouse or wheel event with its position in the layout viewport's CSS
  // pixels.
  template <typename T>
  T InCssPixels(const T& event) const;
  // A touchpad pinch scales the page around its point.
  bool HandlePinch(const WebGestureEvent& event);

  LocalFrame& frame_;
  int width_ = 0;
  int height_ = 0;
  float scale_ = 1;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_WEB_FRAME_WIDGET_H_
