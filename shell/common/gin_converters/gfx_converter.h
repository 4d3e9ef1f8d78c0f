#ifndef SHELL_COMMON_GIN_CONVERTERS_GFX_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_GFX_CONVERTER_H_

#include "gin/converter.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"
#include "v8.h"

namespace display {
class Display;
}

namespace kestrune {

// The window edges and corners a resize can start from.
enum class ResizeEdge {
  kBottom = 0,
  kBottomLeft = 1,
  kBottomRight = 2,
  kLeft = 3,
  kRight = 4,
  kTop = 5,
  kTopLeft = 6,
  kTopRight = 7,
};

// {x, y}.
v8::Local<v8::Value> ConvertPointToJS(v8::Isolate* isolate,
                                      const gfx::Point& point);
// An object whose "x" and "y" are numbers, each rounded to the nearest
// integer (halves away from zero). Infinite and out-of-range coordinates
// clamp to the int range; NaN fails.
bool ConvertPointFromJS(v8::Isolate* isolate,
                        v8::Local<v8::Value> value,
                        gfx::Point* out);

// {width, height}.
v8::Local<v8::Value> ConvertSizeToJS(v8::Isolate* isolate,
                                     const gfx::Size& size);
// An object whose "width" and "height" are 32-bit integers (fractions, NaN,
// infinities and out-of-range numbers fail); negative values become 0.
bool ConvertSizeFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       gfx::Size* out);

// {x, y, width, height}.
v8::Local<v8::Value> ConvertRectToJS(v8::Isolate* isolate,
                                     const gfx::Rect& rect);
// An object whose "x", "y", "width" and "height" are 32-bit integers. The
// size is cut so that x + width and y + height stay in the int range;
// negative sizes become 0.
bool ConvertRectFromJS(v8::Isolate* isolate,
                       v8::Local<v8::Value> value,
                       gfx::Rect* out);

// The screen record of the `screen` module.
v8::Local<v8::Value> ConvertDisplayToJS(v8::Isolate* isolate,
                                        const display::Display& display);

// "bottom", "bottom-left", ... ; "unknown" for values outside the enum.
v8::Local<v8::Value> ConvertResizeEdgeToJS(v8::Isolate* isolate,
                                           ResizeEdge edge);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<gfx::Point> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const gfx::Point& val) {
    return kestrune::ConvertPointToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gfx::Point* out) {
    return kestrune::ConvertPointFromJS(isolate, val, out);
  }
};

template <>
struct Converter<gfx::Size> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const gfx::Size& val) {
    return kestrune::ConvertSizeToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gfx::Size* out) {
    return kestrune::ConvertSizeFromJS(isolate, val, out);
  }
};

template <>
struct Converter<gfx::Rect> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const gfx::Rect& val) {
    return kestrune::ConvertRectToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gfx::Rect* out) {
    return kestrune::ConvertRectFromJS(isolate, val, out);
  }
};

template <>
struct Converter<display::Display> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const display::Display& val) {
    return kestrune::ConvertDisplayToJS(isolate, val);
  }
};

template <>
struct Converter<kestrune::ResizeEdge> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   kestrune::ResizeEdge val) {
    return kestrune::ConvertResizeEdgeToJS(isolate, val);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_GFX_CONVERTER_H_
