/*
 * Converts between JavaScript image values and gfx images, with api::NativeImage as the JavaScript
 * side. ConvertImageFromJS decides what counts as an image, and the ImageSkia form builds on it.
 */
#include "shell/common/gin_converters/image_converter.h"

#include <string>

#include "base/files/file_path.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/api/kestrune_api_native_image.h"

namespace kestrune {

bool ConvertImageFromJS(v8::Isolate* isolate,
                        v8::Local<v8::Value> value,
                        gfx::Image* out) {
  if (value.IsEmpty())
    return false;
  // Success without a write: a caller that needs to know whether an image was given cannot tell
  // from the result alone.
  if (value->IsNull())
    return true;
  if (value->IsString()) {
    std::string path;
    if (!gin::ConvertFromV8(isolate, value, &path))
      return false;
    gin::Handle<api::NativeImage> image =
        api::NativeImage::CreateFromPath(isolate, base::FilePath(path));
    // Covers both a handle that was not created and an image that loaded as empty.
    if (image.IsEmpty() || image->image().IsEmpty())
      return false;
    *out = image->image();
    return true;
  }
  api::NativeImage* native_image =
      gin::UnwrapNative<api::NativeImage>(isolate, value);
  if (!native_image)
    return false;
  *out = native_image->image();
  return true;
}

bool ConvertImageSkiaFromJS(v8::Isolate* isolate,
                            v8::Local<v8::Value> value,
                            gfx::ImageSkia* out) {
  // Starting from `out` lets null keep the image there, as it does for
  // ConvertImageFromJS.
  gfx::Image image(*out);
  // Works on the local copy, so a failure leaves `out` untouched.
  if (!ConvertImageFromJS(isolate, value, &image))
    return false;
  *out = image.AsImageSkia();
  return true;
}

v8::Local<v8::Value> ConvertImageToJS(v8::Isolate* isolate,
                                      const gfx::Image& image) {
  gin::Handle<api::NativeImage> handle =
      api::NativeImage::Create(isolate, image);
  // With no wrapper made, the script gets null.
  if (handle.IsEmpty())
    return v8::Null(isolate);
  return handle.ToV8();
}

}  // namespace kestrune
