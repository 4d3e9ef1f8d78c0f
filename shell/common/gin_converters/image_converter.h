#ifndef SHELL_COMMON_GIN_CONVERTERS_IMAGE_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_IMAGE_CONVERTER_H_

#include "gin/converter.h"
#include "ui/gfx/image/image.h"
#include "ui/gfx/image/image_skia.h"
#include "v8.h"

namespace kestrune {

// null succeeds and leaves `out` as it is; a string is a file path loaded
// as a NativeImage (success only when the image is not empty); a NativeImage
// gives its image; anything else (undefined included) fails.
bool ConvertImageFromJS(v8::Isolate* isolate,
                        v8::Local<v8::Value> value,
                        gfx::Image* out);
// ConvertImageFromJS, then the multi-scale form (null keeps `out`).
bool ConvertImageSkiaFromJS(v8::Isolate* isolate,
                            v8::Local<v8::Value> value,
                            gfx::ImageSkia* out);
// A new NativeImage holding `image`.
v8::Local<v8::Value> ConvertImageToJS(v8::Isolate* isolate,
                                      const gfx::Image& image);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<gfx::Image> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const gfx::Image& val) {
    return kestrune::ConvertImageToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gfx::Image* out) {
    return kestrune::ConvertImageFromJS(isolate, val, out);
  }
};

template <>
struct Converter<gfx::ImageSkia> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gfx::ImageSkia* out) {
    return kestrune::ConvertImageSkiaFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_IMAGE_CONVERTER_H_
